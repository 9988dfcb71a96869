// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetCommonPackageForTests } from '../../../core/init/init_common_package';
import { initCoreForTest } from '../../../core/state/testing/core_services';
import { chartPalette } from '../../../ui/tokens/palettes';
import { StockSections, useRollingInfo } from './stock_sections';

const H = 3_600_000;
const NOW = Date.UTC(2026, 11, 15, 12, 10);
const rollingInfo = vi.fn();
const stockFinancials = vi.fn();

beforeEach(() => {
  rollingInfo.mockReset();
  stockFinancials.mockReset();
  initCoreForTest({ apiClients: { infoApi: { rollingInfo } as never, stockFinancialsApi: { stockFinancials } as never } });
});

afterEach(() => {
  cleanup();
  resetCommonPackageForTests();
});

const wrap = (node: React.ReactNode) => <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>{node}</QueryClientProvider>;

const MARKET = { market_id: 3, symbol: 'OIL', display_price_decimals: 2 };
const ROLL = {
  code: 200,
  symbol: 'OIL',
  current: { weight: '0.6', symbol: 'CLF7', platform: 'x' },
  next: { weight: '0.4', symbol: 'CLG7', platform: 'x' },
  roll_times_ms: [NOW - 2 * 24 * H, NOW - 24 * H, NOW + 24 * H, NOW + 48 * H, NOW + 72 * H],
  estimated_roll_increase: '1.5',
  estimated_fundings: { [String(NOW - 10 * 60_000 + H)]: '0.0012', [String(NOW - 10 * 60_000 + 2 * H)]: '0.0010' },
};

let seen: [number, number][] = [];
function Roll({ history }: { history: { timestamp: number; rate: string }[] }) {
  const { section, estimated } = useRollingInfo(MARKET, history, () => NOW);
  seen = estimated;
  return <div data-testid="roll-host">{section}</div>;
}

describe('the funding view’s roll', () => {
  it('shows a running roll, feeds the chart its estimates after the last actual point until switched off', async () => {
    rollingInfo.mockResolvedValue(ROLL);
    render(wrap(<Roll history={[{ timestamp: (NOW - 10 * 60_000) / 1000, rate: '0.001' }]} />));
    await waitFor(() => expect(screen.getByTestId('funding-roll')).toBeTruthy());
    expect(rollingInfo).toHaveBeenCalledWith({ symbol: 'OIL' });
    expect(screen.getByTestId('funding-roll-delta').textContent).toBe('+1.50');
    expect(screen.getByTestId('funding-roll-estimate').textContent).toBe('+0.0012%');
    expect(seen.map((p) => p[1])).toEqual([0.0012, 0.001]);
    await act(async () => fireEvent.click(screen.getByTestId('funding-roll-estimates-switch')));
    await waitFor(() => expect(seen).toEqual([]));
  });

  it.each([
    ['a failed request', () => rollingInfo.mockRejectedValue(new Error('29404 not found'))],
    ['a finished roll', () => rollingInfo.mockResolvedValue({ ...ROLL, roll_times_ms: [NOW - 2 * H, NOW - H] })],
  ])('shows nothing and no estimates after %s', async (_name, arrange) => {
    arrange();
    render(wrap(<Roll history={[]} />));
    await waitFor(() => expect(rollingInfo).toHaveBeenCalled());
    await new Promise((r) => setTimeout(r, 20));
    expect(screen.queryByTestId('funding-roll')).toBeNull();
    expect(seen).toEqual([]);
  });
});

describe('stock sections', () => {
  const palette = chartPalette('dark');
  it.each([
    ['financials', 'financials-unavailable'],
    ['dividends', 'dividends-unavailable'],
  ] as const)('say %s are unavailable when the request fails', async (section, id) => {
    stockFinancials.mockRejectedValue(new Error('down'));
    render(wrap(<StockSections section={section} marketId={2050} palette={palette} />));
    await waitFor(() => expect(screen.getByTestId(id)).toBeTruthy());
  });

  it('shows the latest dividend with no upcoming one, and a fund without statements has no financials', async () => {
    stockFinancials.mockResolvedValue({
      code: 200,
      stock_financial: {
        market_id: 2050,
        profile: { currency: 'USD', market_cap: '1' },
        earnings: {},
        statements: { annual: [], quarterly: [] },
        dividends: { history: [{ source: 'x', ex_date: '2026-08-10', amount: '0.5', frequency: 'monthly' }, { source: 'x', ex_date: '2026-11-10', amount: '0.55', frequency: 'monthly' }] },
      },
    });
    const { unmount } = render(wrap(<StockSections section="dividends" marketId={2050} palette={palette} />));
    await waitFor(() => expect(screen.getByTestId('dividends-latest')).toBeTruthy());
    expect(screen.getByTestId('dividend-headline-ex_date').textContent).toBe('2026-11-10');
    expect(screen.getByTestId('dividend-headline-amount').textContent).toBe('$0.55');
    expect(screen.getByTestId('dividends-latest').textContent).toContain('no_upcoming_dividend');
    unmount();
    render(wrap(<StockSections section="financials" marketId={2050} palette={palette} />));
    await waitFor(() => expect(screen.getByTestId('financials-unavailable')).toBeTruthy());
  });
});
