import type { JsonValue } from './jsonbig.ts';

/**
 * The exchange side of transaction hashing: which fields of a transaction enter its hash, in which
 * order and width. The hash function itself (Poseidon2 over the Goldilocks field) is the project's
 * signer build, reached through the `Hasher` handed in; nothing here re-implements it.
 */

export const P = 0xffffffff00000001n;

export interface Hasher {
  /** HashToQuinticExtension of field elements; 40 bytes as 80 hex digits */
  hashToQuintic(elements: bigint[]): string;
}

export class TxFieldError extends Error {}

export type TxInfo = { [key: string]: JsonValue };

function int(info: { [key: string]: JsonValue }, name: string): bigint {
  const v = info[name];
  if (typeof v === 'bigint') return v;
  if (typeof v === 'number' && Number.isInteger(v)) return BigInt(v);
  throw new TxFieldError(`${name} is missing or not an integer`);
}

/** Signed or unsigned value as its 64-bit pattern, read as a field element. */
function el(v: bigint): bigint {
  return BigInt.asUintN(64, v) % P;
}

function lo32(v: bigint): bigint {
  return BigInt.asUintN(64, v) & 0xffffffffn;
}

function hi32(v: bigint): bigint {
  return BigInt.asUintN(64, v) >> 32n;
}

function hi32Signed(v: bigint): bigint {
  return el(BigInt.asIntN(64, v) >> 32n);
}

/** The five little-endian 64-bit words of 40 bytes given as 80 hex digits. */
function limbs(hex: string): bigint[] {
  const bytes = Buffer.from(hex, 'hex');
  if (bytes.length !== 40) throw new TxFieldError('not 40 bytes of hex');
  return [bytes.readBigUInt64LE(0), bytes.readBigUInt64LE(8), bytes.readBigUInt64LE(16), bytes.readBigUInt64LE(24), bytes.readBigUInt64LE(32)];
}

export function base64ToHex(b64: string): string {
  return Buffer.from(b64, 'base64').toString('hex');
}

const ORDER_FIELDS = ['MarketIndex', 'ClientOrderIndex', 'BaseAmount', 'Price', 'IsAsk', 'Type', 'TimeInForce', 'ReduceOnly', 'TriggerPrice', 'OrderExpiry'];

const OWN_FIELDS: Record<number, string[]> = {
  9: [],
  10: ['OperatorFee', 'InitialTotalShares', 'MinOperatorShareRate'],
  11: ['PublicPoolIndex', 'Status', 'OperatorFee', 'MinOperatorShareRate'],
  15: ['MarketIndex', 'Index'],
  16: ['TimeInForce', 'Time'],
  17: ['MarketIndex', 'Index', 'BaseAmount', 'Price', 'TriggerPrice'],
  18: ['PublicPoolIndex', 'ShareAmount'],
  19: ['PublicPoolIndex', 'ShareAmount'],
  20: ['MarketIndex', 'InitialMarginFraction', 'MarginMode'],
  33: ['InitialTotalShares', 'MinOperatorShareRate'],
  35: ['StakingPoolIndex', 'ShareAmount'],
  36: ['StakingPoolIndex', 'ShareAmount'],
  41: ['AccountTradingMode'],
  42: ['AssetIndex', 'AssetMarginMode'],
  45: ['IntegratorAccountIndex', 'MaxPerpsTakerFee', 'MaxPerpsMakerFee', 'MaxSpotTakerFee', 'MaxSpotMakerFee', 'ApprovalExpiry'],
};

export const TX_TYPES = [8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 28, 29, 33, 35, 36, 41, 42, 45];

/** nil value of each attribute id */
const ATTRIBUTE_NIL: Record<number, bigint> = { 1: 0n, 2: 0n, 3: 0n, 4: 0n, 5: 255n, 6: 0n, 7: 0n, 8: 0n };

export function accountIndexOf(txType: number, info: TxInfo): bigint {
  return int(info, txType === 12 || txType === 13 ? 'FromAccountIndex' : 'AccountIndex');
}

export function attributesOf(info: TxInfo): Map<number, bigint> {
  const raw = info.L2TxAttributes;
  const out = new Map<number, bigint>();
  if (raw === null || raw === undefined) return out;
  if (typeof raw !== 'object' || Array.isArray(raw)) throw new TxFieldError('L2TxAttributes is not an object');
  for (const [k, v] of Object.entries(raw)) {
    if (!/^\d+$/.test(k)) throw new TxFieldError('L2TxAttributes has a key that is not an attribute id');
    if (typeof v !== 'bigint') throw new TxFieldError('L2TxAttributes has a value that is not an integer');
    out.set(Number(k), v);
  }
  return out;
}

