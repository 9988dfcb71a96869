// Market capitalisations of the market lists. Three sources: the exchange token's own supply
// figures, the exchange's stock financials for stock markets, and an outside market-data service
// (with a second service for what the first lacks) for other tokens. The outside services are
// build settings and off by default: a market they would cover then shows no figure.
import { useQueries, useQuery } from '@tanstack/react-query';
import { useMemo } from 'react';
import { buildSettings } from '../../services/build_settings';
import { selectGeckoIds, selectPaprikaIds, useAppState } from '../../core/state';
import { stockFinancialsQuery } from '../charts/stock_financials_query';
import type { MarketRow } from './listing';

/** The exchange token's supply: circulating and fully diluted, both less the burned tokens. */
export const QRV_BURNED = 18_090_719;
export const QRV_CIRCULATING = 250_000_000 - QRV_BURNED;
export const QRV_FULLY_DILUTED = 1_000_000_000 - QRV_BURNED;

export type MarketCapSource = 'supply' | 'stock_financials' | 'market_data';

export interface MarketCap {
  value: number;
  currency: string;
  /** only for the exchange token */
  fullyDiluted?: number;
  source: MarketCapSource;
}

export interface MarketCapInputs {
  /** market id -> the stock financials' profile figure */
  stocks: ReadonlyMap<number, { value: number; currency: string }>;
  /** backend symbol -> the outside services' figure in USD */
  service: ReadonlyMap<string, number>;
}

const isExchangeToken = (row: Pick<MarketRow, 'baseSymbol'>) => row.baseSymbol === 'QRV';

/** A row's market cap, or null when no source knows it. */
export function marketCapOf(row: Pick<MarketRow, 'marketId' | 'baseSymbol' | 'backendSymbol' | 'lastPrice' | 'indexPrice'>, inputs: MarketCapInputs): MarketCap | null {
  if (isExchangeToken(row)) {
    const price = row.indexPrice ?? row.lastPrice;
    if (price === null || !(price > 0)) return null;
    return { value: price * QRV_CIRCULATING, currency: 'USD', fullyDiluted: price * QRV_FULLY_DILUTED, source: 'supply' };
  }
  const stock = inputs.stocks.get(row.marketId);
  if (stock) return { ...stock, source: 'stock_financials' };
  const service = inputs.service.get(row.backendSymbol) ?? inputs.service.get(row.baseSymbol);
  return service === undefined ? null : { value: service, currency: 'USD', source: 'market_data' };
}

const positive = (v: unknown): number | null => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : Number.NaN;
  return Number.isFinite(n) && n > 0 ? n : null;
};

/** The stock financials' market cap and its currency (USD when none is given). */
export function stockMarketCap(profile: { market_cap?: unknown; currency?: unknown } | null | undefined): { value: number; currency: string } | null {
  const value = positive(profile?.market_cap);
  if (value === null) return null;
  return { value, currency: typeof profile?.currency === 'string' && /^[A-Z]{3}$/.test(profile.currency) ? profile.currency : 'USD' };
}

type Fetch = (url: string, init?: RequestInit) => Promise<Response>;
export const MARKET_DATA_TIMEOUT_MS = 10_000;

async function readJson(fetchImpl: Fetch, url: string): Promise<unknown> {
  const answer = await fetchImpl(url, { signal: AbortSignal.timeout(MARKET_DATA_TIMEOUT_MS), credentials: 'omit' });
  if (!answer.ok) throw new Error(`market data: ${answer.status}`);
  return answer.json();
}

const idPattern = /^[a-z0-9-]{1,80}$/;

/**
 * Market caps in USD by token id from the outside services: the first answers many ids at once
 * (`/simple/price`), the second is asked one id at a time (`/tickers/{id}`) for the ids the first
 * had nothing for. Ids are checked before they go into an address; a failing service adds nothing.
 */
