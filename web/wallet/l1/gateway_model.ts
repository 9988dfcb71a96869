// The L1 contract page's rules: the functions it lists with their inputs, the defaults, what the
// inputs accept, the checks before a call and the conversion of the inputs into contract arguments,
// and how results are shown. Pure: the page hands in the wallet, the account, the markets and assets.
import { getAddress, isAddress, type Hex } from 'viem';
import { assetNotFound, FIXED_ACCOUNT_INDEXES, ROUTE_PERPS, ROUTE_SPOT, USDC_ASSET_INDEX } from './operations';
import { ROLLUP_READS } from './abis';

export type GatewayTab = 'read' | 'write';

export type ArgKind = 'address' | 'integer' | 'decimal' | 'select' | 'token';

export interface ArgOption {
  value: string;
  label: string;
}

export interface GatewayArg {
  /** The argument's name as the card's state keys it. */
  name: string;
  label: string;
  placeholder: string;
  kind: ArgKind;
  required: boolean;
  options?: readonly ArgOption[];
}

export interface GatewayFunction {
  name: string;
  tab: GatewayTab;
  description: string;
  args: readonly GatewayArg[];
}

// ---- the function list -------------------------------------------------------------------------

const arg = (name: string, label: string, kind: ArgKind, placeholder: string, options?: readonly ArgOption[]): GatewayArg => ({
  name,
  label,
  placeholder,
  kind,
  required: true,
  ...(options ? { options } : {}),
});

export const ROUTE_OPTIONS: readonly ArgOption[] = [
  { value: String(ROUTE_PERPS), label: 'Perps' },
  { value: String(ROUTE_SPOT), label: 'Spot' },
];
export const SIDE_OPTIONS: readonly ArgOption[] = [
  { value: '0', label: 'Long (Buy)' },
  { value: '1', label: 'Short (Sell)' },
];
export const ORDER_TYPE_OPTIONS: readonly ArgOption[] = [
  { value: '0', label: 'Limit' },
  { value: '1', label: 'Market' },
];

/** The chains a rescue can run on, in the order offered. */
export const RESCUE_CHAINS: readonly { id: number; name: string }[] = [
  { id: 1, name: 'Ethereum' },
  { id: 42161, name: 'Arbitrum' },
  { id: 8453, name: 'Base' },
  { id: 43114, name: 'Avalanche' },
  { id: 56, name: 'Binance Smart Chain' },
];

/** The token choice that asks for an address. */
export const CUSTOM_TOKEN = 'custom';

const accountArg = arg('AccountIndex', 'Account Index', 'integer', 'Enter account index');
const assetArg = arg('AssetIndex', 'Asset Index', 'integer', 'Enter asset index (1 = ETH, 2 = QRV, 3 = USDC)');
const routeArg = arg('RouteType', 'Route Type', 'select', 'Select route', ROUTE_OPTIONS);

const WRITES: readonly GatewayFunction[] = [
  {
    name: 'rescueTokens',
    tab: 'write',
    description: 'Move tokens sent by mistake to your exchange address on a supported chain to the claim contract, from where you can claim them.',
    args: [
      arg('Chain', 'Chain', 'select', 'Select chain', RESCUE_CHAINS.map((c) => ({ value: String(c.id), label: c.name }))),
      arg('Token', 'Token', 'token', 'Select token'),
      arg('ZkquarvelRecipient', 'Recipient', 'address', '0x...'),
    ],
  },
  {
    name: 'burnShares',
    tab: 'write',
    description: 'Burn shares of a public pool from your account through L1.',
    args: [accountArg, arg('PublicPoolIndex', 'Public Pool Index', 'integer', 'Enter public pool index'), arg('ShareAmount', 'Share Amount', 'integer', 'Enter share amount')],
  },
  { name: 'cancelAllOrders', tab: 'write', description: 'Cancel every open order of an account through L1.', args: [accountArg] },
  {
    name: 'changePubKey',
    tab: 'write',
    description: 'Generate a new API key and register it for your account through L1.',
    args: [arg('ApiKeyIndex', 'API Key Index', 'integer', 'Enter API key index (0-254)')],
  },
  {
    name: 'createOrder',
    tab: 'write',
    description: 'Place a reduce-only, immediate-or-cancel order through L1.',
    args: [
      accountArg,
      arg('MarketIndex', 'Market Index', 'integer', 'Enter market index'),
      arg('BaseAmount', 'Size', 'decimal', 'Enter size'),
      arg('Price', 'Price', 'decimal', 'Enter price'),
      arg('IsAsk', 'Side', 'select', 'Select side', SIDE_OPTIONS),
      arg('OrderType', 'Order Type', 'select', 'Select order type', ORDER_TYPE_OPTIONS),
    ],
  },
  {
    name: 'deposit',
    tab: 'write',
    description: 'Deposit funds from your wallet to an exchange address.',
    args: [arg('To', 'To', 'address', '0x...'), routeArg, assetArg, arg('Amount', 'Amount', 'decimal', 'Enter amount')],
  },
  {
    name: 'withdraw',
    tab: 'write',
    description: 'Request a withdrawal from your account through L1.',
    args: [accountArg, routeArg, assetArg, arg('BaseAmount', 'Amount', 'decimal', 'Enter amount')],
  },
  {
    name: 'withdrawPendingBalance',
    tab: 'write',
    description: 'Take a pending balance out of the rollup contract to its owner.',
    args: [arg('Owner', 'Owner', 'address', '0x...'), assetArg, arg('BaseAmount', 'Amount', 'decimal', 'Enter amount')],
  },
];

