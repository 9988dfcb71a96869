/** Fixed-point helpers: prices and sizes are kept as integers of their smallest unit. */
export function fmt(units: number | bigint, decimals: number): string {
  let v = BigInt(units);
  const neg = v < 0n;
  if (neg) v = -v;
  const s = v.toString().padStart(decimals + 1, '0');
  const whole = decimals === 0 ? s : s.slice(0, s.length - decimals);
  const frac = decimals === 0 ? '' : '.' + s.slice(s.length - decimals);
  return (neg ? '-' : '') + whole + frac;
}

/** A float as decimal text with a fixed number of digits. */
export function fixed(v: number, decimals: number): string {
  return (Math.round(v * 10 ** decimals) / 10 ** decimals).toFixed(decimals);
}
