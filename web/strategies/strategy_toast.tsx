// One toast per strategy (its id is the strategy's): kind, market and side, status, size and price,
// and per kind its schedule or chase settings.
import { toast as host } from 'sonner';
import { useAppState } from '../core/state/app_state';
import { formatDisplayPrice, formatDisplaySize } from '../core/state/calc/format';
import type { DisplayDecimals } from '../core/state/calc/amounts';
import { ToastCard, ToastHeader, ToastRow, toastWarning, toastSuccess, type ToastCardVariant } from '../ui/components/toasts';
import { t } from '../content';
import type { StrategyToastSink, StrategyToastState } from './manager';
import type { StrategyRecord } from './records';

const KIND_KEYS: Readonly<Record<string, string>> = { 'advanced-twap': 'advanced_twap', 'chase-limit': 'chase_limit', iceberg: 'iceberg' };

const STATUS: Readonly<Record<StrategyToastState, { key: string; variant: ToastCardVariant }>> = {
  aborted: { key: 'aborted', variant: 'error' },
  completed: { key: 'completed', variant: 'success' },
  running: { key: 'running', variant: 'default' },
  aborting: { key: 'aborting', variant: 'default' },
  pending: { key: 'pending', variant: 'default' },
};

export interface ToastMarket extends DisplayDecimals {
  symbol: string;
  market_type?: string;
}

export interface StrategyToastView {
  title: string;
  variant: ToastCardVariant;
  symbol: string;
  side: string;
  rows: { label: string; value: string }[];
}

/** "1h 2m 3s" from milliseconds (leading zero parts left out). */
export function formatDuration(ms: number): string {
  const total = Math.max(0, Math.round(ms / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  const parts: string[] = [];
  if (h) parts.push(`${h}h`);
  if (m || (h && s)) parts.push(`${m}m`);
  if (s || parts.length === 0) parts.push(`${s}s`);
  return parts.join(' ');
}

const num = (v: unknown): number => (typeof v === 'number' ? v : Number(v ?? 0));

export function strategyToastView(record: StrategyRecord, state: StrategyToastState, market: ToastMarket | null): StrategyToastView {
  const c = record.config;
  const p = record.progress;
  const finished = state === 'completed' || state === 'aborted';
  const status = STATUS[state];
  const isSpot = market?.market_type === 'spot';
  const side = c.isAsk ? (isSpot ? 'SELL' : 'SHORT') : isSpot ? 'BUY' : 'LONG';
  const rows: { label: string; value: string }[] = [
    { label: t('status'), value: t(status.key) },
    { label: t('size'), value: formatDisplaySize(finished ? p.filledBaseAmount : c.totalSize, market) },
  ];
  let price: number | null = null;
  if (finished) price = p.filledBaseAmount > 0 ? p.filledQuoteAmount / p.filledBaseAmount : null;
  else if (record.kind === 'iceberg' && c.limitPrice != null) price = num(c.limitPrice);
  if (price !== null) rows.push({ label: t('price'), value: formatDisplayPrice(price, market) });
  if (record.kind === 'advanced-twap') {
    const interval = num(c.baseIntervalMs);
    rows.push({ label: t('summary_runtime'), value: formatDuration(interval * Math.max(0, num(c.sliceCount) - 1)) });
    rows.push({ label: t('summary_frequency'), value: `${interval / 1000}s` });
  } else if (record.kind === 'chase-limit') {
    // the chase rests at the best price moved away by the distance
    const distance = num(c.maxDistancePercent);
    const key = distance === 0 ? (c.isAsk ? 'ask1' : 'bid1') : c.isAsk ? 'distance_from_ask1' : 'distance_from_bid1';
    rows.push({ label: t('chase_price'), value: t(key) });
    if (distance !== 0) rows.push({ label: t('max_distance'), value: `${distance}%` });
    if (c.maxIndexPriceDistancePercent != null) rows.push({ label: t('max_index_price_distance'), value: `${num(c.maxIndexPriceDistancePercent)}%` });
  }
  return {
    title: `${t(KIND_KEYS[record.kind] ?? 'order')} ${t('order')}`,
    variant: status.variant,
    symbol: market?.symbol ?? '',
    side,
    rows,
  };
}

function StrategyToast({ id, view }: { id: string; view: StrategyToastView }) {
  return (
    <ToastCard variant={view.variant} id={id}>
      <ToastHeader title={view.title} onClose={() => host.dismiss(id)} />
      <ToastRow label={t('market')} value={`${view.symbol} ${view.side}`} />
      {view.rows.map((row) => (
        <ToastRow key={row.label} label={row.label} value={row.value} />
      ))}
    </ToastCard>
  );
}
StrategyToast.displayName = 'StrategyToast';

const marketOf = (marketId: number): ToastMarket | null => {
  const s = useAppState.getState();
  return s.perpsOrderBookMetas[marketId] ?? s.spotOrderBookMetas[marketId] ?? null;
};

export const pageStrategyToasts: StrategyToastSink = {
  strategy(record, state, { duration }) {
    const view = strategyToastView(record, state, marketOf(record.config.marketId));
    host.custom(() => <StrategyToast id={record.id} view={view} />, { id: record.id, duration });
  },
  dismiss(id) {
    host.dismiss(id);
  },
  refreshPage() {
    toastWarning({ title: t('refresh_page_before_using_strategies'), id: 'refresh_page_before_using_strategies' });
  },
  resumed() {
    toastSuccess({ title: t('strategies_resumed_toast'), id: 'strategies_resumed_toast' });
  },
  aborted() {
    toastWarning({ title: t('strategies_aborted'), id: 'strategies_aborted' });
  },
};
