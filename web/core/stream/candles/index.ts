// Candle history, chart resolutions and the candle service.
import { core } from '../../init/init_common_package';
import type { CandleAnswer, CandleSource } from './history';

export * from './history';
export * from './resolution';
export * from './service';

function candlesApi() {
  const api = core.apiClients.candlesticksApi;
  if (!api) throw new Error('Candle history failed');
  return api;
}

/** The exchange's candle operations through the page's REST client set. */
export const restCandleSource: CandleSource = {
  candles: async (q, signal) => (await candlesApi().candles(q, { signal })) as unknown as CandleAnswer,
  markPriceCandles: async (q, signal) => (await candlesApi().markPriceCandles(q, { signal })) as unknown as CandleAnswer,
};
export * from './recovery';
export * from './up_down';
export * from './up_down_events';
