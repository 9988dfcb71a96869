import { webcrypto } from 'node:crypto';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { HandOffError } from '../../services/desktop/hand_off';
import { sealHandOff } from './handoff_token';
import { receiveHandoff, type ReceiveHandOffDeps } from './receive_handoff';

const subtle = webcrypto.subtle as unknown as SubtleCrypto;
const random = (n: number) => webcrypto.getRandomValues(new Uint8Array(n));
const T = 1_800_000_000;
const KEY = { address: '0xAbCd000000000000000000000000000000001234', accountIndex: 7, seed: '01'.repeat(40), pk: '02'.repeat(40) };
let token = '';

beforeAll(async () => {
  token = await sealHandOff({ key: KEY, passcode: 'PASSCODE01', t: T, l: 'ab'.repeat(32), random, subtle });
});

function deps(overrides: Partial<ReceiveHandOffDeps> = {}) {
  const log: string[] = [];
  const d: ReceiveHandOffDeps = {
    subtle: () => subtle,
    nowMs: () => (T + 60) * 1000,
    removePasskeyEntry: (a, k) => void log.push(`remove passkey ${a}/${k}`),
    storeKey: async (a, k, s) => void log.push(`store ${a}/${k} ${s.seed.slice(0, 4)} ${s.pk.slice(0, 4)}`),
    switchAccount: (acc) => void log.push(`switch ${acc.accountIndex} ${acc.address}`),
    sleep: async (ms) => void log.push(`sleep ${ms}`),
    ...overrides,
  };
  return { d, log };
}

async function codeOf(p: Promise<unknown>) {
  return p.then(
    (v) => v,
    (e: unknown) => (e instanceof HandOffError ? `error ${e.code}` : `other ${String(e)}`),
  );
}

describe('receiveHandoff', () => {
  it('asks with the account and address, then replaces the QR slot key, switches and settles', async () => {
    const { d, log } = deps();
    const confirm = vi.fn(async () => true);
    expect(await receiveHandoff({ token, password: 'PASSCODE01', settleDelayMs: 500, confirm }, d)).toBe('received');
    expect(confirm).toHaveBeenCalledWith({ accountIndex: 7, address: KEY.address });
    expect(log).toEqual(['remove passkey 7/1', 'store 7/1 0101 0202', `switch 7 ${KEY.address}`, 'sleep 500']);
  });

  it('stores nothing when the user declines', async () => {
    const { d, log } = deps();
    expect(await receiveHandoff({ token, password: 'PASSCODE01', settleDelayMs: 5000, confirm: async () => false }, d)).toBe('declined');
    expect(log).toEqual([]);
  });

  it('fails with exactly the two codes and touches nothing on failure', async () => {
    const cases: [string, Partial<ReceiveHandOffDeps>, string, string][] = [
      ['expired with the right passcode', { nowMs: () => (T + 121) * 1000 }, 'PASSCODE01', 'error expired'],
      ['wrong passcode', {}, 'PASSCODE02', 'error invalid'],
      ['no Web Crypto', { subtle: () => undefined }, 'PASSCODE01', 'error invalid'],
      ['vault refuses the key', { storeKey: () => Promise.reject(new Error('quota')) }, 'PASSCODE01', 'error invalid'],
    ];
    for (const [name, over, password, want] of cases) {
      const { d, log } = deps(over);
      expect([name, await codeOf(receiveHandoff({ token, password, settleDelayMs: 0 }, d))]).toEqual([name, want]);
      expect(log.filter((l) => l.startsWith('switch'))).toEqual([]);
    }
  });
});
