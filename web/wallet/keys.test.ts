import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { InsufficientL1GasError } from '../core/errors/errors';
import {
  accessText,
  firstFreeUserSlot,
  generateKeys,
  hasGasForChangePubKey,
  isUserCancellation,
  isValidGenerateIndex,
  registerKey,
  revokeKey,
  singleSignatureSeed,
  twoSignatureSeed,
  type GenerateDeps,
  type RegisterDeps,
  type RegisterInput,
} from './keys';

const key = (api_key_index: number, public_key = 'ab'.repeat(40)) => ({ api_key_index, public_key });

describe('first free user slot', () => {
  it.each<[string, { api_key_index: number; public_key: string }[], string | null, number | null]>([
    ['keys 4, 5 and 7', [key(4), key(5), key(7)], null, 6],
    ['the exchange slots 0-3 are never offered', [key(0), key(1), key(2), key(3)], null, 4],
    ['a revoked slot (zeros) is free', [key(4, '0'.repeat(80))], null, 4],
    ['a revoked slot written with 0x is free', [key(4, '0x' + '0'.repeat(80)), key(5)], null, 4],
    ['all of 4..254 used', Array.from({ length: 251 }, (_, i) => key(i + 4)), null, null],
    ['157 is skipped in the wendmark edition', Array.from({ length: 153 }, (_, i) => key(i + 4)), 'wendmark-mainnet', 158],
    ['157 is offered in the main edition', Array.from({ length: 153 }, (_, i) => key(i + 4)), 'mainnet', 157],
  ])('%s', (_name, keys, env, expected) => {
    expect(firstFreeUserSlot(keys, env)).toBe(expected);
  });

  it.each([
    ['4', true],
    ['254', true],
    ['3', false],
    ['255', false],
    ['', false],
    ['4.5', false],
    ['-4', false],
  ])('generate index %j is valid: %s', (text, valid) => {
    expect(isValidGenerateIndex(text, 'mainnet')).toBe(valid);
  });

  it('refuses 157 only in the wendmark edition', () => {
    expect(isValidGenerateIndex('157', 'wendmark-testnet')).toBe(false);
    expect(isValidGenerateIndex('157', 'mainnet')).toBe(true);
  });
});

describe('the access text and the seeds', () => {
  it('is the access text byte for byte', () => {
    expect(accessText(304, 1765670400123)).toBe(
      'Access Quarvel account.\n\nOnly sign this message for a trusted client!\nChain ID: 304\n\nTimestamp: 1765670400123.',
    );
  });

  it('doubles the signature text with as many secure-random hex digits as it has characters', () => {
    const requested: number[] = [];
    const random = (n: number) => {
      requested.push(n);
      return new Uint8Array(n).fill(0xa5);
    };
    const signature = '0x' + '1'.repeat(130);
    const seed = twoSignatureSeed(signature, random);
    expect(seed).toHaveLength(264);
    expect(seed.startsWith(signature)).toBe(true);
    expect(seed.slice(132)).toBe('a5'.repeat(66));
    expect(requested).toEqual([66]);
    // an odd length takes the extra byte and cuts the last digit
    expect(twoSignatureSeed('0x123', random)).toBe('0x123' + 'a5a5a');
  });

  it('makes a single-signature seed of 132 random bytes as 264 lower-case hex digits', () => {
    const seed = singleSignatureSeed((n) => Uint8Array.from({ length: n }, (_, i) => i));
    expect(seed).toMatch(/^[0-9a-f]{264}$/);
    expect(seed.slice(0, 8)).toBe('00010203');
  });
});

