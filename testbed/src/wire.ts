import { Packr, Unpackr } from 'msgpackr';

/**
 * Encoding of exchange messages.
 *
 * Records may hold bigint values for ids beyond 2^53. JSON writes them as plain digits (a JavaScript
 * reader loses precision, which is what the text twins of such ids are for); MessagePack writes every
 * integer outside the 32-bit range as a real int64/uint64, maps as plain maps, never msgpackr records.
 */

const BIG = '\u0000big:';

export function toJson(value: unknown): string {
  const text = JSON.stringify(value, (_key, v: unknown) => (typeof v === 'bigint' ? BIG + v.toString() : v));
  if (text === undefined) return 'null';
  return text.includes('\\u0000big:') ? text.replace(/"\\u0000big:(-?\d+)"/g, '$1') : text;
}

const packr = new Packr({ useRecords: false, variableMapSize: true });

function widen(value: unknown): unknown {
  if (typeof value === 'number') {
    if (Number.isInteger(value) && (value > 0xffffffff || value < -0x80000000)) return BigInt(value);
    return value;
  }
  if (Array.isArray(value)) return value.map(widen);
  if (value !== null && typeof value === 'object') {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) if (v !== undefined) out[k] = widen(v);
    return out;
  }
  return value;
}

export function toMsgpack(value: unknown): Buffer {
  return packr.pack(widen(value));
}

/** The decoder a client uses: plain objects, 64-bit integers as numbers where safe, else bigint. */
const unpackr = new Unpackr({ useRecords: false, mapsAsObjects: true, int64AsType: 'auto' as 'bigint' });

export function fromMsgpack(data: Uint8Array): unknown {
  return unpackr.unpack(data);
}
