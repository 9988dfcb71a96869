// Nonces from the clock and client order indexes, on a fake clock.
import { createHash } from 'node:crypto';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetCommonPackageForTests } from '../../init/init_common_package';
import { webCryptoSha256 } from '../../init/web_crypto_sha256';
import {
  CLIENT_ORDER_INDEX_SLOT_KEY,
  FALLBACK_CLIENT_ORDER_INDEX,
  nextClientOrderIndex,
  parseStoredSlot,
  resetClientOrderIndexForTests,
} from './client_order_index';
import { getNextNonce, resetNoncesForTests } from './nonces';
import { ACCOUNT, FakeExchange, KEY } from './testing/fake_exchange';
import { vi } from 'vitest';

const T = Date.UTC(2026, 11, 13, 23, 0, 0, 500);
const S = Math.floor(T / 1000);

beforeEach(() => {
  vi.useFakeTimers({ now: T });
});
afterEach(() => {
  vi.useRealTimers();
  resetCommonPackageForTests();
  resetNoncesForTests();
  resetClientOrderIndexForTests();
});

/** The index composed independently: SHA-256 over (platform u16 LE, 10-minute bucket u64 LE). */
function expectedIndex(platform: number, seconds: number, counter: number, kind: number): number {
  const record = Buffer.alloc(10);
  record.writeUInt16LE(platform, 0);
  record.writeBigUInt64LE(BigInt(Math.floor(seconds / 600)), 2);
  const hashByte = BigInt(createHash('sha256').update(record).digest()[0]);
  return Number((BigInt(kind & 7) << 45n) | (BigInt(counter) << 40n) | (hashByte << 32n) | BigInt(seconds));
}

function fields(index: number) {
  const n = BigInt(index);
  return { seconds: Number(n & 0xffffffffn), hashByte: Number((n >> 32n) & 0xffn), counter: Number((n >> 40n) & 31n), kind: Number(n >> 45n) };
}

describe('nonces', () => {
  it('hands one pair clock nonces that strictly increase within a millisecond, and another key the clock', async () => {
    new FakeExchange().install();
    expect([await getNextNonce(ACCOUNT), await getNextNonce(ACCOUNT), await getNextNonce(ACCOUNT, KEY)]).toEqual([T, T + 1, T + 2]);
    expect(await getNextNonce(ACCOUNT, KEY + 1)).toBe(T);
    expect(await getNextNonce(ACCOUNT + 1, KEY)).toBe(T);
    vi.setSystemTime(T + 1);
    // the clock has not passed the last nonce yet
    expect(await getNextNonce(ACCOUNT)).toBe(T + 3);
    vi.setSystemTime(T + 10);
    expect(await getNextNonce(ACCOUNT)).toBe(T + 10);
  });

  it('asks the exchange for the next nonce when local nonces are off', async () => {
    const exchange = new FakeExchange().on('/api/v1/nextNonce', { json: { code: 200, nonce: 41 } }).install({ skipNonce: false });
    expect(await getNextNonce(ACCOUNT)).toBe(41);
    const [request] = exchange.to('/api/v1/nextNonce');
    expect([request.query.get('account_index'), request.query.get('api_key_index')]).toEqual([String(ACCOUNT), String(KEY)]);
  });
});

