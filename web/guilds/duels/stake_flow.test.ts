import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TxError } from '../../core/errors/errors';
import { runStake, type StakeServices } from './stake_flow';
import type { DuelReply } from './duel_rules';

const pinned = { duelId: 9, escrow: 77, amount: '100000000', memo: 'ab'.repeat(32), deadlineMs: 0 };
const done = { code: 200 } as DuelReply;
const mine = { code: 200, duel: { duel_id: 9 } } as DuelReply;

class CodeError extends Error {
  constructor(readonly code: number) {
    super(`code ${code}`);
  }
}

function services(answers: (number | 'ok')[], send: () => Promise<unknown> = async () => ({})) {
  const reports: number[] = [];
  const signed: unknown[] = [];
  const s: StakeServices = {
    signTransfer: async (t) => {
      signed.push(t);
      return { txHash: 'h1', send };
    },
    report: async () => {
      reports.push(Date.now());
      const a = answers.shift() ?? 'ok';
      if (a === 'ok') return done;
      throw new CodeError(a);
    },
    myDuel: async () => mine,
    codeOf: async (e) => (e instanceof CodeError ? e.code : undefined),
    sleep: (ms) => new Promise((r) => setTimeout(r, ms)),
  };
  return { s, reports, signed };
}

describe('stake', () => {
  beforeEach(() => vi.useFakeTimers({ now: 0 }));
  afterEach(() => vi.useRealTimers());

  it('signs exactly the pinned transfer: USDC, perps to perps, to the escrow with the memo', async () => {
    const { s, signed } = services(['ok']);
    await runStake(pinned, 1500, s);
    expect(signed).toEqual([{ toAccountIndex: 77, assetId: 3, fromRouteType: 0, toRouteType: 0, assetAmount: 100_000_000, usdcFee: 1500, memo: pinned.memo }]);
  });

  it('42037 three times: three waits of 1,500 ms, success at the fourth report', async () => {
    const { s, reports } = services([42037, 42037, 42037, 'ok']);
    const result = runStake(pinned, 0, s);
    await vi.runAllTimersAsync();
    await expect(result).resolves.toBe(done);
    expect(reports).toEqual([0, 1500, 3000, 4500]);
  });

  it('42036 (already recorded) answers the viewer duel', async () => {
    const { s, reports } = services([42036]);
    await expect(runStake(pinned, 0, s)).resolves.toBe(mine);
    expect(reports).toHaveLength(1);
  });

  it('stops after 20 reports with the last failure', async () => {
    const { s, reports } = services(Array(25).fill(42037));
    const result = runStake(pinned, 0, s).catch((e: unknown) => e);
    await vi.runAllTimersAsync();
    expect(await result).toMatchObject({ code: 42037 });
    expect(reports).toHaveLength(20);
  });

  it('another report failure ends the flow at once', async () => {
    const { s, reports } = services([42035]);
    await expect(runStake(pinned, 0, s)).rejects.toMatchObject({ code: 42035 });
    expect(reports).toHaveLength(1);
  });

  it('a refused transfer ends the flow without a report; a lost confirmation does not', async () => {
    const refused = services(['ok'], async () => {
      throw new TxError('not enough collateral', 21120);
    });
    await expect(runStake(pinned, 0, refused.s)).rejects.toBeInstanceOf(TxError);
    expect(refused.reports).toHaveLength(0);
    const slow = services(['ok'], async () => {
      throw new Error('Tx Timeout');
    });
    await expect(runStake(pinned, 0, slow.s)).resolves.toBe(done);
  });
});
