// The order id in a create transaction's `event_info`. Order indexes run past 2^53, so the text is
// read with large integers kept as decimal text; a grouped create lists its orders' indexes joined
// by ",", the main order first.
import { parseJsonIntegersAsText } from '../../../core/text/json_integers';

function idText(value: unknown): string | null {
  if (typeof value === 'number') return Number.isSafeInteger(value) && value >= 0 ? String(value) : null;
  if (typeof value !== 'string') return null;
  const first = value.split(',')[0].trim();
  return /^\d+$/.test(first) ? first : null;
}

/**
 * The id of the (first) order a create placed: the `i` field of the `to` member when present, else
 * of the record itself, first entry of its ","-list. Null when the text carries none.
 */
export function orderIdFromEventInfo(eventInfo: string | null | undefined): string | null {
  if (typeof eventInfo !== 'string' || eventInfo === '') return null;
  let parsed: unknown;
  try {
    parsed = parseJsonIntegersAsText(eventInfo);
  } catch {
    return null;
  }
  if (typeof parsed !== 'object' || parsed === null) return null;
  const record = parsed as { to?: unknown; i?: unknown };
  const holder = typeof record.to === 'object' && record.to !== null ? (record.to as { i?: unknown }) : record;
  return idText(holder.i);
}
