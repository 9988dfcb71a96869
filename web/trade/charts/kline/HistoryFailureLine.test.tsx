// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import i18next from 'i18next';
import { I18nextProvider } from 'react-i18next';
import translations from '../../../content/i18n/resources/en/translations.json';
import { CandleHistoryCancelledError } from '../../../core/stream/candles';
import { HistoryFailureLine, useHistoryFailures, type HistoryFailureHooks } from './HistoryFailureLine';

const i18n = i18next.createInstance();
await i18n.init({ lng: 'en', resources: { en: { translation: translations } } });

afterEach(cleanup);

/** The line over the hooks of two charts' candle services, as the built-in chart wires them. */
function mountLine(onRetry: () => void) {
  const hooks: { btc?: HistoryFailureHooks; eth?: HistoryFailureHooks } = {};
  function Host() {
    const { failures, hooksFor } = useHistoryFailures();
    hooks.btc ??= hooksFor(1, 'BTC', '60');
    hooks.eth ??= hooksFor(0, 'ETH', '240');
    return <HistoryFailureLine failures={failures} onRetry={onRetry} />;
  }
  render(
    <I18nextProvider i18n={i18n}>
      <Host />
    </I18nextProvider>,
  );
  return hooks as Required<typeof hooks>;
}

const line = () => screen.queryByTestId('chart-history-error');

describe('HistoryFailureLine', () => {
  it('lists failed histories with the error text and retries on demand', () => {
    const onRetry = vi.fn();
    const hooks = mountLine(onRetry);
    expect(line()).toBeNull();
    act(() => hooks.btc.onInitialHistoryError?.('kline', new Error('503')));
    act(() => hooks.eth.onInitialHistoryError?.('kline', new Error('timeout')));
    expect(line()?.textContent).toContain('BTC (1h), ETH (4h): Your candles could not be loaded.');
    fireEvent.click(screen.getByTestId('chart-history-retry'));
    expect(onRetry).toHaveBeenCalledTimes(1);
  });

  it('a success removes its entry, an invalidation all, and a cancellation shows nothing', () => {
    const hooks = mountLine(vi.fn());
    act(() => hooks.btc.onInitialHistoryError?.('kline', new Error('503')));
    act(() => hooks.eth.onInitialHistoryError?.('kline', new Error('503')));
    act(() => hooks.btc.onInitialHistorySuccess?.('kline'));
    expect(line()?.textContent).toMatch(/^ETH \(4h\):/);
    act(() => hooks.eth.onHistoryInvalidated?.());
    expect(line()).toBeNull();
    act(() => hooks.btc.onInitialHistoryError?.('kline', new CandleHistoryCancelledError('cancelled')));
    expect(line()).toBeNull();
  });
});
