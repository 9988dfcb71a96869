// Live notices: the notification channel's handler (announcements, liquidation and deleverage
// toasts), the margin-call switch, the stop-loss warning's timing and refunded withdrawals.
import type { StreamNotice } from './records';

export const NOTICE_BURST_SHOWN = 3;
export const MARGIN_CALL_ON_ABOVE = 85;
export const MARGIN_CALL_OFF_BELOW = 80;
export const SL_WARNING_QUIET_MS = 600_000;
export const REFUND_WINDOW_MS = 86_400_000;

export type LiquidationNoticeKind = 'liquidation' | 'auto_deleverage' | 'full_liquidation' | 'deleverage';

export interface NoticeText {
  kind: LiquidationNoticeKind;
  title: string;
  description: string;
  style: 'warning' | 'error';
}

const TEXTS: Record<LiquidationNoticeKind, Omit<NoticeText, 'kind'>> = {
  liquidation: { title: 'Liquidation', description: 'Your Position Has Been Partially Liquidated', style: 'warning' },
  auto_deleverage: { title: 'Auto-Deleverage', description: 'Your Position Has Been Deleveraged', style: 'error' },
  full_liquidation: { title: 'Full Liquidation', description: 'You have been fully liquidated.', style: 'error' },
  deleverage: { title: 'Deleverage', description: 'Your Position Has Been Deleveraged', style: 'error' },
};

const numOrUndefined = (v: unknown): number | undefined => {
  if (typeof v === 'number' && Number.isFinite(v)) return v;
  if (typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v))) return Number(v);
  return undefined;
};

/** Which liquidation-family notice this is, from the account's side of the trade. */
export function liquidationNoticeKind(notice: StreamNotice, liquidityPoolIndex: number): LiquidationNoticeKind {
  if (notice.kind === 'liquidation') return 'liquidation';
  const c = notice.content ?? {};
  const ask = numOrUndefined(c.ask_account_id);
  const bid = numOrUndefined(c.bid_account_id);
  const counterparty = notice.account_index === ask ? bid : ask;
  const makerAsk = typeof c.is_maker_ask === 'boolean' ? c.is_maker_ask : undefined;
  const maker = makerAsk === undefined ? undefined : makerAsk ? ask : bid;
  const adl = makerAsk !== undefined && maker !== undefined ? maker === notice.account_index : counterparty !== undefined && counterparty !== liquidityPoolIndex;
  if (adl) return 'auto_deleverage';
  if (counterparty !== undefined) return 'full_liquidation';
  return 'deleverage';
}

export function noticeText(notice: StreamNotice, liquidityPoolIndex: number): NoticeText {
  const kind = liquidationNoticeKind(notice, liquidityPoolIndex);
  return { kind, ...TEXTS[kind] };
}

/** Toast id of a liquidation-family notice: "liq:" or "del:" before the notice id, unless already there. */
export function noticeToastId(notice: StreamNotice): string {
  const id = String(notice.id);
  if (id.startsWith('liq:') || id.startsWith('del:')) return id;
  return (notice.kind === 'liquidation' ? 'liq:' : 'del:') + id;
}

export const isLiquidationToastId = (id: string | number) => typeof id === 'string' && (id.startsWith('liq:') || id.startsWith('del:'));

export interface NoticeRows {
  market: string;
  size: string;
  price: number | null;
  value: number | null;
  /** ms */
  time: number | null;
}

export function noticeRows(notice: StreamNotice, symbolOf: (marketIndex: number) => string | undefined): NoticeRows {
  const c = notice.content ?? {};
  const market = numOrUndefined(c.market_index);
  const symbol = (market !== undefined ? symbolOf(market) : undefined) ?? '';
  const size = numOrUndefined(c.size);
  const usdc = numOrUndefined(c.usdc_amount);
  const ts = numOrUndefined(c.timestamp);
  return {
    market: symbol,
    size: size === undefined ? '' : `${c.size as string | number} ${symbol}`.trim(),
    price: size !== undefined && size > 0 && usdc !== undefined ? usdc / size : null,
    value: usdc ?? null,
    time: ts === undefined ? null : ts < 100_000_000_000 ? ts * 1000 : ts,
  };
}

export interface NotificationHandlerDeps {
  liquidityPoolIndex: () => number;
  /** adds to the announcement queue (already free of duplicates) */
  announce: (notice: StreamNotice) => void;
  show: (toastId: string, notice: StreamNotice, text: NoticeText, onDismiss: () => void) => void;
  /** ids of the toasts shown now */
  shownToastIds: () => Array<string | number>;
  dismissToast: (id: string | number) => void;
  ack: (accountIndex: number) => Promise<unknown>;
  capture?: (error: unknown) => void;
  /** runs at the end of the current task */
  defer?: (run: () => void) => void;
}

