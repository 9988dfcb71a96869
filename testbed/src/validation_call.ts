import type { JsonValue } from './jsonbig.ts';
import { accountIndexOf, type TxInfo } from './txhash.ts';

/**
 * How a strictly read transaction is handed to the signer module's signing function of its kind so
 * that the module's validation judges it. The functions read 64-bit members either as decimal texts
 * (exact) or as JavaScript numbers; a number beyond 2^53 - 1 in magnitude is passed as +-(2^53 - 1),
 * which lies on the same side of every bound the module checks those members against, except the
 * 2^60 - 1 ceiling of transfer and margin amounts (such amounts are far beyond any balance here).
 * An order expiry of -1, which the module would replace by its default, is passed as -2: both are
 * negative and refused with the same text.
 */

export interface ValidationCall {
  fn: string;
  account: number;
  apiKeyIndex: number;
  skipNonce: boolean;
  args: unknown[];
}

const SAFE = BigInt(Number.MAX_SAFE_INTEGER);

/** A 64-bit member read as a JavaScript number by the module. */
function num(v: JsonValue | undefined): number {
  const b = v as bigint;
  return Number(b > SAFE ? SAFE : b < -SAFE ? -SAFE : b);
}

/** A member the module reads as a decimal text. */
function txt(v: JsonValue | undefined): string {
  return (v as bigint).toString();
}

/** A member of 32 bits or less. */
function small(v: JsonValue | undefined): number {
  return Number(v as bigint);
}

function orderArgs(o: JsonValue): unknown[] {
  const m = o as TxInfo;
  const expiry = m.OrderExpiry === -1n ? -2 : num(m.OrderExpiry);
  return [num(m.MarketIndex), num(m.ClientOrderIndex), txt(m.BaseAmount), txt(m.Price), small(m.IsAsk), small(m.Type), small(m.TimeInForce), small(m.ReduceOnly), txt(m.TriggerPrice), expiry];
}

export function validationCall(txType: number, t: TxInfo, attributes: Map<number, bigint>): ValidationCall {
  const account = num(accountIndexOf(txType, t));
  const apiKeyIndex = small(t.ApiKeyIndex);
  const nonce = num(t.Nonce);
  const call = (fn: string, ...args: unknown[]): ValidationCall => ({ fn, account, apiKeyIndex, skipNonce: attributes.get(4) === 1n, args: [account, ...args] });
  switch (txType) {
    case 8:
      // the key itself is checked with the hash (40 bytes, canonical); the rest as the module sees it
      return call('_signChangePubKey', '', nonce, apiKeyIndex);
    case 9:
      return call('_signCreateSubAccount', nonce);
    case 10:
      return call('_signCreatePublicPool', num(t.OperatorFee), num(t.InitialTotalShares), small(t.MinOperatorShareRate), nonce);
    case 11:
      return call('_signUpdatePublicPool', num(t.PublicPoolIndex), small(t.Status), num(t.OperatorFee), small(t.MinOperatorShareRate), nonce);
    case 12:
      return call('_signTransfer', '', nonce, apiKeyIndex, num(t.ToAccountIndex), small(t.AssetIndex), small(t.FromRouteType), small(t.ToRouteType), num(t.Amount), num(t.USDCFee), []);
    case 13:
      return call('_signWithdraw', small(t.AssetIndex), small(t.RouteType), txt(t.Amount), nonce);
    case 14:
      return call('_signCreateOrder', ...orderArgs(t.OrderInfo), nonce);
    case 15:
      return call('_signCancelOrder', num(t.MarketIndex), txt(t.Index), nonce);
    case 16: {
      const market = attributes.get(5);
      return call('_signCancelAllOrders', small(t.TimeInForce), num(t.Time), nonce, market === undefined ? undefined : num(market));
    }
    case 17:
      return call('_signModifyOrder', num(t.MarketIndex), txt(t.Index), num(t.BaseAmount), small(t.Price), small(t.TriggerPrice), nonce);
    case 18:
      return call('_signMintShares', num(t.PublicPoolIndex), txt(t.ShareAmount), nonce);
    case 19:
      return call('_signBurnShares', num(t.PublicPoolIndex), txt(t.ShareAmount), nonce);
    case 20:
      return call('_signUpdateLeverage', num(t.MarketIndex), small(t.InitialMarginFraction), small(t.MarginMode), nonce);
    case 28: {
      // more than three orders are refused by their count; four are enough to show it
      const orders = (t.Orders as JsonValue[]).slice(0, 4);
      return call('_signCreateGroupedOrders', small(t.GroupingType), orders.length, ...orders.flatMap(orderArgs), nonce);
    }
    case 29:
      return call('_signUpdateMargin', num(t.MarketIndex), num(t.USDCAmount), small(t.Direction), nonce);
    case 33:
      return call('_signCreateStakingPool', num(t.InitialTotalShares), small(t.MinOperatorShareRate), nonce);
    case 35:
      return call('_signStakeAssets', num(t.StakingPoolIndex), txt(t.ShareAmount), nonce);
    case 36:
      return call('_signUnstakeAssets', num(t.StakingPoolIndex), txt(t.ShareAmount), nonce);
    case 41:
      return call('_signUpdateAccountConfig', small(t.AccountTradingMode), nonce);
    case 42:
      return call('_signUpdateAccountAssetConfig', small(t.AssetIndex), small(t.AssetMarginMode), nonce);
    case 45:
      return call('_signApproveIntegrator', '', nonce, apiKeyIndex, num(t.IntegratorAccountIndex), small(t.MaxPerpsTakerFee), small(t.MaxPerpsMakerFee), small(t.MaxSpotTakerFee), small(t.MaxSpotMakerFee), num(t.ApprovalExpiry));
    default:
      throw new Error(`no validation call for tx type ${txType}`);
  }
}

