import type { Hex } from 'viem';
import type { Clock, ClockTimer } from '../clock.ts';
import { fmt } from '../decimal.ts';
import { ExchangeError } from '../errors.ts';
import { TX_STATUS, type AccountState, type Exchange } from '../exchange.ts';
import { parseJsonBig } from '../jsonbig.ts';
import { ASSETS } from '../markets.ts';
import { DEPLOYER_KEY, L1_CONTRACTS, OPERATOR_KEY, SOURCE_CONTRACTS } from '../chain/addresses.ts';
import { call, sendAs } from '../chain/deploy.ts';
import type { L1Network } from '../chain/network.ts';
import type { L1Request } from '../chain/watcher.ts';
import type { TxInfo } from '../txhash.ts';
import { toUnits } from '../venue/venue.ts';

/** The account the bridge pays fast withdrawals out of (layer-2 transfers with the destination in the memo). */
export const FAST_WITHDRAW_ACCOUNT = 900;
export const FAST_WITHDRAW_ADDRESS = '0x00000000000000000000000000000000fa57b71d';

const USDC = 3;
const ROUTE_PERPS = 0;
const SWEEP_MS = 200;

interface Claim {
  owner: string;
  assetId: number;
  base: bigint;
  /** ms on the testbed clock when the operator credits the pending balance */
  creditAt: number;
  accountIndex: number;
  route: number;
}

type Record_ = Record<string, unknown> & { account_index: number; id: number; status: string };

/**
 * Withdrawals: layer-2 and L1 withdraw requests take the amount off the account and write a pending
 * record; once the withdrawal delay has passed on the testbed clock the operator credits the owner's
 * pending balance on the L1, where the owner claims it; a refund through the control gives it back.
 * Fast withdrawals are transfers to the bridge account, paid out in USDC on the source chain.
 */
export class Withdrawals {
  delaySec = 7200;
  /** the transfer fee in USDC (decimal text), by target account; `default` for the rest */
  transferFees = new Map<number | 'default', string>();
  withdrawLimit = '1000000';
  maxWithdrawalAmount = '1000000';
  fastPayoutDelayMs = 500;
  private claims = new Map<number, Claim>();
  private timer: ClockTimer | null = null;
  private timers = new Set<ClockTimer>();
  private sweeping: Promise<void> = Promise.resolve();

  constructor(
    private readonly exchange: Exchange,
    private readonly l1: L1Network,
    private readonly clock: Clock,
  ) {
    l1.watcher.listeners.push((r) => this.l1Request(r));
    this.reset();
  }

  reset(): void {
    this.delaySec = 7200;
    this.transferFees = new Map([['default', '0']]);
    this.withdrawLimit = '1000000';
    this.maxWithdrawalAmount = '1000000';
    this.fastPayoutDelayMs = 500;
    this.claims.clear();
    for (const t of this.timers) this.clock.clearTimeout(t);
    this.timers.clear();
    if (!this.exchange.accounts.has(FAST_WITHDRAW_ACCOUNT)) this.exchange.createAccount(FAST_WITHDRAW_ADDRESS, { index: FAST_WITHDRAW_ACCOUNT, collateral: '0' }, true);
    if (!this.timer) {
      this.timer = this.clock
        .every(SWEEP_MS, () => {
          if (this.claims.size > 0) void this.sweep();
        })
        .unref();
    }
  }

  close(): void {
    this.clock.clearTimeout(this.timer);
    this.timer = null;
    for (const t of this.timers) this.clock.clearTimeout(t);
    this.timers.clear();
  }

  transferFee(toAccount: number | undefined): string {
    return (toAccount !== undefined ? this.transferFees.get(toAccount) : undefined) ?? this.transferFees.get('default') ?? '0';
  }

  fastWithdrawInfo(): Record<string, unknown> {
    return { to_account_index: FAST_WITHDRAW_ACCOUNT, withdraw_limit: this.withdrawLimit, max_withdrawal_amount: this.maxWithdrawalAmount };
  }

  /** A layer-2 withdraw (kind 13), executed: the amount leaves the account. */
  l2Withdraw(acc: AccountState, info: TxInfo, txHash: string): void {
    const n = (v: unknown) => (typeof v === 'bigint' ? v : 0n);
    const asset = Number(n(info.AssetIndex));
    const route = Number(n(info.RouteType));
    this.request(acc, asset, route, n(info.Amount), { l2_tx_hash: txHash });
  }

