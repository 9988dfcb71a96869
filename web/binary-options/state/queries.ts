// The event queries of the up/down pages and the account's binary-options lists: keys, cadences
// and the stats they hand to the store.
import { infiniteQueryOptions, keepPreviousData, queryOptions, useInfiniteQuery, useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { useEffect, useMemo, useState } from 'react';
import { useStore } from 'zustand';
import type { EventsRequest, OrderList, TradeList } from '../../core/rest';
import { EventOrderBookStatus, MarketKind } from '../../core/rest/enumerations';
import { useAppState } from '../../core/state/app_state';
import { apiGroup, successful } from '../../core/state/query_client';
import type { AppStore } from '../../core/state/store';
import { isUpDownEvent, newEventStats, type BOEvent } from './events';
import { parseEventSlug } from './identifiers';
import { BODirection, sideOrderBook, type BookSides, type PriceLevel } from './prices';

export const BO_REFRESH_MS = 30_000;
export const BO_SERIES_ENDED_REFRESH_MS = 120_000;
export const BO_SERIES_PAGE = 10;
export const BO_LIST_LIMIT = 100;

async function events(params: EventsRequest, signal?: AbortSignal): Promise<{ events: BOEvent[]; next_cursor?: string }> {
  const answer = successful(await apiGroup('eventApi').events(params, { signal }));
  return { events: answer.events ?? [], next_cursor: answer.next_cursor };
}

/** Writes the stats of fetched events for markets the store knows nothing of yet. */
export function storeEventStats(store: AppStore, list: readonly BOEvent[]): void {
  const added = newEventStats(list, store.getState().boMarketsStats);
  if (added) store.setState((s) => ({ boMarketsStats: { ...added, ...s.boMarketsStats } }));
}

// ---- the list ----------------------------------------------------------------------------------

export const BO_EVENTS_KEY = ['bo', 'events'] as const;

export function boEventsQuery(polling = true) {
  return queryOptions({
    queryKey: BO_EVENTS_KEY,
    queryFn: async ({ signal }) =>
      (await events({ active: true, event_kind: 'recurrent', sort: 'start_at', order: 'asc', limit: BO_LIST_LIMIT }, signal)).events.filter(isUpDownEvent),
    staleTime: BO_REFRESH_MS,
    refetchInterval: polling ? BO_REFRESH_MS : false,
  });
}

/** The running and upcoming up/down events; their stats fill the store's gaps. */
export function useBOEvents({ polling = true, store = useAppState }: { polling?: boolean; store?: AppStore } = {}) {
  const query = useQuery(boEventsQuery(polling));
  useEffect(() => {
    if (query.data) storeEventStats(store, query.data);
  }, [query.data, store]);
  return query;
}

// ---- one occurrence ----------------------------------------------------------------------------

const allSettled = (e: BOEvent | null | undefined) =>
  !!e && e.order_books.length > 0 && e.order_books.every((b) => (b.stats?.status ?? b.status) === EventOrderBookStatus.Settled);

/** An occurrence already in a cached list or series page. */
export function cachedEvent(client: QueryClient, tag: string, startSec: number): BOEvent | undefined {
  for (const [, data] of client.getQueriesData<unknown>({ queryKey: ['bo'] })) {
    const list: unknown[] = Array.isArray(data) ? data : data && typeof data === 'object' && Array.isArray((data as { events?: unknown }).events) ? (data as { events: unknown[] }).events : [];
    for (const e of list as BOEvent[]) if (e && e.tag === tag && Math.trunc(e.start_at / 1000) === startSec) return e;
  }
  return undefined;
}

export function boEventQuery(slug: string, client?: QueryClient) {
  const parsed = parseEventSlug(slug);
  return queryOptions({
    queryKey: ['bo', 'event', slug] as const,
    enabled: parsed !== null,
    queryFn: async ({ signal }): Promise<BOEvent | null> => {
      if (!parsed) return null;
      const page = await events({ tag: parsed.tag, event_kind: 'recurrent', start_from: parsed.start, start_before: parsed.start + 1, limit: 1 }, signal);
      return page.events[0] ?? null;
    },
    initialData: () => (parsed && client ? cachedEvent(client, parsed.tag, parsed.start) : undefined),
    staleTime: (q) => (allSettled(q.state.data) ? Infinity : BO_REFRESH_MS),
    refetchInterval: (q) => (allSettled(q.state.data) ? false : BO_REFRESH_MS),
  });
}

/** The occurrence a slug names (null when the exchange has none). */
export function useBOEvent(slug: string, store: AppStore = useAppState) {
  const client = useQueryClient();
  const query = useQuery(boEventQuery(slug, client));
  useEffect(() => {
    if (query.data) storeEventStats(store, [query.data]);
  }, [query.data, store]);
  return query;
}

// ---- the series around an occurrence -----------------------------------------------------------

export interface SeriesWindow {
  events: BOEvent[];
  /** a page on that side came back full: there may be more */
  moreBefore: boolean;
  moreAfter: boolean;
}

/** The 10 occurrences before a start (oldest first) and the 10 from it. */
export async function fetchSeriesAround(tag: string, startSec: number, signal?: AbortSignal): Promise<SeriesWindow> {
  const [before, after] = await Promise.all([
    events({ tag, event_kind: 'recurrent', start_before: startSec, sort: 'start_at', order: 'desc', limit: BO_SERIES_PAGE }, signal),
    events({ tag, event_kind: 'recurrent', start_from: startSec, sort: 'start_at', order: 'asc', limit: BO_SERIES_PAGE }, signal),
  ]);
  return { events: [...before.events].reverse().concat(after.events), moreBefore: before.events.length === BO_SERIES_PAGE, moreAfter: after.events.length === BO_SERIES_PAGE };
}

/** The 10 occurrences before a start, oldest first. */
export async function fetchSeriesBefore(tag: string, startSec: number, signal?: AbortSignal): Promise<BOEvent[]> {
  return [...(await events({ tag, event_kind: 'recurrent', start_before: startSec, sort: 'start_at', order: 'desc', limit: BO_SERIES_PAGE }, signal)).events].reverse();
}

/** The 10 occurrences after a start. */
export async function fetchSeriesAfter(tag: string, startSec: number, signal?: AbortSignal): Promise<BOEvent[]> {
  return (await events({ tag, event_kind: 'recurrent', start_from: startSec + 1, sort: 'start_at', order: 'asc', limit: BO_SERIES_PAGE }, signal)).events;
}

/** How often a series window is refetched: while its newest occurrence runs every 30 s, after its end every 2 minutes once the data is newer than that end. */
export function seriesRefetchInterval(window: SeriesWindow | undefined, dataUpdatedAt: number, now: number): number | false {
  const newest = window?.events[window.events.length - 1];
  if (!newest || newest.start_at > now) return false;
  if (newest.end_at <= now && dataUpdatedAt > newest.end_at) return BO_SERIES_ENDED_REFRESH_MS;
  return BO_REFRESH_MS;
}

/** Whether an occurrence start (s) lies outside a loaded window. */
export function outsideWindow(window: SeriesWindow | undefined, startSec: number): boolean {
  if (!window || window.events.length === 0) return true;
  const first = Math.trunc(window.events[0].start_at / 1000);
  const last = Math.trunc(window.events[window.events.length - 1].start_at / 1000);
  return startSec < first || startSec > last;
}

export function boEventSeriesQuery(tag: string, centreSec: number, pending = false) {
  return queryOptions({
    queryKey: ['bo', 'eventSeries', tag, centreSec] as const,
    queryFn: ({ signal }) => fetchSeriesAround(tag, centreSec, signal),
    refetchInterval: (q) => (pending ? false : seriesRefetchInterval(q.state.data, q.state.dataUpdatedAt, Date.now())),
    placeholderData: keepPreviousData,
  });
}

/** The occurrences around the shown one, with pages added on either side; re-centres when the shown one leaves the window. */
export function useBOEventSeries(tag: string | null, shownStartSec: number | null, store: AppStore = useAppState) {
  const [centre, setCentre] = useState(shownStartSec);
  const [extra, setExtra] = useState<{ before: BOEvent[]; after: BOEvent[]; moreBefore?: boolean; moreAfter?: boolean; pending: boolean }>({ before: [], after: [], pending: false });
  const query = useQuery({ ...boEventSeriesQuery(tag ?? '', centre ?? 0, extra.pending), enabled: !!tag && centre !== null });
  const window = useMemo<SeriesWindow | undefined>(() => {
    if (!query.data) return undefined;
    return {
      events: [...extra.before, ...query.data.events, ...extra.after],
      moreBefore: extra.moreBefore ?? query.data.moreBefore,
      moreAfter: extra.moreAfter ?? query.data.moreAfter,
    };
  }, [query.data, extra]);
  useEffect(() => {
    if (shownStartSec === null) return;
    if (centre === null || (window && !query.isPlaceholderData && outsideWindow(window, shownStartSec))) {
      setCentre(shownStartSec);
      setExtra({ before: [], after: [], pending: false });
    }
  }, [shownStartSec, centre, window, query.isPlaceholderData]);
  useEffect(() => {
    if (window) storeEventStats(store, window.events);
  }, [window, store]);
  const loadBefore = async () => {
    const first = window?.events[0];
    if (!tag || !first) return;
    setExtra((x) => ({ ...x, pending: true }));
    const page = await fetchSeriesBefore(tag, Math.trunc(first.start_at / 1000)).catch(() => null);
    setExtra((x) => ({ ...x, pending: false, ...(page ? { before: [...page, ...x.before], moreBefore: page.length === BO_SERIES_PAGE } : {}) }));
  };
  const loadAfter = async () => {
    const last = window?.events[window.events.length - 1];
    if (!tag || !last) return;
    setExtra((x) => ({ ...x, pending: true }));
    const page = await fetchSeriesAfter(tag, Math.trunc(last.start_at / 1000)).catch(() => null);
    setExtra((x) => ({ ...x, pending: false, ...(page ? { after: [...x.after, ...page], moreAfter: page.length === BO_SERIES_PAGE } : {}) }));
  };
  return { query, window, loadBefore, loadAfter };
}

// ---- boundary prices of a range ---------------------------------------------------------------

export function boEventRangeQuery(tag: string, fromSec: number, beforeSec: number) {
  return queryOptions({
    queryKey: ['bo', 'events', 'range', tag, fromSec, beforeSec] as const,
    queryFn: async ({ signal }) => (await events({ tag, event_kind: 'recurrent', start_from: fromSec, start_before: beforeSec, sort: 'start_at', order: 'asc', limit: BO_LIST_LIMIT }, signal)).events,
    staleTime: (q) => (q.state.data && q.state.data.every((e) => hasPrice(e.metadata?.settlement_price)) ? Infinity : BO_REFRESH_MS),
    refetchInterval: (q) => (q.state.data && q.state.data.every((e) => hasPrice(e.metadata?.settlement_price)) ? false : BO_REFRESH_MS),
  });
}

const hasPrice = (v: unknown) => v !== undefined && v !== null && v !== '' && Number.isFinite(Number(v));

export function useBOEventRange(tag: string | null, fromSec: number, beforeSec: number) {
  return useQuery({ ...boEventRangeQuery(tag ?? '', fromSec, beforeSec), enabled: !!tag && beforeSec > fromSec });
}

// ---- the account's lists ---------------------------------------------------------------------

export interface BOAccountListParams {
  account_index: number;
  market_id?: number;
  type?: string;
}

/** The account's inactive binary-options orders, 100 a page, the next page from the last answer's cursor. */
export function boInactiveOrdersQuery(params: BOAccountListParams, exists: boolean) {
  return infiniteQueryOptions({
    queryKey: ['bo', 'inactiveOrders', params] as const,
    enabled: exists && params.account_index >= 0,
    retry: 1,
    initialPageParam: undefined as string | undefined,
    getNextPageParam: (last: OrderList) => last.next_cursor || undefined,
    queryFn: async ({ signal, pageParam }): Promise<OrderList> =>
      successful(
        await apiGroup('orderApi').accountInactiveOrders(
          { account_index: params.account_index, limit: BO_LIST_LIMIT, market_type: [MarketKind.Bo], ...(params.market_id !== undefined ? { market_id: params.market_id } : {}), ...(pageParam ? { cursor: pageParam } : {}) } as never,
          { signal },
        ),
      ),
  });
}

/** The account's binary-options trades (of a type when given), newest first, 100 a page. */
export function boTradeHistoryQuery(params: BOAccountListParams, exists: boolean) {
  return infiniteQueryOptions({
    queryKey: ['bo', 'tradeHistory', params] as const,
    enabled: exists && params.account_index >= 0,
    retry: 1,
    initialPageParam: undefined as string | undefined,
    getNextPageParam: (last: TradeList) => last.next_cursor || undefined,
    queryFn: async ({ signal, pageParam }): Promise<TradeList> =>
      successful(
        await apiGroup('orderApi').trades(
          {
            account_index: params.account_index,
            sort_by: 'timestamp',
            sort_dir: 'desc',
            limit: BO_LIST_LIMIT,
            market_type: [MarketKind.Bo],
            ...(params.market_id !== undefined ? { market_id: params.market_id } : {}),
            ...(params.type ? { type: params.type } : {}),
            ...(pageParam ? { cursor: pageParam } : {}),
          } as never,
          { signal },
        ),
      ),
  });
}

export function useBOInactiveOrders(params: Omit<BOAccountListParams, 'account_index'>, store: AppStore = useAppState) {
  const account_index = useStore(store, (s) => s.accountIndex);
  const exists = useStore(store, (s) => s.accountExistence === 'Exists');
  return useInfiniteQuery(boInactiveOrdersQuery({ ...params, account_index }, exists));
}

export function useBOTradeHistory(params: Omit<BOAccountListParams, 'account_index'>, store: AppStore = useAppState) {
  const account_index = useStore(store, (s) => s.accountIndex);
  const exists = useStore(store, (s) => s.accountExistence === 'Exists');
  return useInfiniteQuery(boTradeHistoryQuery({ ...params, account_index }, exists));
}

// ---- the one-tap confirmation's book -----------------------------------------------------------

export const BO_ONE_TAP_BOOK_LIMIT = 250;

/** The resting orders of a market as price levels (one per order, as the exchange lists them). */
export async function fetchBOOrderBook(marketId: number, signal?: AbortSignal): Promise<BookSides<PriceLevel>> {
  const answer = successful(await apiGroup('orderApi').orderBookOrders({ market_id: marketId, limit: BO_ONE_TAP_BOOK_LIMIT }, { signal }));
  const levels = (list: readonly { price: string; remaining_base_amount: string }[]) => list.map((o) => ({ price: Number(o.price), size: Number(o.remaining_base_amount) }));
  return { asks: levels(answer.asks ?? []), bids: levels(answer.bids ?? []) };
}

/** Read once while a one-tap confirmation is open; gone when it closes, so the next one reads afresh. */
export function boOneTapOrderBookQuery(marketId: number) {
  return queryOptions({
    queryKey: ['boOneTapOrderBook', marketId] as const,
    queryFn: ({ signal }) => fetchBOOrderBook(marketId, signal),
    staleTime: Infinity,
    gcTime: 0,
  });
}

/** The levels a buy of the direction takes, best first. */
export function buyFromLevels(book: BookSides<PriceLevel>, d: BODirection): PriceLevel[] {
  return [...sideOrderBook(book, d).asks].filter((l) => l.size > 0).sort((a, b) => a.price - b.price);
}

export function useBOOneTapOrderBook(marketId: number | null) {
  return useQuery({ ...boOneTapOrderBookQuery(marketId ?? -1), enabled: marketId !== null });
}
