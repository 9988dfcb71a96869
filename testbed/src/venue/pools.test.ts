import { describe, expect, it } from 'vitest';
import { ExchangeError } from '../errors.ts';
import { SYSTEM_CONFIG } from '../records.ts';
import { Rng } from '../rng.ts';
import type { TxInfo } from '../txhash.ts';
import type { AccountState } from '../exchange.ts';
import { pnlAnswer, sampleAccount } from '../pnl.ts';
import { ManualClock, venueFixture } from './fixture.ts';
import { spot } from './ledger.ts';
import { Pools, POOL_STATUS, QRV } from './pools.ts';

// Share bookkeeping of pools on a venue without a server. Accounts 1 and 2 are main accounts of
// their own wallets; 1 creates pool P with 1,000 USDC (1,000,000 shares) at a 5 % minimum share.

const QLP = SYSTEM_CONFIG.liquidity_pool_index;
const usdc = (n: number) => BigInt(Math.round(n * 1e6));
const info = (o: Record<string, number | bigint>): TxInfo => Object.fromEntries(Object.entries(o).map(([k, v]) => [k, BigInt(v)])) as TxInfo;

function setup(o: { fee?: number; rate?: number; initial?: number } = {}) {
  const f = venueFixture({ generator: false });
  const pools = new Pools({ exchange: f.ex, clock: f.clock, publish: (channel, kind, payload) => void f.frames.push({ channel, kind, payload }) });
  f.venue.pools = pools;
  pools.seed();
  const op = f.account(1, '100000');
  const other = f.account(2, '100000');
  const poor = f.account(3, '10');
  pools.creators.add(op.index);
  const event = pools.create(op, info({ OperatorFee: o.fee ?? 100_000, InitialTotalShares: (o.initial ?? 1000) * 1000, MinOperatorShareRate: o.rate ?? 500 }));
  const index = JSON.parse(event).a as number;
  const pool = pools.pool(index)!;
  const total = () => [...f.ex.accounts.values()].reduce((s, a) => s + a.collateral, 0n);
  return { f, pools, op, other, poor, index, pool, total };
}

const code = (fn: () => void): number | undefined => {
  try {
    fn();
  } catch (e) {
    if (e instanceof ExchangeError) return e.code;
    throw e;
  }
  return undefined;
};