  private request(acc: AccountState, asset: number, route: number, base: bigint, hashes: { l1_tx_hash?: string; l2_tx_hash?: string }): Record_ {
    const def = ASSETS.find((a) => a.asset_id === asset);
    if (!def) throw new ExchangeError(21148, 'invalid asset');
    if (route !== ROUTE_PERPS && route !== 1) throw new ExchangeError(21148, 'invalid route');
    if (route === ROUTE_PERPS && asset !== USDC) throw new ExchangeError(21148, 'only USDC leaves the perps route');
    if (base <= 0n) throw new ExchangeError(21148, 'withdrawal amount is too small');
    const venue = this.exchange.venue;
    venue.sweep();
    venue.take(acc, route, asset, base);
    venue.flush();
    const record = this.write(acc.index, { asset_id: asset, amount: fmt(base, def.decimals), status: 'pending', l1_tx_hash: hashes.l1_tx_hash ?? '', l2_tx_hash: hashes.l2_tx_hash ?? '' });
    this.claims.set(record.id, { owner: acc.l1_address, assetId: asset, base, creditAt: this.clock.nowMs() + this.delaySec * 1000, accountIndex: acc.index, route });
    return record;
  }

  private write(accountIndex: number, fields: Record<string, unknown>): Record_ {
    const list = this.exchange.withdrawals;
    const record: Record_ = {
      account_index: accountIndex,
      id: list.reduce((m, w) => Math.max(m, Number(w.id) || 0), 0) + 1,
      asset_id: USDC,
      amount: '0',
      timestamp: this.clock.nowMs(),
      status: 'pending',
      type: 'secure',
      l1_tx_hash: '',
      l2_tx_hash: '',
      l1_claim_tx_hash: '',
      l1_claim_amount: '0',
      ...fields,
    };
    list.push(record);
    return record;
  }

  private find(id: number): Record_ | undefined {
    return this.exchange.withdrawals.find((w) => w.id === id) as Record_ | undefined;
  }

  /** The L1 requests the rollup logged: withdraw requests and claims. */
  private l1Request(r: L1Request): void {
    const a = r.args;
    if (r.kind === 'Withdraw') {
      const acc = this.exchange.accounts.get(Number(a.accountIndex));
      if (!acc) return;
      try {
        this.request(acc, Number(a.assetIndex), Number(a.routeType), BigInt(a.baseAmount as string | number), { l1_tx_hash: r.tx_hash });
        r.outcome = 'applied';
      } catch (e) {
        r.outcome = `refused: ${(e as Error).message}`;
        const def = ASSETS.find((d) => d.asset_id === Number(a.assetIndex));
        this.write(acc.index, { asset_id: Number(a.assetIndex), amount: def ? fmt(BigInt(a.baseAmount as string | number), def.decimals) : '0', status: 'failed', l1_tx_hash: r.tx_hash });
      }
    } else if (r.kind === 'WithdrawPendingBalance') {
      const owner = String(a.owner).toLowerCase();
      const asset = Number(a.assetIndex);
      let left = BigInt(a.amount as string | number);
      for (const [id, c] of [...this.claims].sort((x, y) => x[0] - y[0])) {
        if (left <= 0n) break;
        const record = this.find(id);
        if (!record || record.status !== 'claimable' || c.owner.toLowerCase() !== owner || c.assetId !== asset) continue;
        const taken = left < c.base ? left : c.base;
        left -= taken;
        record.status = 'completed';
        record.l1_claim_tx_hash = r.tx_hash;
        record.l1_claim_amount = fmt(taken, ASSETS.find((d) => d.asset_id === asset)?.decimals ?? 0);
        this.claims.delete(id);
      }
      r.outcome = 'applied';
    }
  }

  /** Credits the pending balances whose delay has passed (after any sweep still running). */
  sweep(): Promise<void> {
    this.sweeping = this.sweeping.then(() => this.sweepOnce());
    return this.sweeping;
  }

  private async sweepOnce(): Promise<void> {
    try {
      const now = this.clock.nowMs();
      for (const [id, c] of this.claims) {
        const record = this.find(id);
        if (!record) {
          this.claims.delete(id);
          continue;
        }
        if (record.status !== 'pending' || c.creditAt > now) continue;
        await this.credit(c);
        record.status = 'claimable';
      }
    } catch (e) {
      console.error(`testbed withdrawals: crediting failed: ${(e as Error).message}`);
    }
  }

  private async credit(c: Claim): Promise<void> {
    const chain = this.l1.main;
    await chain.exclusive(async () => {
      // the rollup holds what it pays out on a claim
      const token = c.assetId === USDC ? L1_CONTRACTS.usdc : c.assetId === 2 ? L1_CONTRACTS.qrv : null;
      if (token) await sendAs(chain, DEPLOYER_KEY, { to: token, data: call(c.assetId === USDC ? 'USDC' : 'QRV', 'mint', [L1_CONTRACTS.rollup, c.base]) });
      else {
        const balance = await chain.balance(L1_CONTRACTS.rollup);
        await chain.setBalance(L1_CONTRACTS.rollup, balance + c.base);
      }
      await sendAs(chain, OPERATOR_KEY, { to: L1_CONTRACTS.rollup, data: call('ZkQuarvel', 'creditPendingBalance', [c.owner as Hex, c.assetId, c.base]) });
    });
  }

