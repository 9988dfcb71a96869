// The news and sparkline queries of the market panels.
import { useQuery } from '@tanstack/react-query';
import { apiGroup, successful } from '../../core/state';
import { DETAILS_NEWS_LIMIT, NEWS_CATEGORIES, toNewsItem, type NewsItem, type NewsRecord } from './news';

export const NEWS_REFRESH_MS = 300_000;

export const marketNewsKey = (baseSymbol: string) => ['marketNews', 'market', baseSymbol] as const;
export const tickerNewsKey = ['marketNews', 'categories'] as const;
export const marketPriceChartsKey = ['marketPriceCharts'] as const;

async function fetchNews(categories: readonly string[]): Promise<NewsItem[]> {
  const answer = successful(await apiGroup('marketNewsApi').marketNews({ categories: [...categories] }));
  return (answer.market_news_list ?? []).map((r) => toNewsItem(r as NewsRecord)).sort((a, b) => b.createdAt - a.createdAt);
}

/** Up to five news items of a market's base symbol, refreshed every 5 minutes (not on focus). */
export function useMarketNews(baseSymbol: string | null) {
  return useQuery({
    queryKey: marketNewsKey(baseSymbol ?? ''),
    queryFn: async () => (await fetchNews([baseSymbol as string])).slice(0, DETAILS_NEWS_LIMIT),
    enabled: !!baseSymbol,
    refetchInterval: NEWS_REFRESH_MS,
    refetchOnWindowFocus: false,
    retry: 3,
  });
}

/** The ticker's news over the five categories. */
export function useTickerNews() {
  return useQuery({
    queryKey: tickerNewsKey,
    queryFn: () => fetchNews(NEWS_CATEGORIES),
    refetchInterval: NEWS_REFRESH_MS,
    refetchOnWindowFocus: false,
    retry: 3,
  });
}

/** Sparkline series per market id. */
export function useMarketPriceCharts(marketIds: readonly number[]) {
  return useQuery({
    queryKey: [...marketPriceChartsKey, marketIds.join(',')],
    queryFn: async () => {
      const answer = successful(await apiGroup('candlesticksApi').marketPriceCharts({ market_ids: [...marketIds] }));
      const series: Record<number, number[]> = {};
      for (const chart of answer.price_charts ?? []) {
        const prices = Array.isArray(chart.prices) ? (chart.prices as unknown[]).map(Number).filter(Number.isFinite) : [];
        series[chart.market_id] = prices;
      }
      return series;
    },
    enabled: marketIds.length > 0,
    refetchInterval: NEWS_REFRESH_MS,
    refetchOnWindowFocus: false,
  });
}