/** The notification channel's handler. */
export function createNotificationHandler(deps: NotificationHandlerDeps): (notice: StreamNotice) => void {
  const announced = new Set<string>();
  let burst: StreamNotice[] = [];
  const defer = deps.defer ?? ((run) => setTimeout(run, 0));

  function dismissed(notice: StreamNotice, ownId: string): void {
    deps.ack(notice.account_index).catch((e: unknown) => deps.capture?.(e));
    for (const id of deps.shownToastIds()) if (id !== ownId && isLiquidationToastId(id)) deps.dismissToast(id);
  }

  function flush(): void {
    const shown = burst.slice(-NOTICE_BURST_SHOWN);
    burst = [];
    for (const n of shown) {
      const id = noticeToastId(n);
      deps.show(id, n, noticeText(n, deps.liquidityPoolIndex()), () => dismissed(n, id));
    }
  }

  return (notice) => {
    if (notice.kind === 'announcement') {
      const id = String(notice.id);
      if (announced.has(id)) return;
      announced.add(id);
      deps.announce(notice);
      return;
    }
    if (notice.kind !== 'liquidation' && notice.kind !== 'deleverage') return;
    if (burst.length === 0) defer(flush);
    burst.push(notice);
  };
}

/** The margin-call warning: on above 85 %, off below 80 %, unchanged in between. */
export function nextMarginCall(on: boolean, usagePercent: number | null | undefined): boolean {
  // an underwater account reads as infinite usage: that turns the warning on
  if (usagePercent === null || usagePercent === undefined || Number.isNaN(usagePercent)) return on;
  if (usagePercent > MARGIN_CALL_ON_ABOVE) return true;
  if (usagePercent < MARGIN_CALL_OFF_BELOW) return false;
  return on;
}

/** The stop-loss warning: shown now, or after how many ms the dismissal expires. */
export function stopLossWarningPlan(dismissedAt: number, now: number): { show: true } | { show: false; waitMs: number } {
  const age = now - dismissedAt;
  if (dismissedAt > 0 && age < SL_WARNING_QUIET_MS) return { show: false, waitMs: SL_WARNING_QUIET_MS - age };
  return { show: true };
}

export interface WithdrawalRecord {
  id: string | number;
  amount: string | number;
  /** ms or s */
  timestamp: number;
  status: string;
}

/** Refunded withdrawals of the last day not yet shown. */
export function refundsToShow(withdrawals: readonly WithdrawalRecord[], closed: readonly string[], now: number): WithdrawalRecord[] {
  const seen = new Set(closed.map(String));
  return withdrawals.filter((w) => {
    const t = w.timestamp < 100_000_000_000 ? w.timestamp * 1000 : w.timestamp;
    return String(w.status).toLowerCase() === 'refunded' && now - t <= REFUND_WINDOW_MS && !seen.has(String(w.id));
  });
}

/**
 * Test id of an order toast: the page's own submission toast and the background fill toast carry
 * the same one for the same market, side and size, so a fill already shown is not shown twice.
 */
export const orderToastTestId = (marketIndex: number, isAsk: boolean, size: number) => `order-toast-${marketIndex}-${isAsk ? 'ask' : 'bid'}-${size}`;

export interface FinishedOrder {
  order_id: string;
  market_index: number;
  status: string;
  /** seconds */
  updated_at: number;
  initial_base_amount: number;
  filled_base_amount: number;
  is_ask: boolean;
  type: string;
  price: number;
}

export interface FinishedOrderNotice {
  order: FinishedOrder;
  /** the fill sound plays */
  sound: boolean;
  /** a fill toast is shown */
  toast: boolean;
  /** size shown: the filled amount for fills, else the initial size */
  size: number;
}

/**
 * Orders that finished after `seenUpTo` (seconds): what to play and show for each, and the new
 * seen time (the latest `updated_at`).
 */
export function finishedOrdersSince(
  orders: Iterable<FinishedOrder>,
  seenUpTo: number,
  isKnownMarket: (marketIndex: number) => boolean,
  prefs: { orderFilledSound: boolean; backgroundFillNotification: boolean },
): { notices: FinishedOrderNotice[]; seenUpTo: number } {
  const notices: FinishedOrderNotice[] = [];
  let latest = seenUpTo;
  for (const o of orders) {
    if (!o.order_id || !(o.updated_at > seenUpTo) || !isKnownMarket(o.market_index)) continue;
    if (o.updated_at > latest) latest = o.updated_at;
    const filled = o.status === 'filled';
    const expired = o.status === 'canceled-expired';
    const sound = filled && prefs.orderFilledSound;
    const toast = (filled || expired) && prefs.backgroundFillNotification;
    if (sound || toast) notices.push({ order: o, sound, toast, size: filled ? o.filled_base_amount : o.initial_base_amount });
  }
  return { notices, seenUpTo: latest };
}