function orderElements(o: JsonValue): bigint[] {
  if (o === null || typeof o !== 'object' || Array.isArray(o)) throw new TxFieldError('order is not an object');
  return ORDER_FIELDS.map((f) => el(int(o, f)));
}

/** The element list of a transaction before the attribute aggregation. */
export function txElements(txType: number, info: TxInfo, chainId: number, hasher: Hasher): bigint[] {
  const head = [BigInt(chainId), BigInt(txType), el(int(info, 'Nonce')), el(int(info, 'ExpiredAt')), el(accountIndexOf(txType, info)), el(int(info, 'ApiKeyIndex'))];
  switch (txType) {
    case 8: {
      const pk = info.PubKey;
      if (typeof pk !== 'string') throw new TxFieldError('PubKey is missing');
      const hex = base64ToHex(pk);
      if (hex.length !== 80) throw new TxFieldError('PubKey is invalid');
      const l = limbs(hex);
      if (l.some((x) => x >= P)) throw new TxFieldError('PubKey is invalid');
      return [...head, ...l];
    }
    case 12: {
      const amount = int(info, 'Amount');
      const fee = int(info, 'USDCFee');
      return [...head, el(int(info, 'ToAccountIndex')), el(int(info, 'AssetIndex')), el(int(info, 'FromRouteType')), el(int(info, 'ToRouteType')), lo32(amount), hi32(amount), lo32(fee), hi32(fee)];
    }
    case 13: {
      const amount = int(info, 'Amount');
      return [...head, el(int(info, 'AssetIndex')), el(int(info, 'RouteType')), lo32(amount), hi32(amount)];
    }
    case 14:
      return [...head, ...orderElements(info.OrderInfo)];
    case 28: {
      const orders = info.Orders;
      if (!Array.isArray(orders)) throw new TxFieldError('Orders is not a list');
      let digest: bigint[] = [0n, 0n, 0n, 0n];
      orders.forEach((o, n) => {
        const d = hashNoPad(hasher, orderElements(o));
        digest = n === 0 ? d : hashNoPad(hasher, [...digest, ...d]);
      });
      return [...head, el(int(info, 'GroupingType')), ...digest];
    }
    case 29: {
      const amount = int(info, 'USDCAmount');
      return [...head, el(int(info, 'MarketIndex')), lo32(amount), hi32Signed(amount), el(int(info, 'Direction'))];
    }
    default: {
      const fields = OWN_FIELDS[txType];
      if (!fields) throw new TxFieldError(`unsupported tx type ${txType}`);
      return [...head, ...fields.map((f) => el(int(info, f)))];
    }
  }
}

/** HashNoPad: the same sponge as HashToQuinticExtension, squeezed to four elements. */
function hashNoPad(hasher: Hasher, elements: bigint[]): bigint[] {
  return limbs(hasher.hashToQuintic(elements)).slice(0, 4);
}

/** The 40-byte transaction hash as 80 hex digits. */
export function txHash(txType: number, info: TxInfo, chainId: number, hasher: Hasher): string {
  const h = hasher.hashToQuintic(txElements(txType, info, chainId, hasher));
  const attrs = [...attributesOf(info).entries()].filter(([id, v]) => v !== (ATTRIBUTE_NIL[id] ?? 0n)).sort((a, b) => a[0] - b[0]);
  if (attrs.length === 0) return h;
  if (attrs.length > 4) throw new TxFieldError('Too many attributes, should not be larger than 4');
  const slots: bigint[] = [];
  for (let k = 0; k < 4; k++) {
    const a = attrs[k];
    slots.push(a ? BigInt(a[0]) : 0n, a ? el(a[1]) : 0n);
  }
  const a = hasher.hashToQuintic(slots);
  return hasher.hashToQuintic([...limbs(h), ...limbs(a)]);
}

/** Elements of an auth-token message: 8-byte little-endian chunks, the last one zero-filled. */
export function messageElements(message: string): bigint[] {
  const bytes = Buffer.from(message, 'utf8');
  const out: bigint[] = [];
  for (let off = 0; off < bytes.length; off += 8) {
    let v = 0n;
    for (let b = 7; b >= 0; b--) v = (v << 8n) | BigInt(off + b < bytes.length ? bytes[off + b] : 0);
    if (v >= P) throw new TxFieldError('message is not a list of field elements');
    out.push(v);
  }
  return out;
}
