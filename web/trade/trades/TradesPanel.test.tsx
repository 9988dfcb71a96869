// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultPreferences, useAppState, type StoredTrade } from '../../core/state';
import { perpsMarket, spotMarket } from '../../core/state/testing/fixtures';
import { filterBySide, sizeFilterLabel, tradeTime, liquidationDate, explorerLogPath } from './trade_list';
import { provideAppParts } from '../../services/app_parts';
import { TradesPanel } from './TradesPanel';

const trade = (id: number, size: number, fields: Partial<StoredTrade> = {}) =>
  ({ trade_id: id, tx_hash: id.toString(16).padStart(8, '0'), type: 'trade', size, price: 100 + id, is_maker_ask: id % 2 === 0, timestamp: 1_700_000_000_000 + id, ...fields }) as unknown as StoredTrade;

beforeEach(() => {
  // the list's scroll area has a size, so the virtualiser renders rows
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return this.classList.contains('tr-scroll') ? 400 : 0;
  });
  vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(300);
  useAppState.setState({
    tokens: [],
    perpsOrderBookMetas: { 0: perpsMarket(0, 'ETH') },
    spotOrderBookMetas: { 2048: spotMarket(2048, 'ETH/USDC', 1, 3) },
    currentMarketId: 0,
    preferences: defaultPreferences(),
    trades: null,
    liquidationTrades: null,
  });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  provideAppParts({ openTradeLink: undefined });
});

const shownSizes = () => screen.queryAllByTestId(/^trade-row-/).map((row) => row.children[1].textContent);

describe('recent trades panel', () => {
  it('keeps a trade only when its display size in ticks is above the filter', () => {
    act(() => useAppState.setState({ trades: [trade(1, 1.01), trade(2, 1), trade(3, 0.5)] }));
    render(<TradesPanel />);
    expect(shownSizes()).toEqual(['1.01', '1.00', '0.50']);
    act(() => useAppState.getState().setPreference('marketTradesFilterBy', { '0': 100 }));
    expect(shownSizes()).toEqual(['1.01']);
    act(() => useAppState.getState().setPreference('marketTradesFilterBy', { '0': 200 }));
    expect(screen.getByTestId('trades-empty').textContent).toBe('No recent trades over 2 ETH.');
  });

  it('lists at most 50 rows after the filters', () => {
    act(() => useAppState.setState({ trades: Array.from({ length: 100 }, (_, i) => trade(i, 1)) }));
    render(<TradesPanel />);
    expect(screen.getByTestId('trades-list').firstElementChild?.getAttribute('style')).toContain('height: 880px');
  });

  it('offers the liquidations list on perpetual markets only', () => {
    const { unmount } = render(<TradesPanel />);
    expect(screen.queryByTestId('trades-kind')).not.toBeNull();
    unmount();
    act(() => useAppState.setState({ currentMarketId: 2048 }));
    render(<TradesPanel />);
    expect(screen.queryByTestId('trades-kind')).toBeNull();
  });

  it('opens the explorer only for a hexadecimal transaction hash', () => {
    const opened: string[] = [];
    provideAppParts({ openTradeLink: (url) => void opened.push(url) });
    act(() => useAppState.setState({ trades: [trade(1, 1, { tx_hash: 'ab12' }), trade(2, 1, { tx_hash: '../../x?y' })] }));
    render(<TradesPanel />);
    fireEvent.click(screen.getByTestId('trade-row-0'));
    fireEvent.click(screen.getByTestId('trade-row-1'));
    expect(opened).toEqual([`${window.location.origin}/explorer/logs/ab12`]);
  });
});

describe('trade list rules', () => {
  it('keeps taker sells under asks and taker buys under bids', () => {
    const list = [trade(1, 1, { is_maker_ask: false }), trade(2, 1, { is_maker_ask: true })];
    expect(filterBySide(list, 'asks').map((t) => t.trade_id)).toEqual([1]);
    expect(filterBySide(list, 'bids').map((t) => t.trade_id)).toEqual([2]);
    expect(filterBySide(list, 'all')).toBe(list);
  });

  it.each([
    [0, 2, 'All'],
    [100, 2, '>1'],
    [500, 4, '>0.05'],
    [1000000, 0, '>1000000'],
  ])('filter %d at %d decimals reads %s', (ticks, d, label) => {
    expect(sizeFilterLabel(ticks, d, 'All')).toBe(label);
  });

  it('reads seconds below 10^12 and orders the date by the preference', () => {
    vi.stubEnv('TZ', 'UTC');
    const seconds = Date.UTC(2026, 2, 7, 9, 5, 3) / 1000;
    const local = new Date(seconds * 1000);
    const two = (n: number) => String(n).padStart(2, '0');
    expect(tradeTime(seconds)).toBe(`${two(local.getHours())}:${two(local.getMinutes())}:${two(local.getSeconds())}`);
    expect(tradeTime(seconds * 1000)).toBe(tradeTime(seconds));
    expect(liquidationDate(seconds, 'M/d/yyyy')).toBe(`03/07 ${two(local.getHours())}:${two(local.getMinutes())}`);
    expect(liquidationDate(seconds, 'd/M/yyyy')).toBe(`07/03 ${two(local.getHours())}:${two(local.getMinutes())}`);
    vi.unstubAllEnvs();
  });

  it.each([
    ['0x1f', '/explorer/logs/0x1f'],
    ['00ab', '/explorer/logs/00ab'],
    ['', null],
    ['zz', null],
    ['ab/../c', null],
  ])('hash %s -> %s', (hash, path) => {
    expect(explorerLogPath(hash)).toBe(path);
  });
});