const INDEXED_READS = new Set(['stateRootUpdates', 'storedBatchHashes']);

const READS: readonly GatewayFunction[] = [
  ...ROLLUP_READS.map<GatewayFunction>((name) => ({
    name,
    tab: 'read',
    description: INDEXED_READS.has(name) ? `Read ${name} at an index.` : `Read ${name} of the rollup contract.`,
    args: INDEXED_READS.has(name) ? [arg('Index', 'Index', 'integer', 'Enter index')] : [],
  })),
  ...Object.keys(FIXED_ACCOUNT_INDEXES).map<GatewayFunction>((name) => ({ name, tab: 'read', description: `Read ${name} of the rollup contract.`, args: [] })),
  { name: 'addressToAccountIndex', tab: 'read', description: 'The account index of an L1 address.', args: [arg('Address', 'Address', 'address', '0x...')] },
  { name: 'getPendingBalance', tab: 'read', description: 'The pending balance of an owner in an asset, in base units.', args: [arg('Owner', 'Owner', 'address', '0x...'), assetArg] },
];

/** Every function of the page; rescueTokens is left out in the wendmark edition. */
export function gatewayFunctions(wendmark: boolean): readonly GatewayFunction[] {
  return [...WRITES.filter((f) => !(wendmark && f.name === 'rescueTokens')), ...READS];
}

/** The functions of a tab whose names contain the search (any case). */
export function visibleFunctions(all: readonly GatewayFunction[], tab: GatewayTab, search: string): GatewayFunction[] {
  const needle = search.trim().toLowerCase();
  return all.filter((f) => f.tab === tab && (needle === '' || f.name.toLowerCase().includes(needle)));
}

// ---- inputs --------------------------------------------------------------------------------------

const NUMERIC_INPUT = /^\d*(\.\d{0,99})?$/;
const INTEGER_INPUT = /^\d*$/;

/** Whether a typed text may stand in a numeric input: digits, at most one point, at most 99 decimals. */
export function acceptsInput(kind: ArgKind, text: string): boolean {
  if (kind === 'decimal') return NUMERIC_INPUT.test(text);
  if (kind === 'integer') return INTEGER_INPUT.test(text);
  return true;
}

/** Route 0 (perps) takes USDC only: the asset is fixed and its input hidden. */
export function fixesAsset(fn: string, values: Readonly<Record<string, string>>): boolean {
  return (fn === 'deposit' || fn === 'withdraw') && values.RouteType === String(ROUTE_PERPS);
}

export function visibleArgs(fn: GatewayFunction, values: Readonly<Record<string, string>>): GatewayArg[] {
  return fn.args.filter((a) => !(a.name === 'AssetIndex' && fixesAsset(fn.name, values)));
}

export interface DefaultsContext {
  wallet: string;
  /** the selected account, null without one */
  accountIndex: number | null;
  sessionSlot: number;
}

const ACCOUNT_DEFAULTED = new Set(['burnShares', 'createOrder', 'withdraw', 'cancelAllOrders']);

