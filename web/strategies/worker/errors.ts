// The failures of strategy order operations, and which of them end a strategy.
export class OrderPriceGuardError extends Error {
  override name = 'OrderPriceGuardError';
}
export class UnconfirmedOrderError extends Error {
  override name = 'UnconfirmedOrderError';
}
export class UnpersistedOrderError extends Error {
  override name = 'UnpersistedOrderError';
  constructor() {
    super('Failed to save the order before sending it');
  }
}
export class OrderNotFoundError extends Error {
  override name = 'OrderNotFoundError';
}
export class SignerRejectedError extends Error {
  override name = 'SignerRejectedError';
}

/** Exchange codes that end a strategy. */
export const FATAL_TX_CODES: ReadonlySet<number> = new Set([21732, 21738, 21739]);

const codeOf = (error: unknown): number | null => {
  const code = (error as { code?: unknown } | null)?.code;
  return typeof code === 'number' ? code : null;
};

/** Whether a failure of an order operation aborts the strategy. */
export function isFatalError(error: unknown): boolean {
  if (error instanceof OrderPriceGuardError || error instanceof UnconfirmedOrderError || error instanceof UnpersistedOrderError) return true;
  const named = (error as { name?: unknown } | null)?.name;
  if (named === 'OrderPriceGuardError' || named === 'UnconfirmedOrderError' || named === 'UnpersistedOrderError') return true;
  const code = codeOf(error);
  return code !== null && FATAL_TX_CODES.has(code) && (named === 'TxError' || error instanceof Error);
}

/** Whether the exchange answered with a code (a rejection, not a lost answer). */
export const hasExchangeCode = (error: unknown): boolean => codeOf(error) !== null;

/** The text of a failure. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message || 'Something went wrong';
  if (typeof error === 'string') return error;
  if (error && typeof error === 'object') {
    const o = error as { message?: unknown; code?: unknown; error?: unknown };
    if (typeof o.message === 'string' && o.message !== '') return typeof o.code === 'number' ? `${o.message} (${o.code})` : o.message;
    if (typeof o.error === 'string' && o.error !== '') return o.error;
  }
  return 'Something went wrong';
}