describe('pool shares', () => {
  it('creates the pool as an account of the operator wallet and answers its index in event_info', () => {
    const { f, op, index, pool, pools } = setup();
    const acc = f.ex.account(index);
    expect([acc.account_type, acc.l1_address, acc.collateral]).toEqual([2, op.l1_address, usdc(1000)]);
    expect(op.collateral).toBe(usdc(99_000));
    expect([pool.totalShares, pool.operatorShares, pool.operator]).toEqual([1_000_000n, 1_000_000n, op.index]);
    expect(pools.poolInfo(index)).toMatchObject({ status: 0, operator_fee: '10.0000', min_operator_share_rate: '5.00', total_shares: '1000000', operator_shares: '1000000' });
  });

  it('a 100 USDC deposit mints floor(100 / price) shares and debits their cost', () => {
    const { pools, other, index, pool } = setup();
    pools.setEquity(index, usdc(1234.567891));
    // price = 1234.567891 / 1,000,000; 100 / price = 81000.00065...
    pools.mint(other, info({ PublicPoolIndex: index, ShareAmount: 81_000 }));
    const cost = usdc(100_000) - other.collateral;
    // the cost is the shares' value rounded up to the micro-USDC: 81,000 x 0.001234567891 = 99.99999917
    expect(cost).toBe(100_000_000n);
    expect(pool.totalShares).toBe(1_081_000n);
    expect(pools.sharesOf(other.index)).toEqual([{ public_pool_index: index, shares_amount: '81000', entry_usdc: '100.000000', principal_amount: '100.000000', entry_timestamp: expect.any(Number) }]);
    expect(pools.sharePriceText(index)).toBe('0.001234567891');
  });

  it.each([
    // name, pool options, what happens before, the refused transaction, exchange code
    ['a burn below the operator minimum', { rate: 1000 }, [['mint', 2, 9_000_000]], ['burn', 1, 1], 21208],
    ['a deposit that dilutes the operator below the minimum', { rate: 1000 }, [], ['mint', 2, 9_000_001], 21208],
    ['a deposit into a frozen pool', {}, [['freeze']], ['mint', 2, 10], 21203],
    ['burning more shares than held', {}, [['mint', 2, 10]], ['burn', 2, 11], 21207],
    ['a zero mint', {}, [], ['mint', 2, 0], 21209],
    ['a deposit beyond the account funds', {}, [], ['mint', 3, 10_001], 21119],
    ['a fee raise', { fee: 50_000 }, [], ['update', 1, 0, 60_000, 500], 21201],
    ['unfreezing', {}, [['freeze']], ['update', 1, 0, 100_000, 500], 21213],
    ['an update by someone else', {}, [], ['update', 2, 0, 100_000, 500], 21215],
    ['a minimum share below 5 %', {}, [], ['update', 1, 0, 100_000, 499], 21205],
  ] as const)('refuses %s', (_name, options, before, refused, expected) => {
    const s = setup(options);
    const acc = (i: number) => [s.op, s.other, s.poor][i - 1];
    const run = (step: readonly (string | number)[]) => {
      const [what, who, n, fee, rate] = step as [string, number, number, number, number];
      if (what === 'freeze') s.pools.update(s.op, info({ PublicPoolIndex: s.index, Status: 1, OperatorFee: s.pool.operatorFee, MinOperatorShareRate: s.pool.minOperatorShareRate }));
      if (what === 'mint') s.pools.mint(acc(who), info({ PublicPoolIndex: s.index, ShareAmount: n }));
      if (what === 'burn') s.pools.burn(acc(who), info({ PublicPoolIndex: s.index, ShareAmount: n }));
      if (what === 'update') s.pools.update(acc(who), info({ PublicPoolIndex: s.index, Status: n, OperatorFee: fee, MinOperatorShareRate: rate }));
    };
    for (const step of before) run(step);
    const total = s.total();
    expect(code(() => run(refused))).toBe(expected);
    expect(s.total()).toBe(total);
  });

  it('the operator of an active pool burns down to exactly the minimum, and freely once frozen', () => {
    const { pools, op, other, index, pool } = setup({ rate: 1000 });
    pools.mint(other, info({ PublicPoolIndex: index, ShareAmount: 4_000_000 }));
    // operator 1,000,000 of 5,000,000 = 20 %: may burn floor((1,000,000 - 500,000) / 0.9) = 555,555
    expect(code(() => pools.burn(op, info({ PublicPoolIndex: index, ShareAmount: 555_556 })))).toBe(21208);
    pools.burn(op, info({ PublicPoolIndex: index, ShareAmount: 555_555 }));
    expect(pool.operatorShares).toBe(444_445n);
    pools.update(op, info({ PublicPoolIndex: index, Status: POOL_STATUS.frozen, OperatorFee: 100_000, MinOperatorShareRate: 1000 }));
    pools.burn(op, info({ PublicPoolIndex: index, ShareAmount: 444_445 }));
    expect(pool.operatorShares).toBe(0n);
  });

  it('takes the operator fee from the profit at burn, in shares that go to the operator', () => {
    const { pools, other, index, pool } = setup({ fee: 200_000 });
    pools.mint(other, info({ PublicPoolIndex: index, ShareAmount: 1_000_000 }));
    // equity doubles: the holder's 1,000 USDC are worth 2,000, a profit of 1,000 and a 20 % fee of 200
    pools.setEquity(index, usdc(4000));
    const before = other.collateral;
    pools.burn(other, info({ PublicPoolIndex: index, ShareAmount: 1_000_000 }));
    expect(other.collateral - before).toBe(usdc(1800));
    expect(pool.operatorShares).toBe(1_100_000n);
    expect(pools.sharesOf(other.index)).toEqual([]);
  });

  it('holds QLP deposits to the staking allowance and its withdrawals to the cooldown', () => {
    const { f, pools, other } = setup();
    const mint = (n: number) => code(() => pools.mint(other, info({ PublicPoolIndex: QLP, ShareAmount: n })));
    // QLP price 0.001: 100 USDC = 100,000 shares; 10 staked QRV allow 100 USDC
    expect(mint(1)).toBe(21223);
    pools.stakedQrv.set(other.index, 10n);
    expect(mint(100_001)).toBe(21223);
    expect(mint(100_000)).toBeUndefined();
    expect(mint(1)).toBe(21223);
    f.clock.t += 120_000;
    expect(code(() => pools.burn(other, info({ PublicPoolIndex: QLP, ShareAmount: 1 })))).toBe(21234);
    f.clock.t += SYSTEM_CONFIG.liquidity_pool_cooldown_period - 120_000;
    pools.burn(other, info({ PublicPoolIndex: QLP, ShareAmount: 100_000 }));
    expect(other.collateral).toBe(usdc(100_000));
  });

  it('refuses a payout beyond the pool free collateral', () => {
    const { f, pools, other, index } = setup();
    pools.mint(other, info({ PublicPoolIndex: index, ShareAmount: 1_000_000 }));
    // the pool's 2,000 USDC sit as margin of an open position
    f.venue.setMark(0, 320000);
    f.venue.setState(f.ex.account(index), { positions: [{ market: 0, size: 5000n, entryQuote: usdc(1600), imf: 10000 }] });
    expect(code(() => pools.burn(other, info({ PublicPoolIndex: index, ShareAmount: 1_000_000 })))).toBe(21211);
  });

  it('conserves USDC across 500 random mints and burns', () => {
    const { f, pools, op, other, index, total } = setup({ fee: 150_000 });
    const third = f.account(4, '50000');
    f.account(99, '1000');
    const start = total();
    const rng = new Rng(7);
    const rnd = () => rng.next();
    let done = 0;
    for (let k = 0; k < 500; k++) {
      const who = [op, other, third][Math.floor(rnd() * 3)];
      const n = BigInt(1 + Math.floor(rnd() * 3_000_000));
      // the pool's trading moves its equity; that money comes from or goes to account 4
      if (k % 50 === 25) {
        const acc = f.ex.account(index);
        const move = usdc(Math.floor(rnd() * 200) - 100);
        if (acc.collateral + move > 0n) {
          acc.collateral += move;
          f.ex.account(99).collateral -= move;
        }
      }
      const c = code(() => (rnd() < 0.55 ? pools.mint(who, info({ PublicPoolIndex: index, ShareAmount: n })) : pools.burn(who, info({ PublicPoolIndex: index, ShareAmount: n }))));
      if (c === undefined) done++;
      expect(total()).toBe(start);
      const pool = pools.pool(index)!;
      const held = [...(pools.holdings.get(index)?.values() ?? [])].reduce((s, h) => s + h.shares, 0n);
      expect(held + pool.operatorShares).toBe(pool.totalShares);
    }
    expect(done).toBeGreaterThan(100);
  });
});