/** The values a card fills in unless the user has edited them. */
export function defaultValues(fn: string, c: DefaultsContext): Record<string, string> {
  const out: Record<string, string> = {};
  if (ACCOUNT_DEFAULTED.has(fn) && c.accountIndex !== null) out.AccountIndex = String(c.accountIndex);
  if (fn === 'deposit' && c.wallet) out.To = c.wallet;
  if (fn === 'withdrawPendingBalance' && c.wallet) out.Owner = c.wallet;
  if (fn === 'rescueTokens' && c.wallet) out.ZkquarvelRecipient = c.wallet;
  if (fn === 'changePubKey') out.ApiKeyIndex = String(c.sessionSlot);
  return out;
}

// ---- rescue tokens -------------------------------------------------------------------------------

export interface RescueToken {
  symbol: string;
  address: Hex;
}

/** The tokens offered for a rescue on each chain (build-time configuration). */
export type RescueTokenLists = Readonly<Record<number, readonly RescueToken[]>>;

// ---- checks and conversion -----------------------------------------------------------------------

export const ACCOUNT_NOT_FOUND = 'Account index not found. Please ensure you are logged in.';
export const API_KEY_INDEX_RANGE = 'API key index must be between 0 and 254.';
export const WENDMARK_RESERVED = 'API key index 157 is reserved for Wendmark.';
export const INVALID_ADDRESS = 'Invalid Ethereum address format';
export const MARKET_REQUIRED = 'Market index is required';
export const UNKNOWN_MARKET = 'Unknown market index';
export const CUSTOM_TOKEN_REQUIRED = 'Custom token address is required';
export const INVALID_TOKEN_ADDRESS = 'Invalid token address format (must be 0x followed by 40 hex characters)';
export const NOT_PERMITTED = 'Not permitted: Only the owner of the L1 address can rescue tokens';
export const required = (label: string) => `${label} is required`;
export const tooManyDecimals = (label: string, decimals: number) => `${label} can have at most ${decimals} decimals`;
export const tooLarge = (label: string) => `${label} is too large`;
export const notPositive = (label: string) => `${label} must be greater than 0`;
export const methodNotImplemented = (name: string) => `Method ${name} not implemented`;

export interface MarketDecimals {
  price_decimals: number;
  size_decimals: number;
}

export interface AssetDecimals {
  symbol: string;
  /** decimals of the token on L1 (deposits) */
  l1_decimals: number;
  /** decimals of the exchange's amounts (withdrawals, pending balances) */
  size_decimals: number;
}

export interface CheckContext {
  wallet: string;
  assets: Readonly<Record<number, AssetDecimals | undefined>>;
  accountIndex: number | null;
  wendmark: boolean;
  markets: Readonly<Record<number, MarketDecimals | undefined>>;
  rescueTokens: RescueTokenLists;
}

/** A call ready to run: the function and its arguments converted for the contract operations. */
export type GatewayCall =
  | { fn: 'read'; name: string; args: readonly unknown[] }
  | { fn: 'addressToAccountIndex'; address: Hex }
  | { fn: 'getPendingBalance'; owner: Hex; assetIndex: number }
  | { fn: 'deposit'; to: Hex; route: number; assetIndex: number; symbol: string; amount: string }
  | { fn: 'withdraw'; accountIndex: number; route: number; assetIndex: number; amount: string }
  | { fn: 'withdrawPendingBalance'; owner: Hex; assetIndex: number; amount: string }
  | { fn: 'burnShares'; accountIndex: number; publicPoolIndex: number; shareAmount: bigint }
  | { fn: 'cancelAllOrders'; accountIndex: number }
  | { fn: 'changePubKey'; accountIndex: number; apiKeyIndex: number }
  | { fn: 'createOrder'; accountIndex: number; marketIndex: number; baseAmount: bigint; price: bigint; isAsk: number; orderType: number }
  | { fn: 'rescueTokens'; chainId: number; token: Hex; recipient: Hex };

export type CheckResult = { ok: true; call: GatewayCall } | { ok: false; error: string };

class CheckError extends Error {}
const fail = (message: string): never => {
  throw new CheckError(message);
};

const UINT = { 8: 255n, 16: 65_535n, 32: 4_294_967_295n, 48: 281_474_976_710_655n, 64: 18_446_744_073_709_551_615n } as const;

