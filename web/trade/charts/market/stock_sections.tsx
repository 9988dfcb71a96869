// The chart area's stock sections and the funding view's roll, over the exchange's records: a
// market's financials (shared by the Financials and Dividends sections) and a symbol's roll.
import { useQuery } from '@tanstack/react-query';
import { useCallback, useState, type ReactNode } from 'react';
import { core } from '../../../core/init/init_common_package';
import type { ChartPalette } from '../../../ui/tokens/palettes';
import { fundingPoints, type FundingRecord } from '../model/funding';
import { estimatedPoints, rollingInfoQuery, rollView, type RollingInfo } from '../model/rolling';
import { stockFinancialsQuery } from '../stock_financials_query';
import { DividendsPanel } from './DividendsPanel';
import { FinancialsPanel } from './FinancialsPanel';
import { RollSection } from './RollSection';

async function fetchRollingInfo(symbol: string): Promise<RollingInfo> {
  const api = core.apiClients.infoApi;
  if (!api) throw new Error('Rolling information unavailable');
  const { code: _code, message: _message, ...info } = await api.rollingInfo({ symbol });
  return info;
}

export function StockSections({ section, marketId, palette }: { section: 'financials' | 'dividends'; marketId: number; palette: ChartPalette }) {
  const query = useQuery(stockFinancialsQuery(marketId));
  const financials = query.isError ? undefined : query.data;
  return section === 'financials' ? <FinancialsPanel financials={financials} loading={query.isPending} palette={palette} /> : <DividendsPanel financials={financials} loading={query.isPending} />;
}
StockSections.displayName = 'StockSections';

/**
 * The roll of a perpetual market's index while the funding view shows it: its section (nothing
 * when the market does not roll or the request failed) and the estimated rates for the chart.
 */
export function useRollingInfo(
  market: { market_id: number; symbol: string; display_price_decimals?: number } | null,
  history: readonly FundingRecord[] | null,
  now: () => number = Date.now,
): { section: ReactNode; estimated: [number, number][] } {
  const [showEstimates, setShowEstimates] = useState(true);
  const query = useQuery({ ...rollingInfoQuery(market?.symbol ?? '', fetchRollingInfo), enabled: market !== null });
  const info = market && !query.isError ? query.data : undefined;
  const stableNow = useCallback(() => now(), [now]);
  if (!market || !info) return { section: null, estimated: [] };
  const inProgress = rollView(info, now(), market.display_price_decimals ?? 2).inProgress;
  const actual = fundingPoints(history ?? []);
  const last = actual.length > 0 ? actual[actual.length - 1]![0] : null;
  return {
    section: (
      <RollSection
        info={info}
        marketId={market.market_id}
        marketSymbol={market.symbol}
        priceDecimals={market.display_price_decimals ?? 2}
        now={stableNow}
        showEstimates={showEstimates}
        onShowEstimates={setShowEstimates}
      />
    ),
    estimated: inProgress && showEstimates ? estimatedPoints(info, last) : [],
  };
}