describe('pool parts of the PnL history', () => {
  const HOUR_MS = 3_600_000;

  it('moving USDC into and out of a pool is no PnL; its gain is, and the operator fee at burn moves from holder to operator', () => {
    const { f, pools, op, other, index } = setup();
    const clock = f.clock as ManualClock;
    const start = clock.nowSec();
    const sample = () => [op, other].forEach((a) => sampleAccount(a, f.venue, clock.nowSec()));
    const hours = (acc: AccountState) =>
      pnlAnswer(acc, f.venue, '1h', start, start + 10 * 3_600, clock.nowSec()).pnl.map((r) => [r.trade_equity, r.pool_equity, r.pool_pnl, r.pool_cum_pnl, r.total_pnl, r.total_equity, r.pool_total_shares]);
    sample();
    // hour 1: 100,000 shares for 100 USDC, then the pool's equity doubles (2,200 USDC for 1,100,000 shares)
    clock.t += HOUR_MS;
    pools.mint(other, info({ PublicPoolIndex: index, ShareAmount: 100_000 }));
    pools.setEquity(index, usdc(2200));
    sample();
    // hour 2: all burnt; 10 % of the 100 USDC profit goes to the operator as shares, 190 USDC paid out
    clock.t += HOUR_MS;
    pools.burn(other, info({ PublicPoolIndex: index, ShareAmount: 100_000 }));
    sample();
    expect(other.collateral).toBe(usdc(100_090));
    expect(hours(other)).toEqual([
      ['100000.000000', '0.000000', '0.000000', '0.000000', '0.000000', '100000.000000', '0'],
      ['99900.000000', '200.000000', '100.000000', '100.000000', '100.000000', '100100.000000', '100000'],
      ['100090.000000', '0.000000', '-10.000000', '90.000000', '-10.000000', '100090.000000', '0'],
    ]);
    // the operator's shares of its own pool count as its pool part: 1,000 USDC in, worth 2,000, then 2,010
    expect(hours(op).map((r) => r.slice(1, 5))).toEqual([
      ['1000.000000', '0.000000', '0.000000', '0.000000'],
      ['2000.000000', '1000.000000', '1000.000000', '1000.000000'],
      ['2010.000000', '10.000000', '1010.000000', '10.000000'],
    ]);
  });
});