function generateDeps(over: Partial<GenerateDeps> = {}): GenerateDeps & { signed: string[] } {
  const signed: string[] = [];
  return {
    signed,
    checkSecureRandom: () => true,
    randomBytes: () => (n) => new Uint8Array(n).fill(1),
    signMessage: async (m) => {
      signed.push(m);
      return '0x' + 'cd'.repeat(65);
    },
    walletChainId: async () => 1,
    l1ChainId: 1,
    switchChain: vi.fn(async () => {}),
    l2ChainId: 304,
    now: () => 1000,
    nextNonce: async () => 0,
    loadSignerModule: async () => undefined,
    createClient: async (a) => ({ pk: 'pk-' + a.apiKeyIndex, prv: 'prv', body: `body for ${a.nonce}` }),
    afterInstall: vi.fn(),
    sessionSlot: () => 0,
    setProof: vi.fn(),
    capture: vi.fn(),
    sleep: async () => {},
    ...over,
  };
}

const generateInput = { accountIndex: 7, apiKeyIndex: 0, useL1: false, isEmbeddedWallet: false, singleSignature: false, cancel: { cancelled: false } };

describe('generate keys', () => {
  it('signs the access text, takes the slot nonce and creates the client with the seed', async () => {
    const createClient = vi.fn(async () => ({ pk: 'pk', prv: 'prv', body: 'body' }));
    const deps = generateDeps({ createClient, nextNonce: async () => 3 });
    const keys = await generateKeys(generateInput, deps);
    expect(deps.signed).toEqual([accessText(304, 1000)]);
    expect(createClient).toHaveBeenCalledWith({ seed: keys.seed, chainId: 304, accountIndex: 7, nonce: 3, apiKeyIndex: 0 });
    expect(keys).toMatchObject({ pk: 'pk', prv: 'prv', body: 'body', nonce: 3, useL1: false });
    expect(deps.afterInstall).toHaveBeenCalled();
    // the proof is kept only on the L1 path
    expect(deps.setProof).not.toHaveBeenCalled();
  });

  it('asks no signature in single-signature mode', async () => {
    const deps = generateDeps();
    const keys = await generateKeys({ ...generateInput, singleSignature: true }, deps);
    expect(deps.signed).toEqual([]);
    expect(keys.seed).toHaveLength(264);
  });

  it('on the L1 path moves the wallet to the L1 chain (going on when it refuses) and keeps the proof of the session slot', async () => {
    const deps = generateDeps({ walletChainId: async () => 5, switchChain: vi.fn(async () => Promise.reject(new Error('no'))) });
    await generateKeys({ ...generateInput, useL1: true }, deps);
    expect(deps.switchChain).toHaveBeenCalledWith(1);
    expect(deps.capture).toHaveBeenCalledWith(expect.any(Error), { tags: { context: 'switch_network_error' } });
    expect(deps.setProof).toHaveBeenCalledWith({ message: accessText(304, 1000), signature: '0x' + 'cd'.repeat(65) });
  });

  it.each<[string, Partial<GenerateDeps>, string]>([
    ['no secure random source', { randomBytes: () => null }, 'Secure random generator unavailable'],
    ['an empty signature', { signMessage: async () => '' }, 'Wallet returned an empty signature'],
    ['a nonce request that fails', { nextNonce: async () => Promise.reject(new TypeError('fetch failed')) }, 'Failed to get nonce'],
  ])('fails on %s', async (_name, over, message) => {
    await expect(generateKeys(generateInput, generateDeps(over))).rejects.toThrow(message);
  });

  it('lets an exchange error of the nonce request through', async () => {
    const error = Object.assign(new Error('account not found'), { code: 21100 });
    await expect(generateKeys(generateInput, generateDeps({ nextNonce: async () => Promise.reject(error) }))).rejects.toBe(error);
  });

  it('stops with a cancellation when the dialog closed while the wallet signed', async () => {
    const cancel = { cancelled: false };
    const deps = generateDeps({
      signMessage: async () => {
        cancel.cancelled = true;
        return '0x11';
      },
    });
    const failure = await generateKeys({ ...generateInput, cancel }, deps).catch((e: unknown) => e);
    expect((failure as Error).message).toBe('Canceled sign message');
    expect(isUserCancellation(failure)).toBe(true);
  });
});

