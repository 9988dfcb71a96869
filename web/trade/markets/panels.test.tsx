// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { layoutPreferencesStore } from '../../services/layout/layout_preferences';
import { core } from '../../core/init/init_common_package';
import { defaultPreferences, useAppState, type MarketStats } from '../../core/state';
import { perpsMarket, spotMarket, token } from '../../core/state/testing/fixtures';
import { MarketDetails, NewsTicker } from './MarketDetails';
import { MarketDock } from './MarketDock';
import { MarketSelector } from './MarketSelector';

const stats = (id: number, volume: number, oi: number): MarketStats => ({ market_id: id, mid_price: 100, daily_quote_token_volume: volume, open_interest: oi, mark_price: 100, daily_price_change: 0.01 });

function wrap(children: ReactNode) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

/** The paths pushed to the history since the case began. */
const paths = () => vi.mocked(window.history.pushState).mock.calls.map((call) => call[2]);

beforeEach(() => {
  // without the trade page's router a switch goes through the history
  window.history.replaceState(null, '', '/');
  vi.spyOn(window.history, 'pushState');
  // lists are virtualised: give their scroll areas a height
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(600);
  vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(600);
  layoutPreferencesStore.getState().loadLayoutPreferences();
  (layoutPreferencesStore.getState().setLayoutPreference as unknown as (k: string, v: unknown) => void)('marketSelectorLastActiveTab', 'ALL');
  useAppState.setState({
    tokens: [
      token('ETH', { name: 'Ethereum', categories: ['MAJOR', 'HOT'] }),
      token('BTC', { name: 'Bitcoin', categories: ['MAJOR'] }),
      token('SOL', { name: 'Solana', categories: ['NEW'] }),
      token('NEWCO', { name: 'New Co', categories: ['UPCOMING'] }),
    ],
    perpsOrderBookMetas: { 0: perpsMarket(0, 'ETH'), 1: perpsMarket(1, 'BTC'), 2: perpsMarket(2, 'SOL') },
    spotOrderBookMetas: { 2048: spotMarket(2048, 'ETH/USDC', 1, 3) },
    perpsMarketsStats: { 0: stats(0, 500, 10), 1: stats(1, 900, 30), 2: stats(2, 100, 5) },
    spotMarketsStats: {},
    currentMarketId: 0,
    showMarketSelector: true,
    preferences: defaultPreferences(),
  });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const listed = () => screen.queryAllByTestId(/^market-row-/).map((el) => el.dataset.testid?.replace('market-row-', ''));

describe('market selector', () => {
  it('finds BTC for "btc" and switches to it with Enter', () => {
    render(wrap(<MarketSelector />));
    const search = screen.getByRole('textbox');
    fireEvent.change(search, { target: { value: 'btc' } });
    expect(listed()[0]).toBe('BTC');
    fireEvent.keyDown(search, { key: 'Enter' });
    expect(useAppState.getState()).toMatchObject({ currentMarketId: 1, showMarketSelector: false });
    expect(paths()).toEqual(['/trade/BTC']);
  });

  it('lists the perps tab by open interest, leaves upcoming markets out, and moves the mark with the arrows', () => {
    render(wrap(<MarketSelector />));
    fireEvent.click(screen.getByTestId('market-tab-PERPS'));
    expect(listed()).toEqual(['BTC', 'ETH', 'SOL']);
    const dialog = screen.getByTestId('market-selector');
    fireEvent.keyDown(dialog, { key: 'ArrowDown' });
    expect(screen.getByTestId('market-row-ETH').getAttribute('aria-selected')).toBe('true');
    // "f" stars the marked market, which then leads the list, and the mark moves on
    fireEvent.keyDown(dialog, { key: 'f' });
    expect(useAppState.getState().preferences.favoriteMarkets).toEqual([0]);
    expect(listed()).toEqual(['ETH', 'BTC', 'SOL']);
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(useAppState.getState().showMarketSelector).toBe(false);
  });

  it('shows the upcoming category only, with its markets', () => {
    render(wrap(<MarketSelector />));
    fireEvent.click(screen.getByTestId('token-category-UPCOMING'));
    expect(listed()).toEqual(['NEWCO']);
    fireEvent.click(screen.getByTestId('market-row-NEWCO'));
    expect(paths()).toEqual(['/trade/NEWCO']);
    expect(useAppState.getState().currentMarketId).toBe(0);
  });

  it('shows the exchange token\'s market cap from its supply on the spot tab, and "-" where no source knows it', () => {
    useAppState.setState((s) => ({
      spotOrderBookMetas: { ...s.spotOrderBookMetas, 2049: spotMarket(2049, 'QRV/USDC', 2, 3) },
      assetsStats: { 1: { index_price: 3000 }, 2: { index_price: 2 }, 3: { index_price: 1 } } as never,
    }));
    render(wrap(<MarketSelector />));
    fireEvent.click(screen.getByTestId('market-tab-SPOT'));
    // 2 x (250,000,000 - 18,090,719)
    expect(screen.getByTestId('market-cap-QRV/USDC').textContent).toBe('$463.81M');
    expect(screen.getByTestId('market-cap-ETH/USDC').textContent).toBe('-');
  });

  it('offers the upcoming-earnings category once a market has an earnings day, with the day as a column', async () => {
    const saved = core.apiClients.earningsApi;
    const day = new Date(Date.now() + 3 * 86_400_000).toISOString().slice(0, 10);
    (core.apiClients as Record<string, unknown>).earningsApi = {
      upcomingEarnings: async () => ({ code: 200, upcoming_earnings: [{ market_id: 2, date: day }, { market_id: 1, date: '2000-01-01' }] }),
    };
    try {
      render(wrap(<MarketSelector />));
      fireEvent.click(await screen.findByTestId('token-category-UPCOMING_EARNINGS'));
      // a day before today does not count
      expect(listed()).toEqual(['SOL']);
      expect(screen.getByTestId('market-sort-earningsDate')).toBeTruthy();
      expect(screen.getByTestId('market-row-SOL').textContent).toContain(new Date(`${day}T00:00:00Z`).toLocaleDateString('en-US'));
    } finally {
      (core.apiClients as Record<string, unknown>).earningsApi = saved;
    }
  });

  it('does not sort by column on the NEW category', () => {
    render(wrap(<MarketSelector />));
    fireEvent.click(screen.getByTestId('token-category-NEW'));
    expect((screen.getByTestId('market-sort-openInterest') as HTMLButtonElement).disabled).toBe(true);
  });

  it('says so on an empty favourites tab, and offers a request for an unknown market', () => {
    render(wrap(<MarketSelector />));
    fireEvent.click(screen.getByTestId('market-tab-FAVORITES'));
    expect(screen.getByTestId('market-empty-favorites').textContent).toContain("You haven't added any markets to favorites yet.");
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'zzzz' } });
    const panel = screen.getByTestId('market-request');
    expect(panel.textContent).toContain("Oops, looks like we haven't listed ZZZZ yet.");
    fireEvent.click(within(panel).getByRole('button'));
    expect(screen.getByTestId('market-requested')).toBeTruthy();
  });

  it('tells a search that matches only outside the current filter apart from a market not listed', () => {
    (layoutPreferencesStore.getState().setLayoutPreference as unknown as (k: string, v: unknown) => void)('marketSelectorLastActiveTab', 'FAVORITES');
    render(wrap(<MarketSelector />));
    // a typed search shows the ALL tab: it finds the market
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'sol' } });
    expect(listed()).toEqual(['SOL']);
  });
});

