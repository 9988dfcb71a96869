// The share cards the account tables open: an open position, a closed trade and a spot balance.
// Each gives the market card of its row, or null where the row has nothing to share.
import { formatDisplaySize, formatPercent, isSpotMarket, USDC_ASSET_ID, type AssetBalanceRow } from '../../../core/state';
import type { MarketCard } from '../../../services/share/cards';
import type { PositionRow } from './positions';
import type { TradeRow } from './trade_history';

const finite = (x: number | null | undefined): x is number => typeof x === 'number' && Number.isFinite(x);

/** An open position: PnL and ROE at the mark (the mid price on real-world-asset markets). */
export function positionCard(row: PositionRow): MarketCard {
  return {
    marketId: row.market.market_id,
    isShort: !row.isLong,
    initialMarginFraction: row.position.initial_margin_fraction,
    gainLossPercentage: formatPercent(row.unrealizedPnlPercentage),
    pnl: row.unrealizedPnl,
    entryPrice: row.position.avg_entry_price,
    markPrice: row.markPrice,
    midPrice: row.midPrice,
    priceType: row.isRwaMarket ? 'mid' : 'mark',
    size: row.sizeCoin,
  };
}

/**
 * A closed trade (or a row of fills aggregated by order): the side that was held, its entry, the
 * price it closed at and the closed size. Only rows whose PnL and ratio are finite numbers.
 */
export function closedTradeCard(row: Pick<TradeRow, 'market' | 'closedPnl' | 'closedPosition'>): MarketCard | null {
  const pnl = row.closedPnl;
  const closed = row.closedPosition;
  if (pnl === null || pnl === 'spot_cutoff' || closed === null) return null;
  if (!finite(pnl.pnl) || !finite(pnl.ratio) || !finite(closed.entryPrice) || !finite(closed.closePrice)) return null;
  const spot = isSpotMarket(row.market);
  return {
    marketId: row.market.market_id,
    isShort: !closed.wasLong,
    gainLossPercentage: formatPercent(pnl.ratio),
    pnl: pnl.pnl,
    entryPrice: closed.entryPrice,
    markPrice: closed.closePrice,
    size: formatDisplaySize(closed.size, row.market),
    ...(spot ? { isSpot: true } : closed.imf ? { initialMarginFraction: closed.imf } : {}),
  };
}

/** A spot balance with a PnL: a long at its average entry, priced at the index price. */
export function spotBalanceCard(row: AssetBalanceRow): MarketCard | null {
  if (row.asset.asset_id === USDC_ASSET_ID || row.market === null || !finite(row.pnl)) return null;
  return {
    marketId: row.market.market_id,
    isShort: false,
    isSpot: true,
    gainLossPercentage: formatPercent(finite(row.gainLossRatio) ? row.gainLossRatio : 0),
    pnl: row.pnl,
    entryPrice: row.avgEntryPrice ?? '',
    markPrice: row.indexPrice ?? '',
    size: formatDisplaySize(row.totalBalance, row.asset),
  };
}
