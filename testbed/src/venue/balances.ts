import { fmt } from '../decimal.ts';
import { ExchangeError } from '../errors.ts';
import { ASSETS, type MarketDef } from '../markets.ts';
import type { TxInfo } from '../txhash.ts';
import { addTo } from './changes.ts';
import { ASSET_MARGIN, USDC, assetDecimals, position, spot, usd } from './ledger.ts';
import { TRADING_MODE_UNIFIED, type Margin } from './margin.ts';
import type { Publisher } from './publisher.ts';
import type { AccountState } from './state.ts';

/**
 * The account transactions on balances and positions besides orders: transfers between accounts and
 * routes, asset margin, leverage and margin mode, isolated margin, and the trading and asset margin
 * modes. Each checks against the margin figures and leaves its changes to the publisher.
 */

/** What the account transactions read of the venue. */
export interface BalancesOptions {
  acc(index: number): AccountState;
  def(market: number): MarketDef;
  now(): number;
  margin: Margin;
  pub: Publisher;
  /** after a change of a position's initial margin fraction: its market's orders count at the new one */
  reindexMarket(account: number, market: number): void;
  addFee(asset: number, fee: bigint): void;
}

export class Balances {
  private nextTransferId = 1;

  constructor(private o: BalancesOptions) {}

  reset(): void {
    this.nextTransferId = 1;
  }


  /**
   * Takes an amount off a route of an account (route 0 = perps USDC collateral, 1 = spot); refuses what
   * is not free. In the unified trading mode USDC is one balance: spot USDC beyond the free spot
   * balance comes out of the margin balance, as far as the margin allows.
   */
  take(acc: AccountState, route: number, asset: number, v: bigint): void {
    const fromCollateral = (x: bigint) => {
      if (acc.collateral < x || this.o.margin.accountValue(acc) - this.o.margin.initialRequirement(acc) < x) throw new ExchangeError(21119, 'transfer amount is too high');
      acc.collateral -= x;
    };
    if (route === 0) {
      fromCollateral(v);
    } else {
      const b = spot(acc.ledger, asset);
      const free = b.balance - b.locked > 0n ? b.balance - b.locked : 0n;
      if (free >= v) b.balance -= v;
      else if (asset === USDC && acc.ledger.tradingMode === TRADING_MODE_UNIFIED && this.o.margin.marginEnabled(acc, USDC)) {
        fromCollateral(v - free);
        b.balance -= free;
      } else throw new ExchangeError(21119, 'transfer amount is too high');
    }
    this.o.pub.dirtyAssets.add(acc.index);
  }

  give(acc: AccountState, route: number, asset: number, v: bigint): void {
    if (route === 0) acc.collateral += v;
    else spot(acc.ledger, asset).balance += v;
    this.o.pub.dirtyAssets.add(acc.index);
  }

  transfer(from: AccountState, info: TxInfo, txHash: string): void {
    const n = (v: unknown) => (typeof v === 'bigint' ? v : 0n);
    const to = this.o.acc(Number(n(info.ToAccountIndex)));
    const asset = Number(n(info.AssetIndex));
    const fromRoute = Number(n(info.FromRouteType));
    const toRoute = Number(n(info.ToRouteType));
    const amount = n(info.Amount);
    const fee = n(info.USDCFee);
    if (!ASSETS.some((a) => a.asset_id === asset)) throw new ExchangeError(21148, 'invalid internal transfer params');
    if (from.index === to.index && fromRoute === toRoute) throw new ExchangeError(21148, 'invalid internal transfer params');
    // route 0 = perps: USDC collateral, or for another asset its margin balance, which only the
    // account itself moves to and from its spot balance, without a fee
    const marginMove = asset !== USDC && (fromRoute === 0 || toRoute === 0);
    if (marginMove) {
      if (from.index !== to.index || fee !== 0n) throw new ExchangeError(21148, 'invalid internal transfer params');
      this.moveAssetMargin(from, asset, toRoute === 0, amount);
    } else {
      this.take(from, fromRoute, asset, amount);
      if (fee > 0n) {
        try {
          this.take(from, fromRoute === 0 || asset === USDC ? fromRoute : 0, USDC, fee);
        } catch (e) {
          this.give(from, fromRoute, asset, amount);
          throw e;
        }
        this.o.addFee(USDC, fee);
      }
      this.give(to, toRoute, asset, amount);
    }
    this.o.pub.dirtyAssets.add(from.index);
    this.o.pub.dirtyAssets.add(to.index);
    const route = (r: number) => (r === 0 ? 'perps' : 'spot');
    const base = {
      asset_id: asset,
      amount: fmt(amount, assetDecimals(asset)),
      fee: usd(fee),
      timestamp: this.o.now(),
      from_l1_address: from.l1_address,
      to_l1_address: to.l1_address,
      from_account_index: from.index,
      to_account_index: to.index,
      from_route: route(fromRoute),
      to_route: route(toRoute),
      tx_hash: txHash,
    };
    const record = (type: string) => {
      const id = this.nextTransferId++;
      return { id, record: { id: String(id), asset_id: base.asset_id, amount: base.amount, fee: base.fee, timestamp: base.timestamp, type, ...omit(base, ['asset_id', 'amount', 'fee', 'timestamp']) } };
    };
    if (from.index === to.index) from.ledger.transfers.push(record('L2SelfTransfer'));
    else {
      from.ledger.transfers.push(record('L2TransferOutflow'));
      to.ledger.transfers.push(record('L2TransferInflow'));
    }
    this.o.pub.flush();
  }

