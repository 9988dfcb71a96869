import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { verifyTypedData, type Hex } from 'viem';
import { generatePrivateKey, privateKeyToAccount } from 'viem/accounts';
import { FetchError, ResponseError } from '../../core/rest/runtime';
import {
  createIntentAddressRetried,
  depositOnL1,
  ExchangeAnswerError,
  L1_TRACK_TIMEOUT_TEXT,
  relayGasless,
  trackL1Transaction,
  type L1DepositDeps,
} from './deposit_flow';
import { GASLESS_TABLE, signGasless } from './gasless';

/** An exchange refusal as the REST client throws it. */
const refusal = (code: number, message = 'refused', status = 400) => new ResponseError(new Response(JSON.stringify({ code, message }), { status }));

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

const timerDeps = () => ({ sleep: (ms: number) => new Promise<void>((r) => setTimeout(r, ms)), now: () => Date.now() });

describe('following an L1 deposit on the exchange', () => {
  it('21500 twice, then the transaction: asked three times, 3 s apart', async () => {
    const answers = [refusal(21500), refusal(21500)];
    const calls: number[] = [];
    const start = Date.now();
    const txFromL1TxHash = vi.fn(async () => {
      calls.push(Date.now() - start);
      const next = answers.shift();
      if (next) throw next;
      return { event_info: '{}' };
    });
    const done = trackL1Transaction('0xabc', { txFromL1TxHash, ...timerDeps() });
    await vi.advanceTimersByTimeAsync(6_000);
    await expect(done).resolves.toEqual({ event_info: '{}' });
    expect(calls).toEqual([0, 3_000, 6_000]);
  });

  it.each([
    ['a dropped connection', () => new FetchError(new Error('offline'))],
    ['a message "transaction not found"', () => refusal(29500, 'transaction not found')],
    ['an answer without a code', () => new ResponseError(new Response('<html>bad gateway</html>', { status: 502 }))],
  ])('%s waits like 21500', async (_n, error) => {
    let first = true;
    const done = trackL1Transaction('0xabc', {
      txFromL1TxHash: async () => {
        if (first) {
          first = false;
          throw error();
        }
        return { event_info: '' };
      },
      ...timerDeps(),
    });
    await vi.advanceTimersByTimeAsync(3_000);
    await expect(done).resolves.toEqual({ event_info: '' });
  });

  it('an exchange failure in event_info ends it with TxFailed:', async () => {
    await expect(trackL1Transaction('0xabc', { txFromL1TxHash: async () => ({ event_info: '{"ae":"deposit limit"}' }), ...timerDeps() })).rejects.toThrow('TxFailed:deposit limit');
  });

  it('another exchange error ends it at once', async () => {
    const fetch = vi.fn(async () => {
      throw refusal(20001, 'invalid param: hash');
    });
    await expect(trackL1Transaction('0xabc', { txFromL1TxHash: fetch, ...timerDeps() })).rejects.toBeInstanceOf(ExchangeAnswerError);
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it('gives up at 10 minutes with the timeout text', async () => {
    const fetch = vi.fn(async () => {
      throw refusal(21500);
    });
    const done = trackL1Transaction('0xabc', { txFromL1TxHash: fetch, ...timerDeps() });
    const seen = expect(done).rejects.toThrow(L1_TRACK_TIMEOUT_TEXT);
    await vi.advanceTimersByTimeAsync(600_000);
    await seen;
    expect(fetch).toHaveBeenCalledTimes(200);
  });
});

describe('the L1 deposit', () => {
  const USDC = { asset_id: 3, symbol: 'USDC', l1_address: '0x' + '3'.repeat(40) };
  const rollup = ('0x' + 'r'.repeat(0) + 'a'.repeat(40)) as Hex;
  function deps(allowance: bigint, approveStatus: 'success' | 'reverted' = 'success') {
    const log: string[] = [];
    const d: L1DepositDeps = {
      rollup,
      wallet: ('0x' + 'b'.repeat(40)) as Hex,
      allowance: async () => allowance,
      approve: async (_t, spender, amount) => {
        log.push(`approve ${spender === rollup ? 'rollup' : spender} ${amount}`);
        return '0x01';
      },
      deposit: async (a) => {
        log.push(`deposit ${a.assetIndex} ${a.route} ${a.amount} value ${a.value}`);
        return '0x02';
      },
      waitForReceipt: async () => ({ status: approveStatus }),
    };
    return { d, log };
  }
  it.each([
    ['allowance short: approve the amount, then deposit', 4_999_999n, ['approve rollup 5000000', 'deposit 3 0 5000000 value 0']],
    ['allowance enough: no approval', 5_000_000n, ['deposit 3 0 5000000 value 0']],
  ])('%s', async (_n, allowance, expected) => {
    const { d, log } = deps(allowance);
    await expect(depositOnL1({ asset: USDC, amount: 5_000_000n, route: 0 }, d)).resolves.toBe('0x02');
    expect(log).toEqual(expected);
  });
  it('ETH goes as value without an allowance; a reverted approval stops before the deposit', async () => {
    const eth = deps(0n);
    await depositOnL1({ asset: { asset_id: 1, symbol: 'ETH', l1_address: '' }, amount: 10n, route: 1 }, eth.d);
    expect(eth.log).toEqual(['deposit 1 1 10 value 10']);
    const reverted = deps(0n, 'reverted');
    await expect(depositOnL1({ asset: USDC, amount: 1n, route: 0 }, reverted.d)).rejects.toThrow('Approve failed');
    expect(reverted.log).toEqual(['approve rollup 1']);
    await expect(depositOnL1({ asset: undefined, amount: 1n, route: 0 }, reverted.d)).rejects.toThrow('Asset not found');
  });
});

describe('gasless relay', () => {
  it.each([
    ['busy three times, then relayed', 3, 'relayed'],
    ['busy four times: fails on the fourth answer', 4, 'fail'],
  ])('%s', async (_n, busy, outcome) => {
    let left = busy;
    const send = vi.fn(async () => {
      if (left-- > 0) throw refusal(23000, 'relayer busy');
      return { tx_hash: '0xfeed' };
    });
    const done = relayGasless(send, (ms) => new Promise<void>((r) => setTimeout(r, ms)));
    const check = outcome === 'fail' ? expect(done).rejects.toMatchObject({ code: 23000 }) : expect(done).resolves.toEqual({ tx_hash: '0xfeed' });
    await vi.advanceTimersByTimeAsync(4_500);
    await check;
    expect(send).toHaveBeenCalledTimes(4);
  });

  it('signs an authorization the token would accept, and a permit with the token nonce', async () => {
    vi.useRealTimers();
    const account = privateKeyToAccount(generatePrivateKey());
    const token = ('0x' + '4'.repeat(40)) as Hex;
    const depositor = ('0x' + '5'.repeat(40)) as Hex;
    const deps = {
      chainId: 1,
      wallet: account.address,
      depositor,
      token,
      nowSec: () => 1_000,
      randomBytes32: () => ('0x' + '7'.repeat(64)) as Hex,
      tokenNonce: async () => 4n,
      signTypedData: (d: any) => account.signTypedData(d),
    };
    const [usdc, qrv] = GASLESS_TABLE[1]!;
    const auth = await signGasless(usdc!, 2_000_000n, deps);
    expect(auth).toMatchObject({ amount: '2000000', valid_after: '0', valid_before: '2800', nonce: '0x' + '7'.repeat(64) });
    expect(
      await verifyTypedData({
        address: account.address,
        domain: { name: 'USD Coin', version: '2', chainId: 1, verifyingContract: token },
        types: { ReceiveWithAuthorization: [{ name: 'from', type: 'address' }, { name: 'to', type: 'address' }, { name: 'value', type: 'uint256' }, { name: 'validAfter', type: 'uint256' }, { name: 'validBefore', type: 'uint256' }, { name: 'nonce', type: 'bytes32' }] },
        primaryType: 'ReceiveWithAuthorization',
        message: { from: account.address, to: depositor, value: 2_000_000n, validAfter: 0n, validBefore: 2800n, nonce: ('0x' + '7'.repeat(64)) as Hex },
        signature: auth.signature,
      }),
    ).toBe(true);
    const permit = await signGasless(qrv!, 10n ** 18n, deps);
    expect(permit).toMatchObject({ nonce: '4', deadline: '2800' });
    await expect(signGasless(usdc!, 999_999n, deps)).rejects.toThrow('Minimum gasless deposit is 1 USDC');
  });
});

describe('intent addresses', () => {
  it.each([
    ['503 three times, then the address', 3, 'ok'],
    ['503 four times: fails', 4, 'fail'],
  ])('%s', async (_n, unavailable, outcome) => {
    let left = unavailable;
    const create = vi.fn(async () => {
      if (left-- > 0) throw refusal(503, 'service unavailable', 503);
      return { intent_address: '0xi' };
    });
    const done = createIntentAddressRetried(create);
    if (outcome === 'ok') await expect(done).resolves.toEqual({ intent_address: '0xi' });
    else await expect(done).rejects.toBeTruthy();
    expect(create).toHaveBeenCalledTimes(4);
  });
});