/**
 * A decimal text as a whole number of units with `decimals` places, exactly (texts may carry up to
 * 99 decimals, beyond any floating or default decimal precision); more places than that is refused.
 */
export function toUnits(text: string, decimals: number, label: string): bigint {
  const match = /^(\d*)(?:\.(\d*))?$/.exec(text.trim());
  if (!match || (match[1] === '' && (match[2] ?? '') === '')) return fail(required(label));
  const whole = match[1] || '0';
  const fraction = (match[2] ?? '').replace(/0+$/, '');
  if (fraction.length > decimals) fail(tooManyDecimals(label, decimals));
  return BigInt(whole + fraction.padEnd(decimals, '0'));
}

export function checkCall(fnName: string, values: Readonly<Record<string, string>>, c: CheckContext): CheckResult {
  const fn = gatewayFunctions(c.wendmark).find((f) => f.name === fnName);
  if (!fn) return { ok: false, error: methodNotImplemented(fnName) };
  try {
    return { ok: true, call: convert(fn, values, c) };
  } catch (error) {
    if (error instanceof CheckError) return { ok: false, error: error.message };
    throw error;
  }
}

function convert(fn: GatewayFunction, values: Readonly<Record<string, string>>, c: CheckContext): GatewayCall {
  const labelOf = (name: string) => fn.args.find((a) => a.name === name)?.label ?? name;
  const text = (name: string) => {
    const v = (values[name] ?? '').trim();
    if (v === '') fail(required(labelOf(name)));
    return v;
  };
  const address = (name: string): Hex => {
    const v = text(name);
    if (!isAddress(v)) fail(INVALID_ADDRESS);
    return getAddress(v);
  };
  const integer = (name: string, bits: keyof typeof UINT): bigint => {
    const v = text(name);
    if (!/^\d+$/.test(v)) fail(required(labelOf(name)));
    const n = BigInt(v);
    if (n > UINT[bits]) fail(tooLarge(labelOf(name)));
    return n;
  };
  const small = (name: string, bits: keyof typeof UINT) => Number(integer(name, bits));
  const route = () => small('RouteType', 8);
  const asset = (fixed: boolean) => (fixed ? USDC_ASSET_INDEX : small('AssetIndex', 16));
  const meta = (id: number): AssetDecimals => c.assets[id] ?? fail(assetNotFound(id));
  /** A positive amount of an asset with at most its decimals, as normalised text. */
  const amount = (name: string, decimals: number) => {
    const label = labelOf(name);
    const units = toUnits(text(name), decimals, label);
    if (units <= 0n) fail(notPositive(label));
    const digits = units.toString().padStart(decimals + 1, '0');
    return decimals === 0 ? digits : `${digits.slice(0, -decimals)}.${digits.slice(-decimals)}`;
  };

  switch (fn.name) {
    case 'addressToAccountIndex':
      return { fn: 'addressToAccountIndex', address: address('Address') };
    case 'getPendingBalance':
      return { fn: 'getPendingBalance', owner: address('Owner'), assetIndex: small('AssetIndex', 16) };
    case 'deposit': {
      const to = address('To');
      const r = route();
      const assetIndex = asset(r === ROUTE_PERPS);
      const m = meta(assetIndex);
      return { fn: 'deposit', to, route: r, assetIndex, symbol: m.symbol, amount: amount('Amount', m.l1_decimals) };
    }
    case 'withdraw': {
      const accountIndex = small('AccountIndex', 48);
      const r = route();
      const assetIndex = asset(r === ROUTE_PERPS);
      return { fn: 'withdraw', accountIndex, route: r, assetIndex, amount: amount('BaseAmount', meta(assetIndex).size_decimals) };
    }
    case 'withdrawPendingBalance': {
      const owner = address('Owner');
      const assetIndex = small('AssetIndex', 16);
      return { fn: 'withdrawPendingBalance', owner, assetIndex, amount: amount('BaseAmount', meta(assetIndex).size_decimals) };
    }
    case 'burnShares':
      return { fn: 'burnShares', accountIndex: small('AccountIndex', 48), publicPoolIndex: small('PublicPoolIndex', 48), shareAmount: integer('ShareAmount', 64) };
    case 'cancelAllOrders':
      return { fn: 'cancelAllOrders', accountIndex: small('AccountIndex', 48) };
    case 'changePubKey': {
      if (c.accountIndex === null) fail(ACCOUNT_NOT_FOUND);
      const v = (values.ApiKeyIndex ?? '').trim();
      if (v === '') fail(required(labelOf('ApiKeyIndex')));
      if (!/^\d+$/.test(v) || Number(v) > 254) fail(API_KEY_INDEX_RANGE);
      const apiKeyIndex = Number(v);
      if (c.wendmark && apiKeyIndex === 157) fail(WENDMARK_RESERVED);
      return { fn: 'changePubKey', accountIndex: c.accountIndex as number, apiKeyIndex };
    }
    case 'createOrder': {
      const accountIndex = small('AccountIndex', 48);
      if ((values.MarketIndex ?? '').trim() === '') fail(MARKET_REQUIRED);
      const marketIndex = small('MarketIndex', 64);
      const market = c.markets[marketIndex];
      if (!market) fail(UNKNOWN_MARKET);
      const m = market as MarketDecimals;
      const baseAmount = toUnits(text('BaseAmount'), m.size_decimals, labelOf('BaseAmount'));
      if (baseAmount <= 0n) fail(notPositive(labelOf('BaseAmount')));
      if (baseAmount > UINT[48]) fail(tooLarge(labelOf('BaseAmount')));
      const price = toUnits(text('Price'), m.price_decimals, labelOf('Price'));
      if (price <= 0n) fail(notPositive(labelOf('Price')));
      if (price > UINT[32]) fail(tooLarge(labelOf('Price')));
      return { fn: 'createOrder', accountIndex, marketIndex, baseAmount, price, isAsk: small('IsAsk', 8), orderType: small('OrderType', 8) };
    }
    case 'rescueTokens': {
      const chainId = Number(text('Chain'));
      const choice = text('Token');
      let token: Hex;
      if (choice === CUSTOM_TOKEN) {
        const custom = (values.CustomToken ?? '').trim();
        if (custom === '') fail(CUSTOM_TOKEN_REQUIRED);
        if (!/^0x[0-9a-fA-F]{40}$/.test(custom)) fail(INVALID_TOKEN_ADDRESS);
        token = custom as Hex;
      } else {
        const listed = c.rescueTokens[chainId]?.find((t) => t.symbol === choice);
        if (!listed) fail(required(labelOf('Token')));
        token = (listed as RescueToken).address;
      }
      return { fn: 'rescueTokens', chainId, token, recipient: address('ZkquarvelRecipient') };
    }
    default:
      return { fn: 'read', name: fn.name, args: fn.args.map((a) => integer(a.name, 64)) };
  }
}

