/**
 * JSON reader that keeps integers exact: every integer literal becomes a bigint, other numbers stay
 * numbers. Transaction info carries 64-bit amounts that a plain JSON.parse would round.
 */
export type JsonValue = null | boolean | number | bigint | string | JsonValue[] | { [key: string]: JsonValue };

export class JsonSyntaxError extends Error {}

const NUMBER = /-?(0|[1-9]\d*)(\.\d+)?([eE][+-]?\d+)?/y;

// The reader's place: one text is read at a time, start to end, without reentering.
let text = '';
let i = 0;

export function parseJsonBig(source: string): JsonValue {
  text = source;
  i = 0;
  try {
    const v = value(0);
    ws();
    if (i !== text.length) fail('trailing characters');
    return v;
  } finally {
    text = '';
  }
}

function ws(): void {
  while (i < text.length && (text[i] === ' ' || text[i] === '\n' || text[i] === '\r' || text[i] === '\t')) i++;
}

function fail(what: string): never {
  throw new JsonSyntaxError(`${what} at position ${i}`);
}

function value(depth: number): JsonValue {
  if (depth > 64) fail('nesting too deep');
  ws();
  const c = text[i];
  if (c === '{') {
    i++;
    const out: { [key: string]: JsonValue } = {};
    ws();
    if (text[i] === '}') {
      i++;
      return out;
    }
    for (;;) {
      ws();
      if (text[i] !== '"') fail('expected a member name');
      const key = str();
      ws();
      if (text[i] !== ':') fail('expected ":"');
      i++;
      if (Object.hasOwn(out, key)) fail(`duplicate member ${JSON.stringify(key.slice(0, 40))}`);
      // an own member even for "__proto__", as JSON.parse makes it (an assignment would set the prototype)
      if (key === '__proto__') Object.defineProperty(out, key, { value: value(depth + 1), enumerable: true, writable: true, configurable: true });
      else out[key] = value(depth + 1);
      ws();
      if (text[i] === ',') {
        i++;
        continue;
      }
      if (text[i] === '}') {
        i++;
        return out;
      }
      fail('expected "," or "}"');
    }
  }
  if (c === '[') {
    i++;
    const out: JsonValue[] = [];
    ws();
    if (text[i] === ']') {
      i++;
      return out;
    }
    for (;;) {
      out.push(value(depth + 1));
      ws();
      if (text[i] === ',') {
        i++;
        continue;
      }
      if (text[i] === ']') {
        i++;
        return out;
      }
      fail('expected "," or "]"');
    }
  }
  if (c === '"') return str();
  if (text.startsWith('true', i)) {
    i += 4;
    return true;
  }
  if (text.startsWith('false', i)) {
    i += 5;
    return false;
  }
  if (text.startsWith('null', i)) {
    i += 4;
    return null;
  }
  NUMBER.lastIndex = i;
  const m = NUMBER.exec(text);
  if (!m) return fail('unexpected character');
  if (m[0].length > 400) return fail('number too long');
  i += m[0].length;
  if (m[2] === undefined && m[3] === undefined) return BigInt(m[0]);
  return Number(m[0]);
}

function str(): string {
  const start = i;
  i++;
  let escaped = false;
  // a string without escapes or control characters is its own text
  let plain = true;
  while (i < text.length) {
    const ch = text.charCodeAt(i);
    if (escaped) {
      escaped = false;
    } else if (ch === 0x5c) {
      escaped = true;
      plain = false;
    } else if (ch === 0x22) {
      break;
    } else if (ch < 0x20) {
      plain = false;
    }
    i++;
  }
  if (i >= text.length) fail('unterminated string');
  i++;
  if (plain) return text.slice(start + 1, i - 1);
  try {
    return JSON.parse(text.slice(start, i)) as string;
  } catch {
    return fail('bad string');
  }
}