describe('competition banner', () => {
  let saved: unknown;
  const nowSec = Math.floor(Date.now() / 1000);
  const competition = (id: number, slug: string, start: number, end: number, extra: Record<string, unknown> = {}) => ({
    competition_id: id,
    guild_id: 0,
    leaderboard_key: `key-${id}`,
    start_time: start,
    end_time: end,
    metadata: JSON.stringify({ slug, name: `Cup ${id}`, ...extra }),
    created_at: 0,
    updated_at: 0,
  });
  beforeEach(() => {
    saved = core.apiClients.competitionApi;
    (core.apiClients as Record<string, unknown>).competitionApi = {
      competitions: async () => ({
        code: 200,
        competitions: [
          competition(1, 'ended', nowSec - 7200, nowSec - 60),
          competition(2, 'open-ended', nowSec - 60, 0),
          competition(3, 'not-yet', nowSec + 60, nowSec + 7200),
          competition(4, 'spring-cup', nowSec - 60, nowSec + 2 * 86_400 + 3 * 3600 + 30, { prize_pool: '$10,000' }),
          competition(5, 'also-running', nowSec - 60, nowSec + 600),
        ],
      }),
    };
  });
  afterEach(() => {
    (core.apiClients as Record<string, unknown>).competitionApi = saved;
  });

  it('shows the first running competition with an end, counts down, opens it, and stays closed once closed', async () => {
    const view = render(wrap(<MarketSelector />));
    const banner = await screen.findByTestId('competition-banner');
    expect(banner.textContent).toContain('Cup 4');
    expect(banner.textContent).toContain('Live');
    expect(banner.textContent).toContain('$10,000');
    expect(screen.getByTestId('competition-banner-countdown').textContent).toBe('2d 03h');
    fireEvent.click(within(banner).getByText('Cup 4'));
    expect(paths()).toEqual(['/competitions/spring-cup']);
    expect(useAppState.getState().showMarketSelector).toBe(false);
    // closing it hides it for later openings of the selector too
    act(() => useAppState.setState({ showMarketSelector: true }));
    fireEvent.click(within(await screen.findByTestId('competition-banner')).getByRole('button', { name: 'Close' }));
    expect(screen.queryByTestId('competition-banner')).toBeNull();
    view.unmount();
    render(wrap(<MarketSelector />));
    await act(async () => undefined);
    expect(screen.queryByTestId('competition-banner')).toBeNull();
  });
});

