// The exchange's record of a tokenised stock (profile, earnings, dividends, statements), cached for
// 30 minutes under one query key for every chart view that reads it.
import { core } from '../../core/init/init_common_package';
import type { StockFinancialsResult } from '../../core/rest/generated/records.gen';

export const STOCK_FINANCIALS_STALE_MS = 1_800_000;

export type StockFinancialRecord = StockFinancialsResult['stock_financial'];

export const stockFinancialsQuery = (marketId: number) => ({
  queryKey: ['stockFinancials', marketId] as const,
  staleTime: STOCK_FINANCIALS_STALE_MS,
  retry: false as const,
  queryFn: async (): Promise<StockFinancialRecord> => {
    const api = core.apiClients.stockFinancialsApi;
    if (!api) throw new Error('Stock financials unavailable');
    return (await api.stockFinancials({ market_id: marketId })).stock_financial;
  },
});
