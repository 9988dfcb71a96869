// The account actions' runs: trading mode, collateral on or off, the asset margin move, the
// isolated margin update and the debt repayment. Each takes its senders as arguments so that tests
// drive it without a signer; the dialogs pass the pipeline's.
import type { BatchRequest, BatchResult } from '../../../core/signing/pipeline';
import { isTxTimeoutError } from '../../../core/errors/errors';
import type { Transaction } from '../../../core/rest';
import { collateralChange, type AssetMarginTransfer, type CollateralAsset, type RepayPlan } from './account_math';
import { signedUsd, type ActionMessage } from './messages';
import { Events } from '../../../core/analytics/events';

export const SIMPLE = 0;
export const UNIFIED = 1;

export interface TradingModeDeps {
  send(request: { accountIndex: number; accountTradingMode: number }): Promise<Transaction>;
  setMode(mode: number): void;
  track(event: string, properties: Record<string, unknown>): void;
  notify(message: ActionMessage): void;
  showError(error: unknown): void;
}

const modeName = (mode: number) => (mode === SIMPLE ? 'Classic' : 'Unified');

/** Switches the account's trading mode; answers whether it went through. */
export async function switchTradingMode(args: { accountIndex: number; from: number | null; to: number; isInitialSwitch?: boolean }, deps: TradingModeDeps): Promise<boolean> {
  try {
    await deps.send({ accountIndex: args.accountIndex, accountTradingMode: args.to });
  } catch (error) {
    if (!args.isInitialSwitch) deps.showError(error);
    return false;
  }
  deps.setMode(args.to);
  deps.track(Events.ACCOUNT_CONFIG_CHANGED, {
    oldTradingAccountType: args.from === null ? null : modeName(args.from),
    newTradingAccountType: modeName(args.to),
    isInitialSwitch: !!args.isInitialSwitch,
  });
  if (!args.isInitialSwitch) deps.notify({ tone: 'success', key: 'account_trading_mode_changed_successfully' });
  return true;
}

export interface CollateralDeps {
  send(request: { accountIndex: number; assetIndex: number; assetMarginMode: number }): Promise<Transaction>;
  progress(message: ActionMessage): void;
  done(message: ActionMessage): void;
  errorText(error: unknown): string;
}

/** Turns an asset's collateral role on or off, with the estimated change of collateral value. */
export async function setAssetCollateral(
  args: { accountIndex: number; assetId: number; symbol: string; enable: boolean; asset: CollateralAsset },
  deps: CollateralDeps,
): Promise<boolean> {
  deps.progress({ tone: 'success', key: 'updating_asset_collateral', values: { asset: args.symbol } });
  try {
    await deps.send({ accountIndex: args.accountIndex, assetIndex: args.assetId, assetMarginMode: args.enable ? 1 : 0 });
  } catch (error) {
    deps.done({ tone: 'error', key: '', detail: deps.errorText(error) });
    return false;
  }
  const ltv = `${Math.round(args.asset.ltv * 10000) / 100}%`;
  const estimate = { key: 'asset_collateral_change_estimate', values: { amount: signedUsd(collateralChange(args.enable, args.asset)) } };
  deps.done({
    tone: 'success',
    key: args.enable ? 'asset_collateral_enabled' : 'asset_collateral_disabled',
    values: args.enable ? { asset: args.symbol, ltv } : { asset: args.symbol },
    subtitle: estimate.key,
    subtitleValues: estimate.values,
  });
  return true;
}

export interface TransferDeps {
  send(request: { accountIndex: number; toAccountIndex: number; assetId: number; fromRouteType: number; toRouteType: number; assetAmount: number; usdcFee: number }): Promise<Transaction>;
  track(event: string, properties: Record<string, unknown>): void;
  notify(message: ActionMessage): void;
  showError(error: unknown): void;
}

/** Moves an asset between its spot and margin balance: a transfer to the account itself. */
export async function moveAssetMargin(args: { accountIndex: number; assetId: number; symbol: string; move: AssetMarginTransfer; amountText: string }, deps: TransferDeps): Promise<boolean> {
  try {
    await deps.send({
      accountIndex: args.accountIndex,
      toAccountIndex: args.accountIndex,
      assetId: args.assetId,
      fromRouteType: args.move.fromRouteType,
      toRouteType: args.move.toRouteType,
      assetAmount: args.move.amount,
      usdcFee: 0,
    });
  } catch (error) {
    deps.showError(error);
    return false;
  }
  deps.notify({ tone: 'success', key: 'transfer_successful' });
  deps.track(Events.MARGINIZE_BALANCE_SUBMITTED, { asset: args.symbol, amount: args.amountText, action: args.move.action });
  return true;
}

export interface RepayDeps {
  sendOrderBatch(accountIndex: number, requests: readonly BatchRequest[]): Promise<BatchResult[]>;
  track(event: string, properties: Record<string, unknown>): void;
  progress(message: ActionMessage): void;
  done(message: ActionMessage): void;
  extra(message: ActionMessage): void;
}

const MARKET_ORDER = 1;
const IMMEDIATE_OR_CANCEL = 0;

/** Sends the plan's sell orders as one batch and reports per market. */
export async function repayDebt(args: { accountIndex: number; debt: number; plan: RepayPlan }, deps: RepayDeps): Promise<void> {
  const { plan } = args;
  if (plan.skipped.length > 0) deps.extra({ tone: 'warning', key: 'repay_debt_market_price_unavailable', values: { markets: plan.skipped.join(', ') } });
  deps.progress({ tone: 'success', key: 'repaying_debt' });
  if (plan.orders.length === 0) {
    deps.done(plan.skipped.length > 0 ? { tone: 'error', key: 'repay_debt_market_price_unavailable', values: { markets: plan.skipped.join(', ') } } : { tone: 'error', key: 'repay_debt_error' });
    return;
  }
  const requests: BatchRequest[] = plan.orders.map((o) => ({
    type: 'create',
    params: { orderBookIndex: o.marketId, baseAmount: o.baseAmount, price: o.price, isAsk: 1, orderType: MARKET_ORDER, timeInForce: IMMEDIATE_OR_CANCEL, reduceOnly: 0, triggerPrice: 0, orderExpiry: 0 },
  }));
  deps.track(Events.REPAY_DEBT, { debt: args.debt });
  let results: BatchResult[];
  try {
    results = await deps.sendOrderBatch(args.accountIndex, requests);
  } catch {
    deps.done({ tone: 'error', key: 'repay_debt_error' });
    return;
  }
  const ok = plan.orders.filter((_, i) => !(results[i] instanceof Error) && results[i] !== undefined);
  const bad = plan.orders.filter((_, i) => results[i] instanceof Error || results[i] === undefined);
  if (bad.length === 0) {
    deps.done({ tone: 'success', key: 'repay_debt_success' });
    return;
  }
  if (ok.length > 0) deps.done({ tone: 'success', key: 'repay_debt_success', prefix: `${ok.map((o) => o.symbol).join(', ')}: ` });
  else deps.done({ tone: 'error', key: 'repay_debt_error', values: { markets: bad.map((o) => o.symbol).join(', ') } });
  for (const [i, o] of plan.orders.entries()) {
    const r = results[i];
    if (ok.length > 0 && (r instanceof Error || r === undefined)) deps.extra({ tone: 'error', key: 'repay_debt_error', values: { markets: o.symbol }, detail: isTxTimeoutError(r) ? 'Tx Timeout' : r instanceof Error ? r.message : undefined });
  }
}