describe('market dock', () => {
  it('sorts by volume, flips the current column and switches the market from a row', () => {
    render(wrap(<MarketDock />));
    const rows = () => screen.queryAllByTestId(/^dock-row-/).map((el) => el.dataset.testid?.replace('dock-row-', ''));
    expect(rows()).toEqual(['BTC', 'ETH', 'SOL', 'ETH/USDC']);
    fireEvent.click(screen.getByTestId('dock-sort-volume'));
    expect(rows()).toEqual(['SOL', 'ETH', 'BTC', 'ETH/USDC']);
    fireEvent.click(screen.getByTestId('dock-category-SPOT'));
    expect(screen.queryByTestId('dock-sort-openInterest')).toBeNull();
    expect(rows()).toEqual(['ETH/USDC']);
    fireEvent.click(screen.getByTestId('dock-row-ETH/USDC'));
    expect(useAppState.getState().currentMarketId).toBe(2048);
  });
});

describe('news', () => {
  const now = Date.now();
  const record = (id: number, url: string, category: string, ageSeconds: number) => ({ id, title: `headline ${id}`, source: new URL(url.replace(/^ftp/, 'http')).hostname, url, sentiment: id - 2, category, created_at: Math.floor(now / 1000) - ageSeconds });
  let saved: unknown;
  beforeEach(() => {
    saved = core.apiClients.marketNewsApi;
    (core.apiClients as Record<string, unknown>).marketNewsApi = {
      marketNews: async ({ categories }: { categories: string[] }) => ({
        code: 200,
        market_news_list: [
          record(1, 'https://www.a.example.com/1', 'Crypto/ETH', 120),
          record(2, 'ftp://files.example.org/2', 'Crypto/ETH', 7200),
          record(3, 'javascript:alert(1)', 'Crypto/ETH', 90_000),
          record(4, 'https://www.a.example.com/1', 'Crypto/BTC', 60),
        ].filter((r) => categories.some((c) => r.category.toLowerCase().includes(c.toLowerCase()))),
      }),
    };
  });
  afterEach(() => {
    (core.apiClients as Record<string, unknown>).marketNewsApi = saved;
  });

  it('follows only web links in the details panel and dates each item', async () => {
    render(wrap(<MarketDetails />));
    await waitFor(() => expect(screen.getByTestId('market-news-headline-1')).toBeTruthy());
    expect(screen.getByTestId('market-news-headline-1').tagName).toBe('A');
    expect(screen.getByTestId('market-news-headline-1').getAttribute('rel')).toContain('noopener');
    expect(screen.getByTestId('market-news-headline-2').tagName).toBe('SPAN');
    expect(screen.getByTestId('market-news-headline-3').tagName).toBe('SPAN');
    expect(screen.getByTestId('market-news-item-1').textContent).toContain('2m');
    expect(screen.getByTestId('market-news-item-2').textContent).toContain('2h');
    expect(screen.getByTestId('market-news-item-3').textContent).toContain('1d');
  });

  it('keeps one ticker item per link, newest first, links only on the web', async () => {
    render(wrap(<NewsTicker />));
    await waitFor(() => expect(screen.getByTestId('ticker-item-4')).toBeTruthy());
    expect(screen.queryByTestId('ticker-item-1')).toBeNull();
    expect(screen.getByTestId('ticker-item-4').tagName).toBe('A');
    expect(screen.getByTestId('ticker-item-4').textContent).toContain('a.example');
    expect(screen.getByTestId('ticker-item-2').tagName).toBe('SPAN');
    // choosing a category keeps only its items; none chosen shows all again
    fireEvent.click(screen.getByTestId('ticker-category-fx'));
    expect(screen.queryByTestId('ticker-item-4')).toBeNull();
    fireEvent.click(screen.getByTestId('ticker-category-fx'));
    expect(screen.getByTestId('ticker-item-4')).toBeTruthy();
    await act(async () => undefined);
  });
});