/** The chain a write runs on: the rescue's chosen chain, else the exchange's L1. */
export function writeChain(call: GatewayCall, l1ChainId: number): number {
  return call.fn === 'rescueTokens' ? call.chainId : l1ChainId;
}

/** The error text a failed call shows: a rescue refused by the contract says why. */
export function callErrorText(fn: string, error: unknown): string {
  const texts: string[] = [];
  for (let e: unknown = error, depth = 0; e && depth < 8; depth++) {
    const o = e as { shortMessage?: unknown; message?: unknown; reason?: unknown; details?: unknown; cause?: unknown };
    for (const t of [o.reason, o.shortMessage, o.details, o.message]) if (typeof t === 'string') texts.push(t);
    e = o.cause;
  }
  if (fn === 'rescueTokens' && texts.some((t) => t.includes('Not permitted'))) return NOT_PERMITTED;
  const first = error as { shortMessage?: unknown; message?: unknown } | null;
  if (first && typeof first.shortMessage === 'string' && first.shortMessage) return first.shortMessage;
  if (error instanceof Error && error.message) return error.message;
  return String(error);
}

/** The error's name for analytics: never its text, which may hold inputs. */
export function errorName(error: unknown): string {
  const name = (error as { name?: unknown } | null)?.name;
  return typeof name === 'string' && name ? name : 'Error';
}

// ---- results -------------------------------------------------------------------------------------

/** A result as the page shows it: big integers in decimal, objects as indented JSON; null when empty. */
export function formatResult(value: unknown): string | null {
  if (value === undefined || value === null || value === '') return null;
  if (typeof value === 'bigint') return value.toString();
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return JSON.stringify(value, (_key, v: unknown) => (typeof v === 'bigint' ? v.toString() : v), 2);
}