  /** The control's refund: a pending withdrawal goes back to its account. */
  refund(id: number): Record_ {
    const record = this.find(id);
    const c = this.claims.get(id);
    if (!record || !c) throw new Error(`no pending withdrawal ${id}`);
    if (record.status !== 'pending') throw new Error(`withdrawal ${id} is ${record.status}`);
    const acc = this.exchange.account(c.accountIndex);
    this.exchange.venue.give(acc, c.route, c.assetId, c.base);
    this.exchange.venue.flush();
    record.status = 'refunded';
    this.claims.delete(id);
    return record;
  }

  /**
   * A fast withdrawal: the transfer must go to the bridge account with the destination address in
   * its memo; once executed, the amount is paid in USDC on the source chain.
   */
  async fastWithdraw(txInfoText: string, toAddress: string): Promise<string> {
    let info: Record<string, unknown>;
    try {
      info = parseJsonBig(txInfoText) as Record<string, unknown>;
    } catch {
      throw new ExchangeError(21501, 'invalid tx info: not JSON');
    }
    if (info === null || typeof info !== 'object') throw new ExchangeError(21501, 'invalid tx info: not an object');
    if (Number(info.ToAccountIndex) !== FAST_WITHDRAW_ACCOUNT) throw new ExchangeError(20001, 'invalid param: the transfer must go to the fast-withdraw account');
    if (Number(info.AssetIndex) !== USDC || Number(info.FromRouteType) !== ROUTE_PERPS || Number(info.ToRouteType) !== ROUTE_PERPS) {
      throw new ExchangeError(20001, 'invalid param: a fast withdrawal moves perps USDC');
    }
    const memo = Array.isArray(info.Memo) ? info.Memo.map((b) => Number(b)) : [];
    const expected = [...Buffer.from(toAddress.slice(2), 'hex'), ...new Array<number>(12).fill(0)];
    if (memo.length !== 32 || memo.some((b, i) => b !== expected[i])) throw new ExchangeError(20001, 'invalid param: the memo must name to_address');
    const amount = BigInt(info.Amount as bigint | number);
    const hash = await this.exchange.submit('12', txInfoText);
    // paid once the transfer has executed and the payout delay has passed (a failed transfer pays nothing)
    const started = Date.now();
    const pay = () => {
      const tx = this.exchange.txs.get(hash);
      if (tx?.status === TX_STATUS.pending && Date.now() - started < 60_000) {
        this.after(50, pay);
        return;
      }
      if (tx?.status !== TX_STATUS.executed) return;
      const chain = this.l1.source;
      void chain
        .exclusive(() => sendAs(chain, DEPLOYER_KEY, { to: SOURCE_CONTRACTS.usdc, data: call('USDC', 'mint', [toAddress as Hex, amount]) }))
        .catch((e) => console.error(`testbed fast withdrawal: payout failed: ${(e as Error).message}`));
    };
    this.after(this.fastPayoutDelayMs, pay);
    return hash;
  }

  private after(ms: number, f: () => void): void {
    const t = this.clock.setTimeout(() => {
      this.timers.delete(t);
      f();
    }, ms);
    this.timers.add(t);
  }

  /** Sets the configuration from the control; answers it. */
  configure(b: Record<string, unknown>): Record<string, unknown> {
    const dec = (name: string) => {
      const v = b[name];
      if (v === undefined) return undefined;
      if (typeof v !== 'string') throw new Error(`${name} must be a decimal text`);
      try {
        if (toUnits(v, 6) < 0n) throw new Error();
      } catch {
        throw new Error(`${name} must be a non-negative decimal text`);
      }
      return v;
    };
    const int = (name: string, max: number) => {
      const v = b[name];
      if (v === undefined) return undefined;
      if (typeof v !== 'number' || !Number.isInteger(v) || v < 0 || v > max) throw new Error(`${name} must be an integer from 0 to ${max}`);
      return v;
    };
    const delay = int('withdrawal_delay_s', 10 * 86_400);
    const payout = int('fast_payout_delay_ms', 600_000);
    const fee = dec('transfer_fee_usdc');
    const to = int('to_account_index', 281474976710654);
    const limit = dec('withdraw_limit');
    const max = dec('max_withdrawal_amount');
    if (delay !== undefined) this.delaySec = delay;
    if (payout !== undefined) this.fastPayoutDelayMs = payout;
    if (fee !== undefined) this.transferFees.set(to ?? 'default', fee);
    if (limit !== undefined) this.withdrawLimit = limit;
    if (max !== undefined) this.maxWithdrawalAmount = max;
    return this.config();
  }

  config(): Record<string, unknown> {
    return {
      withdrawal_delay_s: this.delaySec,
      fast_payout_delay_ms: this.fastPayoutDelayMs,
      transfer_fees: Object.fromEntries(this.transferFees),
      ...this.fastWithdrawInfo(),
    };
  }
}