  /**
   * Moves an asset other than USDC between the account's spot balance and its margin balance (unified
   * mode, collateral on). Into margin: from the free spot balance, within the account's and the
   * exchange's supply caps. Out of margin: only what the account's free margin still backs.
   */
  moveAssetMargin(acc: AccountState, asset: number, toMargin: boolean, amount: bigint): void {
    if (amount <= 0n) throw new ExchangeError(21148, 'invalid internal transfer params');
    if (acc.ledger.tradingMode !== TRADING_MODE_UNIFIED || !this.o.margin.marginEnabled(acc, asset)) throw new ExchangeError(21802, 'invalid asset margin mode');
    const margin = acc.ledger.assetMargin.get(asset) ?? 0n;
    const whole = 10n ** BigInt(assetDecimals(asset));
    if (toMargin) {
      const b = spot(acc.ledger, asset);
      if (b.balance - b.locked < amount) throw new ExchangeError(21119, 'transfer amount is too high');
      if (margin + amount > ASSET_MARGIN.userSupplyCap * whole) throw new ExchangeError(21308, 'asset margin balance exceeds limit');
      if (this.o.margin.totalSupplied(asset) + amount > ASSET_MARGIN.globalSupplyCap * whole) throw new ExchangeError(21813, 'asset supply cap exceeded');
      b.balance -= amount;
      acc.ledger.assetMargin.set(asset, margin + amount);
    } else {
      if (margin < amount || this.o.margin.accountValue(acc) - this.o.margin.initialRequirement(acc) < this.o.margin.marginValue(asset, amount)) throw new ExchangeError(21119, 'transfer amount is too high');
      acc.ledger.assetMargin.set(asset, margin - amount);
      spot(acc.ledger, asset).balance += amount;
    }
    this.o.pub.dirtyAssets.add(acc.index);
  }

  /** An id for a transfer record written outside the venue (payouts of the exchange's programs). */
  allocateTransferId(): number {
    return this.nextTransferId++;
  }

  updateLeverage(acc: AccountState, market: number, imf: number, marginMode: number): void {
    const def = this.o.def(market);
    if (def.market_type !== 'perp') throw new ExchangeError(21602, 'invalid market index');
    if (imf < def.min_initial_margin_fraction) throw new ExchangeError(21113, 'invalid initial margin fraction');
    const p = position(acc.ledger, def);
    if (p.size !== 0n && p.marginMode !== marginMode) throw new ExchangeError(21132, 'margin mode change on active position');
    const before = { imf: p.imf, marginMode: p.marginMode, marginSet: p.marginSet };
    p.imf = imf;
    p.marginMode = marginMode as 0 | 1;
    p.marginSet = true;
    this.o.reindexMarket(acc.index, market);
    if (p.size !== 0n && this.o.margin.accountValue(acc) < this.o.margin.initialRequirement(acc)) {
      Object.assign(p, before);
      this.o.reindexMarket(acc.index, market);
      throw new ExchangeError(21508, 'account is below initial margin, cannot execute transaction');
    }
    addTo(this.o.pub.dirtyPositions, acc.index, market);
    this.o.pub.flush();
  }

  /** moves USDC between the collateral and an isolated position (direction 1 adds) */
  updateMargin(acc: AccountState, market: number, amount: bigint, direction: number): void {
    const def = this.o.def(market);
    const p = position(acc.ledger, def);
    if (p.marginMode !== 1) throw new ExchangeError(21148, 'margin can only be moved for an isolated position');
    // a negative amount would run the other way past the check of the direction it names
    if (amount <= 0n) throw new ExchangeError(21148, 'invalid internal transfer params');
    if (direction === 1) {
      if (this.o.margin.accountValue(acc) - this.o.margin.initialRequirement(acc) < amount) throw new ExchangeError(21119, 'transfer amount is too high');
      acc.collateral -= amount;
      p.allocated += amount;
    } else {
      if (p.allocated < amount) throw new ExchangeError(21119, 'transfer amount is too high');
      p.allocated -= amount;
      acc.collateral += amount;
    }
    addTo(this.o.pub.dirtyPositions, acc.index, market);
    this.o.pub.dirtyAssets.add(acc.index);
    this.o.pub.flush();
  }

  updateAccountConfig(acc: AccountState, mode: number): void {
    // the simple mode keeps spot apart from margin: margined assets have to come back first
    if (mode !== TRADING_MODE_UNIFIED && [...acc.ledger.assetMargin.values()].some((v) => v > 0n)) throw new ExchangeError(21802, 'invalid asset margin mode');
    acc.account_trading_mode = mode;
    acc.ledger.tradingMode = mode;
    this.o.pub.dirtyAssets.add(acc.index);
    this.o.pub.flush();
  }

  updateAssetConfig(acc: AccountState, asset: number, mode: number): void {
    if (!ASSETS.some((a) => a.asset_id === asset)) throw new ExchangeError(21148, 'invalid asset');
    // turning collateral off returns the margin balance to spot, when the rest still backs the account
    const margin = acc.ledger.assetMargin.get(asset) ?? 0n;
    if (mode === 0 && margin > 0n) {
      if (this.o.margin.accountValue(acc) - this.o.margin.marginValue(asset, margin) < this.o.margin.initialRequirement(acc)) throw new ExchangeError(21508, 'account is below initial margin, cannot execute transaction');
      acc.ledger.assetMargin.delete(asset);
      spot(acc.ledger, asset).balance += margin;
    }
    acc.ledger.assetMarginModes.set(asset, mode as 0 | 1);
    this.o.pub.dirtyAssets.add(acc.index);
    this.o.pub.flush();
  }
}

function omit<T extends Record<string, unknown>>(o: T, keys: string[]): Record<string, unknown> {
  return Object.fromEntries(Object.entries(o).filter(([k]) => !keys.includes(k)));
}
