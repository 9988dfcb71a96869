import { ExchangeError } from './errors.ts';
import type { JsonValue } from './jsonbig.ts';
import type { TxInfo } from './txhash.ts';

/**
 * The members of each transaction kind and their wire widths, and the strict reading of a
 * transaction against them: a member the kind does not have, a number that is not an integer
 * literal or that does not fit its width, and an attribute id written other than as its plain
 * decimal are refused before anything is hashed, so the stored text is exactly what was signed.
 */

export type Width = 'i64' | 'u64' | 'u32' | 'u16' | 'u8' | 'i16';
type Member = Width | 'sig' | 'pubkey' | 'text' | 'memo' | 'order' | 'orders' | 'attributes';

const RANGES: Record<Width, [bigint, bigint]> = {
  i64: [-(1n << 63n), (1n << 63n) - 1n],
  u64: [0n, (1n << 64n) - 1n],
  u32: [0n, 0xffffffffn],
  u16: [0n, 0xffffn],
  u8: [0n, 0xffn],
  i16: [-32768n, 32767n],
};

export const ORDER_MEMBERS: [string, Width][] = [
  ['MarketIndex', 'i64'],
  ['ClientOrderIndex', 'i64'],
  ['BaseAmount', 'i64'],
  ['Price', 'u32'],
  ['IsAsk', 'u8'],
  ['Type', 'u8'],
  ['TimeInForce', 'u8'],
  ['ReduceOnly', 'u8'],
  ['TriggerPrice', 'u32'],
  ['OrderExpiry', 'i64'],
];

const OWN: Record<number, [string, Member][]> = {
  8: [['PubKey', 'pubkey'], ['L1Sig', 'text']],
  9: [],
  10: [['OperatorFee', 'i64'], ['InitialTotalShares', 'i64'], ['MinOperatorShareRate', 'u16']],
  11: [['PublicPoolIndex', 'i64'], ['Status', 'u8'], ['OperatorFee', 'i64'], ['MinOperatorShareRate', 'u16']],
  12: [['ToAccountIndex', 'i64'], ['AssetIndex', 'i16'], ['FromRouteType', 'u8'], ['ToRouteType', 'u8'], ['Amount', 'i64'], ['USDCFee', 'i64'], ['Memo', 'memo']],
  13: [['AssetIndex', 'i16'], ['RouteType', 'u8'], ['Amount', 'u64']],
  14: [['OrderInfo', 'order']],
  15: [['MarketIndex', 'i64'], ['Index', 'i64']],
  16: [['TimeInForce', 'u8'], ['Time', 'i64']],
  17: [['MarketIndex', 'i64'], ['Index', 'i64'], ['BaseAmount', 'i64'], ['Price', 'u32'], ['TriggerPrice', 'u32']],
  18: [['PublicPoolIndex', 'i64'], ['ShareAmount', 'i64']],
  19: [['PublicPoolIndex', 'i64'], ['ShareAmount', 'i64']],
  20: [['MarketIndex', 'i64'], ['InitialMarginFraction', 'u16'], ['MarginMode', 'u8']],
  28: [['GroupingType', 'u8'], ['Orders', 'orders']],
  29: [['MarketIndex', 'i64'], ['USDCAmount', 'i64'], ['Direction', 'u8']],
  33: [['InitialTotalShares', 'i64'], ['MinOperatorShareRate', 'u16']],
  35: [['StakingPoolIndex', 'i64'], ['ShareAmount', 'i64']],
  36: [['StakingPoolIndex', 'i64'], ['ShareAmount', 'i64']],
  41: [['AccountTradingMode', 'u8']],
  42: [['AssetIndex', 'i16'], ['AssetMarginMode', 'u8']],
  45: [
    ['IntegratorAccountIndex', 'i64'],
    ['MaxPerpsTakerFee', 'u32'],
    ['MaxPerpsMakerFee', 'u32'],
    ['MaxSpotTakerFee', 'u32'],
    ['MaxSpotMakerFee', 'u32'],
    ['ApprovalExpiry', 'i64'],
  ],
};

/** Kinds whose wallet signature travels in the tail (key registration carries it among its own members). */
const TAIL_L1SIG = new Set([12, 45]);
/** Members a transaction may leave out: read as empty by the exchange. */
const OPTIONAL = new Set(['L2TxAttributes', 'Memo']);

/** Every member of a kind in declaration order with its type. */
export function membersOf(txType: number): [string, Member][] | undefined {
  const own = OWN[txType];
  if (!own) return undefined;
  const account = txType === 12 || txType === 13 ? 'FromAccountIndex' : 'AccountIndex';
  return [
    [account, 'i64'],
    ['ApiKeyIndex', 'u8'],
    ...own,
    ['ExpiredAt', 'i64'],
    ['Nonce', 'i64'],
    ['Sig', 'sig'],
    ...(TAIL_L1SIG.has(txType) ? ([['L1Sig', 'text']] as [string, Member][]) : []),
    ['L2TxAttributes', 'attributes'],
  ];
}

export const TX_KINDS = Object.keys(OWN).map(Number);

function invalid(message: string): never {
  throw new ExchangeError(21501, `invalid tx info: ${message}`);
}