// Argument tags shared with the module (signer/src/api_args.h), as its host runtime writes them.
const TAG = { undefined: 0, null: 1, false: 2, true: 3, number: 4, string: 5, longString: 6, array: 7, longArray: 8, other: 9 } as const;
const MAX_TEXT_BYTES = 1_048_576;
const MAX_ARRAY_ITEMS = 32;
const utf8 = new TextEncoder();
const utf8Decoder = new TextDecoder();

/**
 * The encoder's buffer, reused from call to call and grown when an encoding needs more: an
 * encoding is written in place and copied out once, instead of gathered byte by byte.
 */
let out = new Uint8Array(512);
let view = new DataView(out.buffer);
let at = 0;

function room(n: number): void {
  if (at + n <= out.length) return;
  const grown = new Uint8Array(Math.max(2 * out.length, at + n));
  grown.set(out.subarray(0, at));
  out = grown;
  view = new DataView(out.buffer);
}

function putByte(b: number): void {
  room(1);
  out[at++] = b;
}

function putU32(n: number): void {
  room(4);
  view.setUint32(at, n >>> 0, true);
  at += 4;
}

function putValue(v: unknown, nested: boolean): void {
  if (v === undefined) putByte(TAG.undefined);
  else if (v === null) putByte(TAG.null);
  else if (typeof v === 'boolean') putByte(v ? TAG.true : TAG.false);
  else if (typeof v === 'number') {
    room(9);
    out[at] = TAG.number;
    view.setFloat64(at + 1, v, true);
    at += 9;
  } else if (typeof v === 'string') {
    if (v.length > MAX_TEXT_BYTES) return putByte(TAG.longString);
    // UTF-8 takes at most three bytes per UTF-16 unit
    room(5 + 3 * v.length);
    out[at] = TAG.string;
    const { written } = utf8.encodeInto(v, out.subarray(at + 5));
    view.setUint32(at + 1, written, true);
    at += 5 + written;
  } else if (Array.isArray(v) && !nested) {
    if (v.length > MAX_ARRAY_ITEMS) return putByte(TAG.longArray);
    putByte(TAG.array);
    putU32(v.length);
    for (const x of v) putValue(x, true);
  } else putByte(TAG.other);
}

/** Encodes positional arguments the way the module's host runtime hands them to qv_call. */
export function encodeArgs(args: unknown[]): Uint8Array {
  at = 0;
  putU32(args.length);
  for (const a of args) putValue(a, false);
  return out.slice(0, at);
}

/** The module's exports this file reaches besides the host runtime's functions. */
export interface ValidateExports {
  memory: { buffer: ArrayBuffer };
  qv_alloc(size: number): number;
  qv_free(ptr: number): void;
  qv_validate(name: number, nameLen: number, client: number, clientLen: number, args: number, argsLen: number): number;
}

/**
 * The module's validation alone of what the signing function `fn` would sign from `args`, for a
 * client of `clientArgs` (_createClient's arguments after the seed): its refusal text, or undefined.
 * Nothing is signed and no client is created.
 */
export function validateOnly(ex: ValidateExports, fn: string, clientArgs: unknown[], args: unknown[]): string | undefined {
  const name = utf8.encode(fn);
  const client = encodeArgs(clientArgs);
  const encoded = encodeArgs(args);
  const ptrs = [ex.qv_alloc(name.length || 1), ex.qv_alloc(client.length), ex.qv_alloc(encoded.length)];
  let result = 0;
  try {
    const mem = new Uint8Array(ex.memory.buffer);
    mem.set(name, ptrs[0]);
    mem.set(client, ptrs[1]);
    mem.set(encoded, ptrs[2]);
    result = ex.qv_validate(ptrs[0], name.length, ptrs[1], client.length, ptrs[2], encoded.length);
    if (!result) return 'signer operation failed';
    const view = new DataView(ex.memory.buffer);
    const length = view.getUint32(result, true);
    const answer = JSON.parse(utf8Decoder.decode(new Uint8Array(ex.memory.buffer, result + 4, length))) as { error?: unknown };
    return typeof answer.error === 'string' ? answer.error : undefined;
  } finally {
    for (const p of ptrs) ex.qv_free(p);
    if (result) ex.qv_free(result);
  }
}
