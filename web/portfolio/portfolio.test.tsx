// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, renderHook, screen, waitFor, within } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { initCommonPackage } from '../core/init/init_common_package';
import { useAppState } from '../core/state';
import { defaultPreferences } from '../core/state/preferences';
import { buildSettings } from '../services/build_settings';
import type { Account } from '../core/rest';
import { StatsPanel } from './StatsPanel';
import { ChartsPanel } from './ChartsPanel';
import { PnlCalendarDialog } from './CalendarDialog';
import { TierChip, TitleBadges, useTierChipKind } from './TitleBadges';
import { useQueryRange } from './hooks';
import { provideAppParts } from '../services/app_parts';
import { setSharableCard, useShareCardStore } from './ports';

const pnlV2 = vi.fn();
vi.mock('../services/rest/page_registry', () => ({ pageApiClients: { accountApi: { pnlV2: (...args: unknown[]) => pnlV2(...args) } } }));

const ACCOUNT = 7;
const ADDRESS = '0x' + 'a'.repeat(40);
const D = 86_400;
const NOW = Date.UTC(2026, 11, 14, 5, 30);
const TODAY = Date.UTC(2026, 11, 14) / 1000;

function accountRecord(index: number, account_type: number): Account {
  return {
    index,
    account_index: index,
    account_type,
    l1_address: ADDRESS,
    created_at: Date.UTC(2026, 0, 1) / 1000,
    collateral: '1000',
    available_balance: '1000',
    total_asset_value: '1000',
    cross_asset_value: '1000',
    cross_initial_margin_requirement: '0',
    cross_maintenance_margin_requirement: '0',
    referral_points_percentage: '0',
    positions: [],
    assets: [],
    shares: [],
    pending_unlocks: [],
  } as unknown as Account;
}

let accounts: Account[] = [];
let accountCalls = 0;

function initCore(boEnabled = false) {
  initCommonPackage({
    setItem: () => undefined,
    getItem: () => null,
    env: 'mainnet',
    sha256: { digest: () => Promise.reject(new Error('unused')) },
    apiClients: {
      accountApi: {
        account: async () => {
          accountCalls += 1;
          return { code: 200, accounts };
        },
        publicPoolsMetadata: async () => ({ code: 200, public_pools: [] }),
      } as never,
    },
    websocketConfigParam: { flushInterval: 250, throttleInterval: 500, accountThrottleInterval: 50, boEnabled },
    captureException: () => 'id',
    showToastFromError: () => undefined,
    signers: null,
    getApiKeyIndex: () => 0,
    getPlatform: () => 0,
    isRegistered: () => false,
    rpcToken: null,
  });
}

const initial = useAppState.getState();

type Rec = { start: number; total_pnl?: number; total_cum_pnl?: number; final?: boolean; volume?: number; total_equity?: number };
const record = (r: Rec) => ({
  timestamp: r.start + D,
  interval_start_timestamp: r.start,
  is_final: r.final !== false,
  volume: String(r.volume ?? 0),
  trade_equity: String(r.total_equity ?? 0),
  trade_pnl: String(r.total_pnl ?? 0),
  trade_cum_pnl: String(r.total_cum_pnl ?? 0),
  pool_equity: '0',
  pool_pnl: '0',
  pool_cum_pnl: '0',
  staking_equity: '0',
  staking_pnl: '0',
  staking_cum_pnl: '0',
  total_equity: String(r.total_equity ?? 0),
  total_pnl: String(r.total_pnl ?? 0),
  total_cum_pnl: String(r.total_cum_pnl ?? 0),
  total_roi: '0',
  pool_total_shares: '0',
  staked_qrv: '0',
});
const answer = (records: Rec[], summary: Partial<Record<string, string>> = {}) => ({
  code: 200,
  resolution: '1d',
  summary: { total_pnl: '12.5', trade_pnl: '12.5', pool_pnl: '0', staking_pnl: '0', total_roi: '0.0125', volume: '10000000', ...summary },
  pnl: records.map(record),
});

// cumulative 0, 10, 4, 12, 2; final daily PnLs 10, -6, 8 and a running day
const FIXTURE = answer([
  { start: TODAY - 4 * D, total_pnl: 0, total_cum_pnl: 0, total_equity: 1000 },
  { start: TODAY - 3 * D, total_pnl: 10, total_cum_pnl: 10, total_equity: 1010 },
  { start: TODAY - 2 * D, total_pnl: -6, total_cum_pnl: 4, total_equity: 1004 },
  { start: TODAY - D, total_pnl: 8, total_cum_pnl: 12, total_equity: 1012 },
  { start: TODAY, total_pnl: -10, total_cum_pnl: 2, total_equity: 1002, final: false },
]);

