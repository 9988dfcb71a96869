// Rows of the strategies table: client-side strategies of the account with their fill shares.
import Decimal from 'decimal.js';
import type { IdMap, MarketMeta, StoredOrder } from '../../../core/state';

import type { StrategyKind, StrategyRecord, StrategyStatus } from '../../../services/strategies/strategy_port';

export type { StrategyKind, StrategyRecord, StrategyStatus };

/** Records created at or after this time carry the exchange's maker and taker amounts. */
export const MAKER_TAKER_V2_CUTOFF_MS = Date.UTC(2026, 8, 16);

export const STRATEGY_KIND_LABELS: Readonly<Record<StrategyKind, string>> = {
  'chase-limit': 'chase_limit',
  'advanced-twap': 'advanced_twap',
  iceberg: 'iceberg',
};

export const EXECUTION_STYLE_LABELS: Readonly<Record<string, string>> = {
  passive: 'twap_execution_passive',
  neutral: 'twap_execution_neutral',
  aggressive: 'twap_execution_aggressive',
};

export interface Shares {
  maker: number;
  taker: number;
}

/**
 * Maker and taker shares of the filled size. From the cutoff on: the exchange's maker and taker
 * amounts over their sum, maker floored and taker rounded up to 4 decimals; before it: the engine's
 * maker amount over the filled amount floored, taker = 1 - maker rounded up. Null without fills.
 */
export function makerTakerShares(record: Pick<StrategyRecord, 'createdAt' | 'progress'>): Shares | null {
  const p = record.progress;
  if (record.createdAt >= MAKER_TAKER_V2_CUTOFF_MS) {
    const maker = new Decimal(p.makerBaseAmountV2 ?? 0);
    const taker = new Decimal(p.takerBaseAmountV2 ?? 0);
    const sum = maker.plus(taker);
    if (sum.lte(0)) return null;
    return {
      maker: maker.div(sum).toDecimalPlaces(4, Decimal.ROUND_FLOOR).toNumber(),
      taker: taker.div(sum).toDecimalPlaces(4, Decimal.ROUND_CEIL).toNumber(),
    };
  }
  if (!(p.filledBaseAmount > 0)) return null;
  const maker = new Decimal(p.makerBaseAmount).div(p.filledBaseAmount).toDecimalPlaces(4, Decimal.ROUND_FLOOR);
  return { maker: maker.toNumber(), taker: new Decimal(1).minus(maker).toDecimalPlaces(4, Decimal.ROUND_CEIL).toNumber() };
}

/** min(filled / total, 1), or null for a total of 0. */
export function completion(progress: Pick<StrategyRecord['progress'], 'filledBaseAmount' | 'totalBaseAmount'>): number | null {
  if (!progress.totalBaseAmount) return null;
  return Math.min(progress.filledBaseAmount / progress.totalBaseAmount, 1);
}

export const STATUS_TONES: Readonly<Record<StrategyStatus, 'up' | 'accent' | 'down'>> = {
  running: 'up',
  completed: 'accent',
  aborted: 'down',
};

export interface StrategyRow {
  id: string;
  record: StrategyRecord;
  market: MarketMeta | null;
  totalBase: number;
  filledBase: number;
  averageFill: number | null;
  shares: Shares | null;
  completion: number | null;
  /** working orders still among the market's active orders */
  openOrders: StoredOrder[];
}

/** The account's records, newest first. */
export function strategyRows(records: readonly StrategyRecord[], accountIndex: number, markets: IdMap<MarketMeta>, activeOrders: IdMap<readonly StoredOrder[]>): StrategyRow[] {
  return records
    .filter((r) => r.config.accountIndex === accountIndex)
    .sort((a, b) => b.createdAt - a.createdAt)
    .map((record) => {
      const active = activeOrders[record.config.marketId] ?? [];
      const working = record.workingOrders;
      const p = record.progress;
      return {
        id: record.id,
        record,
        market: markets[record.config.marketId] ?? null,
        totalBase: p.totalBaseAmount,
        filledBase: p.filledBaseAmount,
        averageFill: p.filledBaseAmount > 0 ? p.filledQuoteAmount / p.filledBaseAmount : null,
        shares: makerTakerShares(record),
        completion: completion(p),
        openOrders: active.filter((o) => o.order_id in working),
      };
    });
}

/** The abort event's figures. */
export function abortFigures(record: StrategyRecord) {
  const p = record.progress;
  return {
    kind: record.kind,
    marketId: record.config.marketId,
    side: record.config.isAsk ? 'sell' : 'buy',
    filledBase: p.filledBaseAmount,
    avgFillPrice: p.filledBaseAmount > 0 ? p.filledQuoteAmount / p.filledBaseAmount : null,
    filledNotional: p.filledQuoteAmount,
    makerBase: p.makerBaseAmount,
    takerBase: p.filledBaseAmount - p.makerBaseAmount,
    fillRate: record.config.totalSize ? p.filledBaseAmount / record.config.totalSize : 0,
  };
}

export function chunks<T>(items: readonly T[], size: number): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < items.length; i += size) out.push(items.slice(i, i + size));
  return out;
}
