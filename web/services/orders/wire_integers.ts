// A size's wire integer, which the order form and the strategies' configurations both send.
import Decimal from 'decimal.js';

/** Below this share of a unit a size's remainder is binary noise of a computed value, not a fraction the user asked for. */
const SIZE_NOISE = new Decimal('1e-6');

/**
 * A size's wire integer: whole units of 10^-d, never rounded up. A tenth-of-a-unit addend would turn
 * 0.9 of a unit into one unit (an order larger than asked, past the minimum check); only binary
 * noise of a computed value (below a millionth of a unit) is absorbed.
 */
export function sizeWireInteger(value: number | string | null | undefined, decimals: number): number {
  if (value === null || value === undefined || value === '') return 0;
  let x: Decimal;
  try {
    x = new Decimal(value);
  } catch {
    return 0;
  }
  if (!x.isFinite()) return 0;
  return x.times(new Decimal(10).pow(decimals)).plus(SIZE_NOISE).floor().toNumber();
}
