// Extending an order's expiry from the open-orders table: which orders offer it, what the button
// shows, and what the user is told after the cancel and the new order.
import { isTxTimeoutError } from '../../../core/errors/errors';
import { TxStatus, type BatchResult, type RecreateOutcome } from '../../../core/signing/pipeline';
import type { StoredOrder } from '../../../core/state';
import { OrderTriggerStatus } from '../../../core/rest/enumerations';
import { orderStatusText } from '../model/order_history';
import type { ActionMessage } from './messages';

export const EXTEND_DAYS = 28;
export const EXTEND_MS = EXTEND_DAYS * 86_400_000;
/** the button turns to the warning colour this close to expiry */
export const EXPIRY_WARNING_MS = 259_200_000;

const EXTENDABLE_TYPES: ReadonlySet<string> = new Set(['limit', 'stop-loss', 'stop-loss-limit', 'take-profit', 'take-profit-limit']);
const TRIGGER_TYPES: ReadonlySet<string> = new Set(['stop-loss', 'stop-loss-limit', 'take-profit', 'take-profit-limit']);
const TIMES_IN_FORCE: ReadonlySet<string> = new Set(['immediate-or-cancel', 'good-till-time', 'post-only']);

const isSet = (id: string | number | null | undefined) => id !== undefined && id !== null && id !== '' && String(id) !== '0';

export type ExtendButton =
  | { kind: 'none' }
  | { kind: 'disabled'; tooltip: 'linked_orders_cannot_be_extended' | 'order_managed_by_strategy' }
  | { kind: 'upgrade' }
  | { kind: 'enabled'; warn: boolean };

export interface ExtendInputs {
  order: Pick<
    StoredOrder,
    'order_id' | 'type' | 'status' | 'order_expiry' | 'time_in_force' | 'trigger_status' | 'initial_base_amount' | 'parent_order_id' | 'to_cancel_order_id_0' | 'market_kind'
  > & { parent_order_index?: number | string };
  /** the order has attached TP/SL children */
  hasChildren: boolean;
  managedByStrategy: boolean;
  /** plus or premium session */
  mayExtend: boolean;
  now: number;
}

/** Unsupported orders get no button; linked and strategy-held ones a disabled one; standard sessions the upgrade. */
export function extendButton(i: ExtendInputs): ExtendButton {
  const o = i.order;
  if (o.market_kind === 'bo' || !o.order_expiry || !EXTENDABLE_TYPES.has(o.type) || !TIMES_IN_FORCE.has(o.time_in_force)) return { kind: 'none' };
  if (o.status !== 'open' && o.status !== 'pending') return { kind: 'none' };
  if (TRIGGER_TYPES.has(o.type) && !(o.trigger_status === OrderTriggerStatus.MarkPrice && o.initial_base_amount === 0)) return { kind: 'none' };
  if (isSet(o.parent_order_id) || isSet(o.parent_order_index) || isSet(o.to_cancel_order_id_0) || i.hasChildren) return { kind: 'disabled', tooltip: 'linked_orders_cannot_be_extended' };
  if (i.managedByStrategy) return { kind: 'disabled', tooltip: 'order_managed_by_strategy' };
  if (!i.mayExtend) return { kind: 'upgrade' };
  return { kind: 'enabled', warn: o.order_expiry - i.now <= EXPIRY_WARNING_MS };
}

/** What the created order turned into, once the store knows it. */
export type CreatedOrderState = { live: true } | { live: false; order: Pick<StoredOrder, 'status' | 'time_in_force' | 'is_ask'> } | null;

export type ExtendReport = { message: ActionMessage; capture?: undefined } | { capture: Error; message?: undefined };

const text = (e: Error) => e.message;

/**
 * The six messages of an extension. A create that went through but whose order is no longer live
 * (filled, or cancelled as a post-only that now crosses) is a failed placement, not a success.
 */
export function extendReport(outcome: RecreateOutcome, created: CreatedOrderState): ExtendReport {
  const { cancel, create } = outcome;
  if (isTxTimeoutError(cancel)) return { capture: cancel };
  if (cancel instanceof Error) return { message: { tone: 'error', key: 'order_extend_failed', detail: text(cancel) } };
  if (create === null) return { message: { tone: 'warning', key: 'order_already_filled_or_cancelled' } };
  if (isTxTimeoutError(create) || isPendingTx(create)) return { capture: isTxTimeoutError(create) ? create : new Error('Tx Timeout') };
  if (create instanceof Error) return { message: { tone: 'error', key: 'order_extend_cancelled_not_placed', detail: text(create) } };
  if (created && !created.live) {
    const status = orderStatusText(created.order);
    return { message: { tone: 'error', key: 'order_extend_cancelled_not_placed', detail: status.explanation ?? status.title } };
  }
  return { message: { tone: 'success', key: 'order_extended' } };
}

function isPendingTx(result: BatchResult): boolean {
  return !(result instanceof Error) && result.status === TxStatus.Pending;
}

// ---- a strategy's left-over orders ---------------------------------------------------------------

/** Chunks of 40 (standard sessions) or 50 orders, each sent as one batch. */
export function strategyCancelChunks<T>(orders: readonly T[], isStandardTier: boolean): T[][] {
  const size = isStandardTier ? 40 : 50;
  const chunks: T[][] = [];
  for (let i = 0; i < orders.length; i += size) chunks.push(orders.slice(i, i + size));
  return chunks;
}

/** "order_cancelled"; "order_already_filled_or_cancelled" when every cancel found its order gone; else the first other error's text. */
export function strategyCancelMessage(results: readonly BatchResult[], isGone: (e: unknown) => boolean): ActionMessage {
  const errors = results.filter((r): r is Error => r instanceof Error);
  if (errors.length === 0) return { tone: 'success', key: 'order_cancelled' };
  if (errors.length === results.length && errors.every(isGone)) return { tone: 'warning', key: 'order_already_filled_or_cancelled' };
  const other = errors.find((e) => !isGone(e));
  if (!other) return { tone: 'success', key: 'order_cancelled' };
  return { tone: 'error', key: '', detail: other.message };
}