export async function readServiceMarketCaps(
  ids: readonly { symbol: string; primary: string; fallback: string }[],
  urls: { primary: string; fallback: string },
  fetchImpl: Fetch = fetch,
): Promise<Map<string, number>> {
  const out = new Map<string, number>();
  const primaryIds = [...new Set(ids.map((i) => i.primary).filter((id) => idPattern.test(id)))];
  const byPrimary = new Map<string, number>();
  if (urls.primary && primaryIds.length > 0) {
    try {
      const body = (await readJson(fetchImpl, `${urls.primary.replace(/\/+$/, '')}/simple/price?ids=${primaryIds.join(',')}&vs_currencies=usd&include_market_cap=true`)) as Record<string, { usd_market_cap?: unknown }>;
      for (const id of primaryIds) {
        const value = positive(body?.[id]?.usd_market_cap);
        if (value !== null) byPrimary.set(id, value);
      }
    } catch {
      // the second service may still know them
    }
  }
  const missing: { symbol: string; fallback: string }[] = [];
  for (const i of ids) {
    const value = byPrimary.get(i.primary);
    if (value !== undefined) out.set(i.symbol, value);
    else if (idPattern.test(i.fallback)) missing.push(i);
  }
  if (urls.fallback) {
    await Promise.all(
      missing.map(async (i) => {
        try {
          const body = (await readJson(fetchImpl, `${urls.fallback.replace(/\/+$/, '')}/tickers/${i.fallback}`)) as { quotes?: { USD?: { market_cap?: unknown } } };
          const value = positive(body?.quotes?.USD?.market_cap);
          if (value !== null) out.set(i.symbol, value);
        } catch {
          // nothing known
        }
      }),
    );
  }
  return out;
}

export const MARKET_CAP_STALE_MS = 1_800_000;

export const isStockRow = (row: Pick<MarketRow, 'categories'>) => row.categories.includes('STOCK');

/** Market id -> market cap of the given rows (spot rows only ask the stock financials). */
export function useMarketCaps(rows: readonly MarketRow[], enabled: boolean): ReadonlyMap<number, MarketCap> {
  const geckoIds = useAppState(selectGeckoIds);
  const paprikaIds = useAppState(selectPaprikaIds);
  const stockRows = enabled ? rows.filter((r) => r.isSpot && isStockRow(r)) : [];
  const stockResults = useQueries({ queries: stockRows.map((r) => stockFinancialsQuery(r.marketId)) });
  const servicesOn = enabled && buildSettings.marketCapServiceUrl + buildSettings.marketCapFallbackServiceUrl !== '';
  const ids = servicesOn
    ? rows
        .filter((r) => !isStockRow(r))
        .map((r) => ({ symbol: r.backendSymbol, primary: geckoIds[r.baseSymbol] ?? geckoIds[r.backendSymbol] ?? '', fallback: paprikaIds[r.baseSymbol] ?? paprikaIds[r.backendSymbol] ?? '' }))
        .filter((i) => i.primary !== '' || i.fallback !== '')
    : [];
  const service = useQuery({
    enabled: ids.length > 0,
    queryKey: ['marketCaps', ids.map((i) => i.symbol).join(',')],
    queryFn: () => readServiceMarketCaps(ids, { primary: buildSettings.marketCapServiceUrl, fallback: buildSettings.marketCapFallbackServiceUrl }),
    staleTime: MARKET_CAP_STALE_MS,
    retry: false,
  });
  const stockCaps = stockRows.map((r, i) => [r.marketId, stockMarketCap(stockResults[i]?.data?.profile)] as const);
  const stockKey = JSON.stringify(stockCaps);
  return useMemo(() => {
    const stocks = new Map<number, { value: number; currency: string }>();
    for (const [id, cap] of JSON.parse(stockKey) as [number, { value: number; currency: string } | null][]) if (cap) stocks.set(id, cap);
    const inputs: MarketCapInputs = { stocks, service: service.data ?? new Map() };
    const out = new Map<number, MarketCap>();
    if (!enabled) return out;
    for (const row of rows) {
      const cap = marketCapOf(row, inputs);
      if (cap) out.set(row.marketId, cap);
    }
    return out;
  }, [enabled, rows, service.data, stockKey]);
}

/** The rows with their market caps filled in. */
export function withMarketCaps<R extends MarketRow>(rows: readonly R[], caps: ReadonlyMap<number, MarketCap>): R[] {
  if (caps.size === 0) return rows as R[];
  return rows.map((r) => {
    const cap = caps.get(r.marketId);
    return cap ? { ...r, marketCap: cap.value, marketCapDetail: cap } : r;
  });
}
