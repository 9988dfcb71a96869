// JSON read with every integer kept as its decimal text, so that none past 2^53 loses digits (the
// exchange's order indexes do). Fractions and exponents stay numbers; a malformed text throws as
// JSON.parse does.

// a string literal (skipped whole, escapes included), or a number literal
const TOKEN = /"(?:[^"\\]|\\.)*"|-?\d[\d.eE+-]*/g;
const INTEGER = /^-?(?:0|[1-9]\d*)$/;

export function parseJsonIntegersAsText(text: string): unknown {
  return JSON.parse(text.replace(TOKEN, (token) => (INTEGER.test(token) ? `"${token}"` : token)));
}