describe('client order indexes', () => {
  it('gives 33 orders of one second the counters 0 to 31 and then the next second, and stores the slot', async () => {
    const exchange = new FakeExchange().install();
    const indexes: number[] = [];
    for (let i = 0; i < 33; i++) indexes.push(await nextClientOrderIndex());
    expect(indexes.map((i) => [fields(i).seconds, fields(i).counter])).toEqual([
      ...Array.from({ length: 32 }, (_, c) => [S, c]),
      [S + 1, 0],
    ]);
    expect(indexes[0]).toBe(expectedIndex(0, S, 0, 0));
    expect(indexes[32]).toBe(expectedIndex(0, S + 1, 0, 0));
    expect(exchange.storage.getItem(CLIENT_ORDER_INDEX_SLOT_KEY)).toBe(`${S + 1}:0`);
    // the clock catches up with the borrowed second
    vi.setSystemTime(T + 1000);
    expect(fields(await nextClientOrderIndex())).toMatchObject({ seconds: S + 1, counter: 1 });
    vi.setSystemTime(T + 5000);
    expect(fields(await nextClientOrderIndex())).toMatchObject({ seconds: S + 5, counter: 0 });
  });

  it.each([
    ['a slot whose seconds are not a number', 'abc:3', [S, 0]],
    ['a slot with three parts', `${S + 9}:1:2`, [S, 0]],
    ['a negative counter', `${S + 9}:-1`, [S, 0]],
    ['seconds beyond 32 bits', `${2 ** 32}:0`, [S, 0]],
    ['a slot ahead of the clock', `${S + 100}:7`, [S + 100, 8]],
    ['a slot ahead of the clock without a counter', `${S + 100}`, [S + 100, 1]],
    ['a full second ahead of the clock', `${S + 100}:31`, [S + 101, 0]],
    ['a slot behind the clock', `${S - 100}:30`, [S, 0]],
  ])('reads %s from storage', async (_name, stored, [seconds, counter]) => {
    const exchange = new FakeExchange().install();
    exchange.storage.setItem(CLIENT_ORDER_INDEX_SLOT_KEY, stored);
    expect(fields(await nextClientOrderIndex())).toMatchObject({ seconds, counter });
  });

  it('continues after another tab, keeps counting when storage fails, and never shares a slot between concurrent draws', async () => {
    const exchange = new FakeExchange().install();
    await nextClientOrderIndex();
    exchange.storage.setItem(CLIENT_ORDER_INDEX_SLOT_KEY, `${S}:9`); // another tab drew up to 9
    expect(fields(await nextClientOrderIndex()).counter).toBe(10);
    exchange.storage.getItem = () => {
      throw new Error('denied');
    };
    exchange.storage.setItem = () => {
      throw new Error('quota');
    };
    const drawn = await Promise.all(Array.from({ length: 5 }, () => nextClientOrderIndex()));
    expect(drawn.map((i) => fields(i).counter)).toEqual([11, 12, 13, 14, 15]);
  });

  it.each([
    [0, 0],
    [3, 3],
    [4, 4],
    [9, 1],
  ])('keeps kind %i as %i in the top bits, beside the platform hash', async (kind, bits) => {
    new FakeExchange().install({ getPlatform: () => 2 });
    const index = await nextClientOrderIndex(kind);
    expect(index).toBe(expectedIndex(2, S, 0, bits));
    expect(index).toBeLessThan(2 ** 48);
  });

  it('still carries the hash byte without Web Crypto, and reports that once', async () => {
    const exchange = new FakeExchange().install({ sha256: webCryptoSha256(() => undefined) });
    expect(await nextClientOrderIndex()).toBe(expectedIndex(0, S, 0, 0));
    expect(await nextClientOrderIndex()).toBe(expectedIndex(0, S, 1, 0));
    expect(exchange.capture).toHaveBeenCalledTimes(1);
    expect(exchange.capture).toHaveBeenCalledWith(new Error('sha256: crypto.subtle is not available'), { tags: { feature: 'client_order_index' } });
  });

  it('answers 111 in a core that was never initialised', async () => {
    expect(await nextClientOrderIndex()).toBe(FALLBACK_CLIENT_ORDER_INDEX);
  });

  it('parses only "seconds:counter" of decimal integers', () => {
    expect(parseStoredSlot('12:3')).toEqual({ seconds: 12, counter: 3 });
    expect(parseStoredSlot('12:')).toEqual({ seconds: 12, counter: 0 });
    for (const bad of [null, '', '1e3:0', '12:3.5', ' 12:3', '0x10:1', '9007199254740993:0']) expect(parseStoredSlot(bad)).toBeNull();
  });
});
