// The gas-covered deposit's table and signatures: the wallet signs an EIP-3009 authorization or an
// EIP-2612 permit naming the gasless depositor, and the exchange relays it. No imports beyond viem's
// types, so the testbed's relay checks the very same signing.
import type { Hex } from 'viem';

export const GASLESS_DEADLINE_S = 1_800;

export interface GaslessEntry {
  token: 'USDC' | 'QRV' | 'USDG';
  decimals: number;
  method: 'authorization' | 'permit';
  /** base units */
  minimum: bigint;
  domain: { name: string; version: string };
  credits: 'margin' | 'spot';
}

/** The gasless table by wallet chain id. */
export const GASLESS_TABLE: Readonly<Record<number, readonly GaslessEntry[]>> = {
  1: [
    { token: 'USDC', decimals: 6, method: 'authorization', minimum: 1_000_000n, domain: { name: 'USD Coin', version: '2' }, credits: 'margin' },
    { token: 'QRV', decimals: 18, method: 'permit', minimum: 10n ** 18n, domain: { name: 'Quarvel', version: '1' }, credits: 'spot' },
  ],
  4663: [{ token: 'USDG', decimals: 6, method: 'authorization', minimum: 1_000_000n, domain: { name: 'Global Dollar', version: '1' }, credits: 'margin' }],
};

/** "Minimum gasless deposit is 1 USDC" */
export function gaslessMinimumText(entry: GaslessEntry): string {
  return `Minimum gasless deposit is ${gaslessMinimumAmount(entry)} ${entry.token}`;
}

export interface GaslessBody {
  token: Hex;
  from: Hex;
  amount: string;
  valid_after: '0';
  valid_before?: string;
  deadline?: string;
  nonce: string;
  signature: Hex;
}

export interface GaslessDeps {
  chainId: number;
  wallet: Hex;
  depositor: Hex;
  token: Hex;
  nowSec(): number;
  randomBytes32(): Hex;
  tokenNonce(token: Hex, owner: Hex): Promise<bigint>;
  signTypedData(data: { domain: Record<string, unknown>; types: Record<string, { name: string; type: string }[]>; primaryType: string; message: Record<string, unknown> }): Promise<Hex>;
}

/** Signs the authorization or permit of a gasless deposit; answers the relay's body. */
export async function signGasless(entry: GaslessEntry, amount: bigint, deps: GaslessDeps): Promise<GaslessBody> {
  if (amount < entry.minimum) throw new Error(gaslessMinimumText(entry));
  const deadline = BigInt(deps.nowSec() + GASLESS_DEADLINE_S);
  const domain = { name: entry.domain.name, version: entry.domain.version, chainId: deps.chainId, verifyingContract: deps.token };
  if (entry.method === 'authorization') {
    const nonce = deps.randomBytes32();
    const signature = await deps.signTypedData({
      domain,
      types: {
        ReceiveWithAuthorization: [
          { name: 'from', type: 'address' },
          { name: 'to', type: 'address' },
          { name: 'value', type: 'uint256' },
          { name: 'validAfter', type: 'uint256' },
          { name: 'validBefore', type: 'uint256' },
          { name: 'nonce', type: 'bytes32' },
        ],
      },
      primaryType: 'ReceiveWithAuthorization',
      message: { from: deps.wallet, to: deps.depositor, value: amount, validAfter: 0n, validBefore: deadline, nonce },
    });
    return { token: deps.token, from: deps.wallet, amount: amount.toString(), valid_after: '0', valid_before: deadline.toString(), nonce, signature };
  }
  const nonce = await deps.tokenNonce(deps.token, deps.wallet);
  const signature = await deps.signTypedData({
    domain,
    types: {
      Permit: [
        { name: 'owner', type: 'address' },
        { name: 'spender', type: 'address' },
        { name: 'value', type: 'uint256' },
        { name: 'nonce', type: 'uint256' },
        { name: 'deadline', type: 'uint256' },
      ],
    },
    primaryType: 'Permit',
    message: { owner: deps.wallet, spender: deps.depositor, value: amount, nonce, deadline },
  });
  return { token: deps.token, from: deps.wallet, amount: amount.toString(), valid_after: '0', deadline: deadline.toString(), nonce: nonce.toString(), signature };
}


// ---- the offer ----------------------------------------------------------------------------------

/** The build's gasless depositors and the token addresses they take. */
export interface GaslessAddresses {
  depositor: string;
  usdc: string;
  qrv: string;
  wendDepositor: string;
  wendUsdg: string;
}

export interface GaslessOffer {
  entry: GaslessEntry;
  chainId: number;
  token: Hex;
  depositor: Hex;
}

const isAddress = (v: string | undefined): v is Hex => typeof v === 'string' && /^0x[0-9a-fA-F]{40}$/.test(v);

/**
 * Whether a gas-covered deposit can be offered: the remote switch on, a wallet connected on a chain of
 * the table with a depositor configured, and the token's L1 address one the entry takes, credited
 * where the token goes (spot tokens to spot, the rest as margin).
 */
export function gaslessOffer(o: {
  enabled: boolean;
  chainId: number | null;
  wallet: string;
  token: { isSpot: boolean; l1Address: string } | null;
  addresses: GaslessAddresses;
}): GaslessOffer | null {
  if (!o.enabled || o.chainId === null || !isAddress(o.wallet) || !o.token || !isAddress(o.token.l1Address)) return null;
  const depositor = o.chainId === 4663 ? o.addresses.wendDepositor : o.addresses.depositor;
  if (!isAddress(depositor)) return null;
  const addressOf: Record<GaslessEntry['token'], string> = { USDC: o.addresses.usdc, QRV: o.addresses.qrv, USDG: o.addresses.wendUsdg };
  const wanted = o.token.l1Address.toLowerCase();
  const token = o.token;
  const entry = (GASLESS_TABLE[o.chainId] ?? []).find((e) => isAddress(addressOf[e.token]) && addressOf[e.token].toLowerCase() === wanted && (e.credits === 'spot') === token.isSpot);
  return entry ? { entry, chainId: o.chainId, token: token.l1Address as Hex, depositor } : null;
}

/** The entry's minimum as a decimal text in whole tokens ("1"). */
export function gaslessMinimumAmount(entry: GaslessEntry): string {
  const unit = 10n ** BigInt(entry.decimals);
  const whole = entry.minimum / unit;
  const frac = (entry.minimum % unit).toString().padStart(entry.decimals, '0').replace(/0+$/, '');
  return frac ? `${whole}.${frac}` : whole.toString();
}
