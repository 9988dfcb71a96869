import { getAddress, parseSignature, verifyTypedData, type Hex } from 'viem';
import { privateKeyToAccount } from 'viem/accounts';
import { ExchangeError } from '../errors.ts';
import { L1_CONTRACTS, RELAYER, RELAYER_KEY } from '../chain/addresses.ts';
import type { EvmChain } from '../chain/chain.ts';
import { call } from '../chain/deploy.ts';

/** The relay refused a deposit the chain would not take (an expired or used authorization, a short balance ...). */
export const GASLESS_REFUSED_CODE = 23001;

const RELAY_GAS = 500_000n;
const RELAY_FEE = 2_000_000_000n;
const QRV_ASSET = 2;
const ROUTE_SPOT = 1;

export interface GaslessRequest {
  token: string;
  from: string;
  amount: string;
  signature: string;
  valid_after: string;
  valid_before?: string;
  deadline?: string;
  nonce?: string;
}

const isAddress = (v: string) => /^0x[0-9a-fA-F]{40}$/.test(v);
const uint = (v: string | undefined, name: string): bigint => {
  if (v === undefined || !/^\d{1,78}$/.test(v)) throw new ExchangeError(20001, `invalid param: ${name}`);
  return BigInt(v);
};

/**
 * The exchange's relay of gas-covered deposits: checks the wallet's typed signature (a USDC
 * `ReceiveWithAuthorization` or a QRV `Permit` naming the gasless depositor), then sends the
 * depositor's call from the relayer, paying its gas. Answers the relay transaction's hash.
 */
export async function relayGaslessDeposit(chain: EvmChain, r: GaslessRequest): Promise<Hex> {
  if (!isAddress(r.token ?? '')) throw new ExchangeError(20001, 'invalid param: token');
  if (!isAddress(r.from ?? '')) throw new ExchangeError(20001, 'invalid param: from');
  if (!/^0x[0-9a-fA-F]{130}$/.test(r.signature ?? '')) throw new ExchangeError(20001, 'invalid param: signature');
  const token = getAddress(r.token);
  const from = getAddress(r.from);
  const value = uint(r.amount, 'amount');
  const validAfter = uint(r.valid_after, 'valid_after');
  const signature = r.signature as Hex;
  const depositor = L1_CONTRACTS.gaslessDepositor;
  const { v, r: sr, s } = parseSignature(signature);
  let data: Hex;
  let valid: boolean;
  if (token === getAddress(L1_CONTRACTS.usdc)) {
    const validBefore = uint(r.valid_before, 'valid_before');
    if (!/^0x[0-9a-fA-F]{64}$/.test(r.nonce ?? '')) throw new ExchangeError(20001, 'invalid param: nonce');
    const nonce = r.nonce as Hex;
    valid = await verifyTypedData({
      address: from,
      domain: { name: 'USD Coin', version: '2', chainId: chain.chainId, verifyingContract: token },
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
      message: { from, to: depositor, value, validAfter, validBefore, nonce },
      signature,
    });
    data = call('GaslessDepositor', 'depositWithAuthorization', [from, value, validAfter, validBefore, nonce, Number(v), sr, s]);
  } else if (token === getAddress(L1_CONTRACTS.qrv)) {
    const deadline = uint(r.deadline, 'deadline');
    const nonce = uint(r.nonce, 'nonce');
    valid = await verifyTypedData({
      address: from,
      domain: { name: 'Quarvel', version: '1', chainId: chain.chainId, verifyingContract: token },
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
      message: { owner: from, spender: depositor, value, nonce, deadline },
      signature,
    });
    data = call('GaslessDepositor', 'depositWithPermit', [token, QRV_ASSET, ROUTE_SPOT, from, value, deadline, Number(v), sr, s]);
  } else {
    throw new ExchangeError(20001, 'invalid param: token is not taken by the gasless depositor');
  }
  if (!valid) throw new ExchangeError(21120, 'invalid signature');

  return chain.exclusive(async () => {
    // the relayer pays only for what the chain will take
    try {
      await chain.simulate({ from: RELAYER, to: depositor, data, gas: RELAY_GAS });
    } catch (e) {
      throw new ExchangeError(GASLESS_REFUSED_CODE, `gasless deposit refused: ${(e as Error).message}`);
    }
    const raw = await privateKeyToAccount(RELAYER_KEY).signTransaction({
      type: 'eip1559',
      chainId: chain.chainId,
      nonce: Number(await chain.nonce(RELAYER)),
      to: depositor,
      data,
      gas: RELAY_GAS,
      maxFeePerGas: RELAY_FEE,
      maxPriorityFeePerGas: 0n,
    });
    return chain.submitRaw(raw);
  });
}
