// Signed number texts: "+" for positive, "-" for negative, nothing for zero, and their colour class.

const sign = (n: number) => (n > 0 ? '+' : n < 0 ? '-' : '');

export function signedToneClass(n: number): string {
  return n > 0 ? 'text-up' : n < 0 ? 'text-down' : 'text-ink';
}

const dollars = new Intl.NumberFormat('en-US', { maximumFractionDigits: 0 });
const compact = new Intl.NumberFormat('en-US', { notation: 'compact', maximumFractionDigits: 2 });
const percentFormats = new Map<number, Intl.NumberFormat>();

const isZero = (n: number) => n === 0 || Object.is(n, -0);

/** "+$1,235", "-$12", "$0" (rounded, no decimals). */
export function formatSignedDollars(n: number): string {
  const rounded = Math.round(Math.abs(n));
  return `${rounded === 0 ? '' : sign(n)}$${dollars.format(rounded)}`;
}

/** "+1.2K", "-3.4M", "0". */
export function formatSignedCompact(n: number): string {
  const text = compact.format(Math.abs(n));
  return `${text === '0' || isZero(n) ? '' : sign(n)}${text}`;
}

/** "+1.23%", "-0.5%", "0%" with at most `maximumFractionDigits` (2) fraction digits. */
export function formatSignedPercent(n: number, maximumFractionDigits = 2): string {
  let format = percentFormats.get(maximumFractionDigits);
  if (!format) {
    format = new Intl.NumberFormat('en-US', { maximumFractionDigits, minimumFractionDigits: 0 });
    percentFormats.set(maximumFractionDigits, format);
  }
  const text = format.format(Math.abs(n));
  return `${/^0(\.0*)?$/.test(text) ? '' : sign(n)}${text}%`;
}