describe('register key', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const PK = 'ab'.repeat(40);
  const input: RegisterInput = { accountIndex: 7, apiKeyIndex: 0, pk: PK, message: 'text', nonce: 0, useL1: false, shouldRefreshKey: false, finishAfterSend: false, cancel: { cancelled: false } };

  function registerDeps(over: Partial<RegisterDeps> = {}): RegisterDeps & { polls: number[] } {
    const polls: number[] = [];
    return {
      polls,
      slotPublicKey: async () => {
        polls.push(Date.now());
        return undefined;
      },
      signMessage: vi.fn(async () => '0x' + '22'.repeat(65)),
      sessionSlot: () => 0,
      setProof: vi.fn(),
      sendChangePubKey: vi.fn(async () => ({})),
      l1: () => ({
        changePubKey: vi.fn(async () => '0xfeed' as const),
        waitForReceipt: () => new Promise(() => {}),
        nativeSymbol: 'ETH',
        networkName: 'Ethereum',
      }),
      sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
      translate: (_k, english, values) => Object.entries(values ?? {}).reduce((t, [k, v]) => t.replace(`{{${k}}}`, v), english),
      ...over,
    };
  }

  it.each([
    ['layer 2', false, 60, 2_000],
    ['L1', true, 90, 10_000],
  ])('waits on %s for %i rounds of %i ms, then times out', async (_name, useL1, rounds, interval) => {
    const deps = registerDeps();
    const start = Date.now();
    const done = registerKey({ ...input, useL1, shouldRefreshKey: true }, deps).catch((e: Error) => e);
    await vi.advanceTimersByTimeAsync(rounds * interval + 1);
    const failure = await done;
    expect((failure as Error).message).toBe('Timeout waiting for api key update');
    expect(deps.polls).toHaveLength(rounds);
    expect(deps.polls[0] - start).toBe(interval);
    expect(deps.polls[rounds - 1] - start).toBe(rounds * interval);
  });

  it('signs, sends without waiting for confirmation, then ends when the exchange reports the key', async () => {
    let reported: string | undefined;
    const deps = registerDeps({ slotPublicKey: async () => reported });
    const done = registerKey(input, deps);
    await vi.advanceTimersByTimeAsync(4_000);
    expect(deps.sendChangePubKey).toHaveBeenCalledWith({ accountIndex: 7, signature: '0x' + '22'.repeat(65), nonce: 0, apiKeyIndex: 0 });
    expect(deps.setProof).toHaveBeenCalledWith({ message: 'text', signature: '0x' + '22'.repeat(65) });
    reported = '0x' + PK.toUpperCase();
    await vi.advanceTimersByTimeAsync(2_000);
    await expect(done).resolves.toBeUndefined();
  });

  it('ends at once, without a wallet signature, when the exchange already reports the key', async () => {
    const deps = registerDeps({ slotPublicKey: async () => PK });
    await registerKey(input, deps);
    expect(deps.signMessage).not.toHaveBeenCalled();
    expect(deps.sendChangePubKey).not.toHaveBeenCalled();
  });

  it('counts a failed key request as "not yet"', async () => {
    let calls = 0;
    const deps = registerDeps({
      slotPublicKey: async () => {
        calls += 1;
        if (calls < 3) throw new Error('network');
        return PK;
      },
    });
    const done = registerKey({ ...input, shouldRefreshKey: true }, deps);
    await vi.advanceTimersByTimeAsync(6_000);
    await expect(done).resolves.toBeUndefined();
  });

  it('turns an L1 wallet error for lack of funds into the gas text', async () => {
    const deps = registerDeps({
      l1: () => ({
        changePubKey: async () => Promise.reject(Object.assign(new Error('Execution reverted'), { cause: { details: 'insufficient funds for gas * price + value' } })),
        waitForReceipt: async () => ({ status: 'success' }),
        nativeSymbol: 'ETH',
        networkName: 'Sepolia',
      }),
    });
    const failure = await registerKey({ ...input, useL1: true }, deps).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(InsufficientL1GasError);
    expect((failure as Error).message).toBe('You need ETH on Sepolia to pay the gas fee for L1 authentication');
  });

  it('ends the L1 wait with "Transaction reverted on L1" once the receipt says so', async () => {
    const deps = registerDeps({
      l1: () => ({ changePubKey: async () => '0xfeed', waitForReceipt: async () => ({ status: 'reverted' }), nativeSymbol: 'ETH', networkName: 'Ethereum' }),
    });
    const done = registerKey({ ...input, useL1: true, shouldRefreshKey: true }, deps).catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await done).toBe('Transaction reverted on L1');
    expect(deps.polls).toHaveLength(0);
  });

  it('honours the cancel flag between rounds unless the flow finishes after sending', async () => {
    const cancel = { cancelled: false };
    const deps = registerDeps();
    const cancelled = registerKey({ ...input, cancel }, deps).catch((e: Error) => e.message);
    const kept = registerKey({ ...input, cancel, finishAfterSend: true }, deps).catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(2_000);
    cancel.cancelled = true;
    await vi.advanceTimersByTimeAsync(2_000);
    expect(await cancelled).toBe('Canceled sign message');
    await vi.advanceTimersByTimeAsync(120_000);
    expect(await kept).toBe('Timeout waiting for api key update');
  });
});