function seed(accountType = 0) {
  accounts = [accountRecord(ACCOUNT, accountType)];
  useAppState.setState({ ...initial, accountIndex: ACCOUNT, accountExistence: 'Exists', l1Address: ADDRESS, userTier: 'standard', accounts: { [ACCOUNT]: { positions: {}, assetBalances: {} } } } as never);
  useAppState.getState().setPreference('portfolioDateSelection', defaultPreferences().portfolioDateSelection);
}

let client: QueryClient;

function renderWith(ui: ReactNode) {
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(<QueryClientProvider client={client}>{ui}</QueryClientProvider>);
}

/** Waits until the account list has been answered and no query is in flight, counting the ones its answers enable. */
async function settled() {
  await waitFor(() => expect(accountCalls).toBeGreaterThan(0));
  for (;;) {
    await waitFor(() => expect(client.isFetching()).toBe(0));
    // the effects of the last answers run here; a query they enable starts before the check below
    await act(async () => {});
    if (client.isFetching() === 0) return;
  }
}

const lastParams = () => pnlV2.mock.calls.at(-1)?.[0] as Record<string, unknown>;

beforeEach(() => {
  accountCalls = 0;
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
  initCore();
  seed();
  pnlV2.mockReset();
  pnlV2.mockResolvedValue(FIXTURE);
  setSharableCard(null);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('statistics panel', () => {
  it('shows the PnL, Sharpe ratio and drawdown of the fixture and asks the query with the period', async () => {
    renderWith(<StatsPanel />);
    fireEvent.click(screen.getByTestId('stats-tab-performance'));
    await waitFor(() => expect(screen.getByTestId('stat-pnl').textContent).toBe('$12.50'));
    // final PnLs 0, 10, -6, 8: mean 3, deviation sqrt(41); the running day is left out
    expect(screen.getByTestId('stat-sharpe_ratio').textContent).toBe(((3 / Math.sqrt(41)) * Math.sqrt(365)).toFixed(2));
    expect(screen.getByTestId('stat-max_drawdown').textContent).toBe('$10.00');
    expect(screen.getByTestId('stat-return_percentage').textContent).toBe('1.25%');
    // 10,000,000 at standard taker 0: the mean of 4,000, 5,000 and 5,500
    expect(screen.getByTestId('stat-estimated_fees').textContent).toBe('$4,833.33');
    expect(screen.getByTestId('stat-row-pnl').textContent).toContain('(1M)');
    expect(lastParams()).toMatchObject({ by: 'index', value: String(ACCOUNT), resolution: '1d', start_timestamp: Date.UTC(2026, 10, 14) / 1000, end_timestamp: TODAY + D - 1 });

    fireEvent.click(screen.getByTestId('stats-period-1w'));
    await waitFor(() => expect(lastParams()).toMatchObject({ resolution: '1h', start_timestamp: Date.UTC(2026, 11, 7, 5) / 1000 }));
    expect(useAppState.getState().preferences.portfolioDateSelection.statsTimeline).toBe('1w');
  });

  it('a custom range of 10 days asks daily records', async () => {
    renderWith(<StatsPanel />);
    fireEvent.click(screen.getByTestId('stats-tab-performance'));
    fireEvent.click(screen.getByTestId('stats-period-custom'));
    fireEvent.change(await screen.findByTestId('stats-period-range-start'), { target: { value: '2026-12-04' } });
    fireEvent.change(screen.getByTestId('stats-period-range-end'), { target: { value: '2026-12-13' } });
    fireEvent.click(screen.getByTestId('stats-period-range-apply'));
    await waitFor(() => expect(lastParams()).toMatchObject({ resolution: '1d', start_timestamp: Date.UTC(2026, 11, 4) / 1000, end_timestamp: Date.UTC(2026, 11, 13, 23, 59, 59) / 1000 }));
    expect(screen.getByTestId('stat-row-pnl').textContent).toContain('(2026-12-04 - 2026-12-13)');
  });

  it('missing values show "-" and the share action records a card', async () => {
    pnlV2.mockResolvedValue(answer([], { volume: '0' }));
    renderWith(<StatsPanel />);
    fireEvent.click(screen.getByTestId('stats-tab-performance'));
    await waitFor(() => expect(screen.getByTestId('stat-sharpe_ratio').textContent).toBe('-'));
    expect(screen.getByTestId('stat-estimated_fees').textContent).toBe('-');
    fireEvent.click(within(screen.getByTestId('stat-row-pnl')).getByRole('button', { name: 'Share' }));
    expect(useShareCardStore.getState().sharableCard).toMatchObject({ performanceTitle: expect.any(String), pnl: 12.5 });
  });

  it('the estimated fees open the comparison, whose cells follow the volume typed', async () => {
    renderWith(<StatsPanel />);
    fireEvent.click(screen.getByTestId('stats-tab-performance'));
    await waitFor(() => expect(screen.getByTestId('stat-estimated_fees').textContent).toBe('$4,833.33'));
    fireEvent.click(screen.getByTestId('stat-estimated_fees'));
    const dialog = await screen.findByTestId('fee-comparison');
    await waitFor(() => expect(within(dialog).getByTestId('fee-comparison-row-binance').textContent).toContain('$5,000.00'));
    fireEvent.change(within(dialog).getByTestId('fee-comparison-volume'), { target: { value: '1234.567' } });
    expect(within(dialog).getByTestId('fee-comparison-row-bybit').textContent).toBe('Bybit$0.25$0.68');
    fireEvent.change(within(dialog).getByTestId('fee-comparison-volume'), { target: { value: '' } });
    expect(within(dialog).getByTestId('fee-comparison-row-hyperliquid').textContent).toBe('Hyperliquid--');
  });

  it.each([
    [0, true],
    [2, false],
  ])('an account of type %i shows the pool and staking rows: %s', async (accountType, shown) => {
    seed(accountType);
    renderWith(<StatsPanel />);
    await waitFor(() => expect(screen.getByTestId('balance-total_equity')).toBeTruthy());
    await waitFor(() => expect(screen.queryByTestId('balance-public_pool_equity') !== null).toBe(shown));
    expect(screen.queryByTestId('balance-staking_equity') !== null).toBe(shown);
    expect(screen.queryByTestId('perps-unrealized_pnl') !== null).toBe(shown);
  });
});

describe('charts panel', () => {
  it.each([
    ['balance', 6, 1],
    ['cumulative_pnl', 6, 1],
    ['pnl', 5, 1],
    ['return_percentage', 5, 1],
    ['equity_breakdown', 6, 3],
  ])('the %s tab draws %i points in %i series', async (tab, points, series) => {
    renderWith(<ChartsPanel />);
    fireEvent.click(screen.getByTestId(`chart-tab-${tab}`));
    const chart = await screen.findByTestId('portfolio-chart');
    expect([chart.getAttribute('data-tab'), chart.getAttribute('data-points'), chart.getAttribute('data-series')]).toEqual([tab, String(points), String(series)]);
  });

  it('one record shows the first-day text', async () => {
    pnlV2.mockResolvedValue(answer([{ start: TODAY, final: false }]));
    renderWith(<ChartsPanel />);
    expect(await screen.findByTestId('first-day-no-data')).toBeTruthy();
  });

  it('a geo-blocked visitor sees the location text and nothing is asked', async () => {
    useAppState.setState({ accountExistence: 'GeoBlocked' });
    renderWith(<ChartsPanel />);
    expect(screen.getByTestId('geo-blocked')).toBeTruthy();
    expect(pnlV2).not.toHaveBeenCalled();
  });
});

describe('calendar', () => {
  it('shows the month with its days, summary and paging limits', async () => {
    pnlV2.mockResolvedValue(
      answer([
        { start: Date.UTC(2026, 10, 30) / 1000, total_pnl: 999 },
        { start: Date.UTC(2026, 11, 1) / 1000, total_pnl: 100, volume: 10_000_000 },
        { start: Date.UTC(2026, 11, 2) / 1000, total_pnl: -40 },
        { start: Date.UTC(2026, 11, 3) / 1000, total_pnl: 0 },
      ]),
    );
    renderWith(<PnlCalendarDialog open onClose={() => {}} type="total" />);
    await waitFor(() => expect(screen.getByTestId('calendar-gains').textContent).toBe('$100.00'));
    expect(lastParams()).toMatchObject({ resolution: '1d', start_timestamp: Date.UTC(2026, 10, 30) / 1000 });
    expect(screen.getByTestId('calendar-green-days').textContent).toBe('1');
    expect(screen.getByTestId('calendar-red-days').textContent).toBe('1');
    expect(screen.getByTestId('calendar-losses').textContent).toBe('-$40.00');
    expect(screen.getByTestId('calendar-net').textContent).toBe('$60.00');
    // December 2026 opens on a Tuesday; the first day shows its PnL and the fees saved that day
    expect(screen.getAllByTestId('calendar-blank').length + 31).toBe(42);
    expect(screen.getByTestId('calendar-day-1').textContent).toBe('1+100.00+4.8K');
    expect(screen.getByTestId('calendar-next').hasAttribute('disabled')).toBe(true);
    fireEvent.click(screen.getByTestId('calendar-previous'));
    expect(screen.getByTestId('calendar-month').textContent).toBe('November 2026');
    await waitFor(() => expect(lastParams()).toMatchObject({ start_timestamp: Date.UTC(2026, 9, 31) / 1000 }));
  });
});

describe('query range', () => {
  it('an hourly custom range turns daily at start + 864,000 - 1 s', () => {
    vi.useRealTimers();
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
    const range = { startTimestamp: NOW / 1000 - 2 * D, endTimestamp: NOW / 1000 };
    const { result } = renderHook(() => useQueryRange('custom', range));
    expect(result.current.resolution).toBe('1h');
    act(() => {
      vi.advanceTimersByTime((864_000 - 2 * D - 1) * 1000 - 1);
    });
    expect(result.current.resolution).toBe('1h');
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(result.current.resolution).toBe('1d');
  });
});

describe('title badges', () => {
  const initialBot = buildSettings.supportBotUrl;
  afterEach(() => {
    buildSettings.supportBotUrl = initialBot;
  });

  it.each([
    ['created before May 2025', Date.UTC(2025, 3, 30) / 1000, true],
    ['created after', Date.UTC(2025, 4, 1) / 1000, false],
  ])('a main account %s gets the team-access badge: %s', async (_, createdAt, shown) => {
    buildSettings.supportBotUrl = 'https://t.me/quarvel_support_bot';
    accounts = [{ ...accountRecord(ACCOUNT, 0), created_at: createdAt } as Account];
    const chat = vi.fn();
    provideAppParts({ openSupportChat: chat });
    renderWith(<TitleBadges />);
    fireEvent.click(await screen.findByTestId('tier-chip'));
    expect(useAppState.getState().showAccountTierSwitch).toBe(true);
    if (!shown) {
      await settled();
      expect(screen.queryByTestId('team-access-badge')).toBeNull();
      return;
    }
    const badge = await screen.findByTestId('team-access-badge');
    expect(badge.getAttribute('data-variant')).toBe('vip');
    fireEvent.click(badge);
    fireEvent.click(await screen.findByTestId('team-access-chat'));
    expect(chat).toHaveBeenCalledWith('vip');
  });

  it('without a support bot address the team-access dialog offers no chat button', async () => {
    buildSettings.supportBotUrl = '';
    accounts = [{ ...accountRecord(ACCOUNT, 0), created_at: Date.UTC(2025, 3, 30) / 1000 } as Account];
    renderWith(<TitleBadges />);
    fireEvent.click(await screen.findByTestId('team-access-badge'));
    await screen.findByTestId('team-access-dialog');
    expect(screen.queryByTestId('team-access-chat')).toBeNull();
  });
});

describe('overview', () => {
  it.each([
    [false, false],
    [true, true],
  ])('with Up or Down trading %s the Up or Down equity row shows: %s', (boEnabled, shown) => {
    initCore(boEnabled);
    renderWith(<StatsPanel />);
    expect(screen.queryByTestId('balance-binary_options_equity') !== null).toBe(shown);
    expect(screen.getByTestId('balance-spot_equity')).toBeTruthy();
  });
});

describe('tier chip', () => {
  it.each([
    ['premium', null, 'premium'],
    ['premium', 'advanced', 'advanced'],
    ['plus', 'advanced', 'plus'],
    ['standard', null, 'standard'],
  ] as const)('a %s session under the naming %s shows the %s chip', (tier, naming, kind) => {
    if (naming) sessionStorage.setItem('tier_naming', naming);
    useAppState.setState({ userTier: tier });
    try {
      expect(renderHook(() => useTierChipKind()).result.current).toBe(kind);
    } finally {
      sessionStorage.removeItem('tier_naming');
    }
  });

  it.each(['standard', 'plus', 'premium'] as const)('the %s chip is labelled and clicks through', (tier) => {
    const onClick = vi.fn();
    render(<TierChip tier={tier} onClick={onClick} />);
    const chip = screen.getByTestId('tier-chip');
    expect(chip.className).toContain(`tier-chip-${tier}`);
    expect(chip.className.includes('tier-chip-glow')).toBe(tier === 'premium');
    fireEvent.click(chip);
    expect(onClick).toHaveBeenCalledOnce();
  });
});
