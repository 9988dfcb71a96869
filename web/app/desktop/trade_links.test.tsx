// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterAll, afterEach, describe, expect, it, vi } from 'vitest';
import { defaultPreferences, useAppState, type StoredTrade } from '../../core/state';
import { perpsMarket } from '../../core/state/testing/fixtures';
import { TradesPanel } from '../../trade/trades/TradesPanel';
import { installTradeLinkOpener, shellTradeLinkOpener } from './trade_links';

// The page as it loads inside the shell: the fake bridge and the public origin are in place before
// the modules above load, as the bridge is looked for once, when its module loads. They are loaded
// once for the file, not again in each case.
const shell = vi.hoisted(() => {
  const invoke = vi.fn(async () => null);
  (globalThis as { __DESKTOP_INTERNALS__?: unknown }).__DESKTOP_INTERNALS__ = { invoke, transformCallback: () => 1, unregisterCallback: () => {} };
  vi.stubEnv('QUARVEL_PUBLIC_ORIGIN', 'https://app.example');
  return { invoke };
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

afterAll(() => {
  vi.unstubAllEnvs();
  delete (globalThis as { __DESKTOP_INTERNALS__?: unknown }).__DESKTOP_INTERNALS__;
});

describe('recent trades inside the desktop shell', () => {
  it('a click on a trade reaches the shell opener with the explorer page of the public web application', () => {
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
      return this.classList.contains('tr-scroll') ? 400 : 0;
    });
    vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(300);
    const windowOpen = vi.spyOn(window, 'open').mockReturnValue(null);
    const trade = { trade_id: 1, tx_hash: 'ab12', type: 'trade', size: 1, price: 101, is_maker_ask: false, timestamp: 1_700_000_000_001 } as unknown as StoredTrade;
    useAppState.setState({ tokens: [], perpsOrderBookMetas: { 0: perpsMarket(0, 'ETH') }, currentMarketId: 0, preferences: defaultPreferences(), trades: [trade], liquidationTrades: null });
    installTradeLinkOpener();
    render(<TradesPanel />);
    act(() => void fireEvent.click(screen.getByTestId('trade-row-0')));
    expect(shell.invoke).toHaveBeenCalledWith('plugin:shell|open', { path: 'https://app.example/explorer/logs/ab12' }, undefined);
    expect(windowOpen).not.toHaveBeenCalled();
  });

  it('hands own-origin addresses on as paths and other addresses as they are', () => {
    const opened: string[] = [];
    const opener = shellTradeLinkOpener('http://localhost:1430', (t) => opened.push(t));
    opener('http://localhost:1430/explorer/logs/ab12?x=1#y');
    opener('https://elsewhere.example/explorer/logs/ab12');
    expect(opened).toEqual(['/explorer/logs/ab12?x=1#y', 'https://elsewhere.example/explorer/logs/ab12']);
  });
});