describe('revoke key', () => {
  const deps = (over = {}) => ({
    stopStrategies: vi.fn(async () => {}),
    nextNonce: async () => 4,
    revokeBody: async () => 'revoke text',
    signMessage: async () => '0xsig',
    sendRevoke: vi.fn(async () => ({})),
    ...over,
  });

  it('stops strategies first, then signs the revoke text and sends it', async () => {
    const d = deps();
    await revokeKey({ accountIndex: 7, apiKeyIndex: 5 }, d);
    expect(d.stopStrategies).toHaveBeenCalled();
    expect(d.sendRevoke).toHaveBeenCalledWith({ accountIndex: 7, apiKeyIndex: 5, signature: '0xsig', nonce: 4 });
  });

  it.each<[string, object, string]>([
    ['no nonce', { nextNonce: async () => Promise.reject(new Error('x')) }, 'Failed to get nonce'],
    ['no body', { revokeBody: async () => undefined }, 'Failed to get revoke transaction body'],
    ['an empty signature', { signMessage: async () => '' }, 'Failed to sign message'],
  ])('fails with %s', async (_name, over, message) => {
    const d = deps(over);
    await expect(revokeKey({ accountIndex: 7, apiKeyIndex: 5 }, d)).rejects.toThrow(message);
    expect(d.sendRevoke).not.toHaveBeenCalled();
  });
});

describe('L1 gas check', () => {
  const GAS = 100_000n;
  const FEE = 10n;
  it.each<[string, { balance: bigint | Error; code?: string; estimate?: bigint | Error }, boolean]>([
    ['enough for gas x max fee', { balance: GAS * FEE }, true],
    ['one wei short', { balance: GAS * FEE - 1n }, false],
    ['nothing at all', { balance: 0n }, false],
    ['a contract wallet', { balance: 0n, code: '0x6080' }, true],
    ['a delegated account is a plain account', { balance: 0n, code: '0xef0100' + '11'.repeat(20) }, false],
    ['an unreadable balance', { balance: new Error('rpc down') }, true],
    ['a failed estimate', { balance: 1n, estimate: new Error('revert') }, true],
  ])('%s -> %s', async (_name, c, expected) => {
    const value = <T>(v: T | Error) => (v instanceof Error ? Promise.reject(v) : Promise.resolve(v));
    expect(
      await hasGasForChangePubKey({
        balance: () => value(c.balance),
        code: async () => c.code ?? '0x',
        estimateGas: () => value(c.estimate ?? GAS),
        maxFeePerGas: async () => FEE,
      }),
    ).toBe(expected);
  });
});