describe('staking', () => {
  const STAKING = SYSTEM_CONFIG.staking_pool_index;
  const stakeInfo = (shares: number) => info({ StakingPoolIndex: STAKING, ShareAmount: shares });
  const qrv = (acc: AccountState) => spot(acc.ledger, QRV).balance;

  it('stakes QRV for shares, unstakes into a pending unlock released after the lockup, and keeps the QLP backing staked', () => {
    const { f, pools, other } = setup();
    const clock = f.clock as ManualClock;
    f.venue.give(other, 1, QRV, 100_000n); // 1,000 QRV
    // 0.001 QRV a share: 500,000 shares cost 500 QRV
    pools.stake(other, stakeInfo(500_000));
    expect(qrv(other)).toBe(50_000n);
    expect(pools.stakedValue(other.index)).toBe(50_000n);
    expect(pools.maxQlpAmount(other.index)).toBe(usdc(5_000));
    expect(pools.sharesOf(other.index)).toContainEqual(expect.objectContaining({ public_pool_index: STAKING, shares_amount: '500000', principal_amount: '500.00' }));

    // 2,000 USDC in the liquidity pool needs 200 QRV staked: 300 QRV may leave, 300.01 may not
    pools.mint(other, info({ PublicPoolIndex: QLP, ShareAmount: 2_000_000 }));
    expect(code(() => pools.unstake(other, stakeInfo(300_010)))).toBe(21229);
    expect(code(() => pools.unstake(other, stakeInfo(500_001)))).toBe(21228);
    pools.unstake(other, stakeInfo(300_000));
    expect(other.pendingUnlocks).toEqual([{ unlock_timestamp: clock.nowMs() + SYSTEM_CONFIG.staking_pool_lockup_period, asset_index: QRV, amount: '300.00' }]);
    expect(qrv(other)).toBe(50_000n);

    clock.t += SYSTEM_CONFIG.staking_pool_lockup_period - 1;
    pools.releaseUnlocks();
    expect([qrv(other), other.pendingUnlocks.length]).toEqual([50_000n, 1]);
    clock.t += 1;
    pools.releaseUnlocks();
    expect([qrv(other), other.pendingUnlocks.length]).toEqual([80_000n, 0]);
  });

  it('refuses a stake into anything but the staking pool, of no shares, or beyond the spot QRV', () => {
    const { f, pools, other, index } = setup();
    f.venue.give(other, 1, QRV, 1_000n);
    for (const [tx, expected] of [
      [info({ StakingPoolIndex: index, ShareAmount: 10 }), 21225],
      [stakeInfo(0), 21232],
      [stakeInfo(10_000_001), 21119],
    ] as const) {
      expect(code(() => pools.stake(other, tx))).toBe(expected);
    }
    expect(qrv(other)).toBe(1_000n);
  });
});