function isObject(v: JsonValue | undefined): v is { [key: string]: JsonValue } {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

function integer(v: JsonValue | undefined, name: string, width: Width): bigint {
  if (typeof v !== 'bigint') invalid(`${name} is missing or not an integer`);
  const [min, max] = RANGES[width];
  if (v < min || v > max) invalid(`${name} is out of range for ${width}`);
  return v;
}

function readObject(v: JsonValue | undefined, name: string, members: [string, Member][]): void {
  if (!isObject(v)) invalid(`${name} is not an object`);
  const known = new Set(members.map(([m]) => m));
  for (const key of Object.keys(v)) if (!known.has(key)) invalid(`${name === 'tx' ? '' : `${name} has `}unknown member ${JSON.stringify(key)}`.trimStart());
  for (const [member, type] of members) {
    const value = v[member];
    if (value === undefined) {
      if (OPTIONAL.has(member)) continue;
      invalid(`${member} is missing`);
    }
    readMember(value, member, type);
  }
}

function readMember(value: JsonValue, name: string, type: Member): void {
  switch (type) {
    case 'sig':
    case 'text':
      if (typeof value !== 'string') invalid(`${name} is not a text`);
      return;
    case 'pubkey':
      if (typeof value !== 'string' || !/^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/.test(value)) invalid(`${name} is not Base64`);
      return;
    case 'memo':
      if (!Array.isArray(value) || value.length !== 32) invalid('Memo is not an array of 32 bytes');
      value.forEach((b) => integer(b, 'Memo', 'u8'));
      return;
    case 'order':
      readObject(value, name, ORDER_MEMBERS);
      return;
    case 'orders':
      if (!Array.isArray(value)) invalid('Orders is not a list');
      value.forEach((o) => readObject(o, 'order', ORDER_MEMBERS));
      return;
    case 'attributes':
      return; // read by readAttributes
    default:
      integer(value, name, type);
  }
}

export class AttributeError extends ExchangeError {
  constructor(message: string) {
    super(21518, message);
  }
}

/**
 * The attribute map: keys are 8-bit ids written in plain decimal ("4", never "04" or "+4"), values
 * signed 64-bit integers; null or an empty object is no attribute.
 */
export function readAttributes(info: TxInfo): Map<number, bigint> {
  const raw = info.L2TxAttributes;
  const out = new Map<number, bigint>();
  if (raw === null || raw === undefined) return out;
  if (!isObject(raw)) throw new AttributeError('invalid transaction attributes: L2TxAttributes is not an object');
  for (const [k, v] of Object.entries(raw)) {
    if (!/^(0|[1-9]\d{0,2})$/.test(k) || Number(k) > 255) throw new AttributeError(`invalid transaction attributes: ${JSON.stringify(k.slice(0, 40))} is not an attribute id`);
    if (typeof v !== 'bigint' || v < RANGES.i64[0] || v > RANGES.i64[1]) throw new AttributeError(`invalid transaction attributes: the value of ${k} is not a 64-bit integer`);
    out.set(Number(k), v);
  }
  return out;
}

/** Reads a parsed tx_info strictly against its kind; answers its attributes. Throws 21501 or 21518. */
export function readTx(txType: number, info: JsonValue): { info: TxInfo; attributes: Map<number, bigint> } {
  const members = membersOf(txType);
  if (!members) throw new ExchangeError(21505, `unsupported tx type: ${txType}`);
  readObject(info, 'tx', members);
  const tx = info as TxInfo;
  return { info: tx, attributes: readAttributes(tx) };
}

interface AttributeRule {
  min: bigint;
  max: bigint;
  nil: bigint;
  text: string;
}

/** Ranges and nil values of the attribute ids, as the signer module checks them. */
export const ATTRIBUTES: Record<number, AttributeRule> = {
  1: { min: 0n, max: 281474976710654n, nil: 0n, text: 'IntegratorAccountIndex is in invalid range' },
  2: { min: 0n, max: 1000000n, nil: 0n, text: 'Integrator fees are in invalid range' },
  3: { min: 0n, max: 1000000n, nil: 0n, text: 'Integrator fees are in invalid range' },
  4: { min: 1n, max: 1n, nil: 0n, text: 'Nonce skip attribute is invalid' },
  5: { min: 0n, max: 281474976710655n, nil: 255n, text: 'Cancel all for market index attribute is in invalid range' },
  6: { min: 0n, max: 3n, nil: 0n, text: 'SelfTradeBehaviorMode is in invalid range' },
  7: { min: 0n, max: 1n, nil: 0n, text: 'SelfTradeEqualityMode is in invalid range' },
  8: { min: 0n, max: 281474976710655n, nil: 0n, text: 'OrderOrderVersion is in invalid range' },
};

/**
 * The attribute rules, checked before any member of the transaction. The signing entry points of
 * the module cannot carry ids 6 to 8 nor more attributes than it sets itself, so the exchange side
 * checks the map here; the member rules are the module's (see verify.ts).
 */
export function checkAttributes(attrs: Map<number, bigint>): void {
  if (attrs.size > 4) throw new AttributeError('Too many attributes, should not be larger than 4');
  for (const [id, v] of attrs) {
    const rule = ATTRIBUTES[id];
    if (!rule) throw new AttributeError(`Attribute type is invalid: ${id}`);
    if (v < rule.min || v > rule.max) throw new AttributeError(rule.text);
  }
  const set = (id: number) => attrs.has(id) && attrs.get(id) !== ATTRIBUTES[id].nil;
  if ((set(2) || set(3)) && !set(1)) throw new AttributeError('IntegratorAccountIndex should be non-zero when integrator taker fee or maker fee is non-zero');
  if ((set(6) || set(7)) && (set(2) || set(3))) throw new AttributeError("Self-trade specification isn't allowed with integrator fees");
  if (attrs.get(6) === 3n && attrs.get(7) === 1n) throw new AttributeError("Reduce self-trade behavior mode isn't allowed with master account index equality mode");
}
