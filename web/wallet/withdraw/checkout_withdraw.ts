// Withdrawals through the outside checkout kit: which integration the withdraw button opens, what the
// kit is handed (the wallet, minimums and balances, the signing client for transfers, the secure
// withdrawal it may ask for, the strategy stop before a signature) and how a kit that refuses to start
// falls back to the own dialog. The rules are pure; the kit and the pipeline come in as arguments.
import type { CheckoutBlock, CheckoutConfig, CheckoutKit, CheckoutWithdrawal, FundsIntegration } from '../deposit/checkout_kit';
import { HIDDEN_FUNDS } from '../deposit/deposit_model';
import { EXCLUDED_WITHDRAW_ASSET, ROUTE_PERPS, ROUTE_SPOT, toBaseUnits, USDC_ASSET_INDEX } from './withdraw_rules';

// ---- integration ---------------------------------------------------------------------------------

export type WithdrawIntegration = FundsIntegration;

export interface WithdrawIntegrationInputs {
  /** the kit is built in (its key set) and installed */
  kitAvailable: boolean;
  /** `fun_flow_enabled` is "true" */
  funFlowEnabled: boolean;
  /** the edition's remote withdraw-flow setting is "true" */
  remoteFunFlow: boolean;
  /** a mainnet edition other than pexa */
  mainnetNonPexa: boolean;
  /** the current account is the wallet's main account */
  isMainAccount: boolean;
  accountExists: boolean;
  geoBlocked: boolean;
  /** the layout preference `withdrawMethodV2` */
  stored: unknown;
}

export interface WithdrawIntegrationChoice {
  potentialIntegration: WithdrawIntegration;
  selectedIntegration: WithdrawIntegration;
}

/** The checkout only where it can run; then the stored choice when it is one, else the checkout. */
export function withdrawIntegrationChoice(i: WithdrawIntegrationInputs): WithdrawIntegrationChoice {
  const potential: WithdrawIntegration =
    i.kitAvailable && (i.funFlowEnabled || i.remoteFunFlow) && i.mainnetNonPexa && i.isMainAccount && i.accountExists && !i.geoBlocked ? 'funkit' : 'quarvel';
  if (potential === 'quarvel') return { potentialIntegration: 'quarvel', selectedIntegration: 'quarvel' };
  return { potentialIntegration: potential, selectedIntegration: i.stored === 'quarvel' || i.stored === 'funkit' ? i.stored : 'funkit' };
}

// ---- what the kit is handed ----------------------------------------------------------------------

export interface CheckoutAsset {
  asset_id: number;
  symbol: string;
  size_decimals: number;
  min_withdrawal_amount?: string;
}

/** Symbols the kit may take funds from: every withdrawable asset; the tokenised funds only in the wendmark edition. */
export function checkoutSourceTokens(assets: readonly CheckoutAsset[], wendmark: boolean): string[] {
  return assets
    .filter((a) => a.asset_id !== EXCLUDED_WITHDRAW_ASSET)
    .filter((a) => wendmark || !(HIDDEN_FUNDS as readonly string[]).includes(a.symbol))
    .map((a) => a.symbol);
}

/** The least secure withdrawal per symbol, as the exchange states it. */
export function checkoutMinimums(assets: readonly CheckoutAsset[]): Record<string, string> {
  const out: Record<string, string> = {};
  for (const a of assets) if (a.asset_id !== EXCLUDED_WITHDRAW_ASSET && a.min_withdrawal_amount) out[a.symbol] = a.min_withdrawal_amount;
  return out;
}

export interface SourceBalanceInput {
  assets: readonly CheckoutAsset[];
  unified: boolean;
  /** the USDC asset's balance (the collateral in the unified mode) */
  usdcAssetBalance: number | string | null | undefined;
  /** perps USDC free to move outside the unified mode */
  perpsTransferable: number | string | null | undefined;
  /** spot balances free to move, by asset index */
  spotTransferable: Readonly<Record<number, number | string | null | undefined>> | null | undefined;
}

/** What each asset can give: USDC from the collateral the mode keeps it in, other assets their free spot balance. */
export function checkoutSourceBalances(i: SourceBalanceInput): Record<string, string> {
  const out: Record<string, string> = {};
  for (const a of i.assets) {
    if (a.asset_id === EXCLUDED_WITHDRAW_ASSET) continue;
    const value = a.asset_id === USDC_ASSET_INDEX ? (i.unified ? i.usdcAssetBalance : i.perpsTransferable) : i.spotTransferable?.[a.asset_id];
    out[a.symbol] = String(value ?? 0);
  }
  return out;
}

export const UNEXPECTED_WITHDRAWAL_CHAIN = 'Unexpected withdrawal chain';
export const ASSET_META_NOT_AVAILABLE = 'Asset meta is not available';
export const UNKNOWN_WITHDRAWAL_ASSET = 'Unknown withdrawal asset index';
export const INVALID_WITHDRAWAL_AMOUNT = 'Invalid withdrawal amount';

export interface SecureWithdrawDeps {
  accountIndex: number;
  /** the L1 chain a secure withdrawal pays out on, null while unknown */
  l1ChainId: number | null;
  assets: Readonly<Record<number, CheckoutAsset | undefined>>;
  unified: boolean;
  /** sends the layer-2 withdraw and waits for it; answers its hash */
  send(args: { accountIndex: number; assetId: number; routeType: number; assetAmount: string }): Promise<{ hash: string }>;
}

/**
 * The secure withdrawal the kit asks for: on the L1 chain only, of a known asset, of an amount above 0
 * in the asset's size decimals; USDC leaves perps outside the unified mode, everything else spot.
 */
export async function checkoutSecureWithdraw(deps: SecureWithdrawDeps, args: { assetIndex: number; amount: string; chainId: number }): Promise<string> {
  if (deps.l1ChainId === null || Number(args.chainId) !== deps.l1ChainId) throw new Error(UNEXPECTED_WITHDRAWAL_CHAIN);
  if (Object.keys(deps.assets).length === 0) throw new Error(ASSET_META_NOT_AVAILABLE);
  const meta = deps.assets[args.assetIndex];
  if (!meta || args.assetIndex === EXCLUDED_WITHDRAW_ASSET) throw new Error(UNKNOWN_WITHDRAWAL_ASSET);
  const units = toBaseUnits(args.amount, meta.size_decimals);
  if (units === null || units <= 0n) throw new Error(INVALID_WITHDRAWAL_AMOUNT);
  const routeType = args.assetIndex === USDC_ASSET_INDEX && !deps.unified ? ROUTE_PERPS : ROUTE_SPOT;
  const tx = await deps.send({ accountIndex: deps.accountIndex, assetId: args.assetIndex, routeType, assetAmount: units.toString() });
  return tx.hash;
}

export interface CheckoutWithdrawalInput extends SourceBalanceInput {
  walletAddress: string;
  title: string;
  wendmark: boolean;
  transfers: CheckoutWithdrawal['transfers'];
  secure: SecureWithdrawDeps;
  /** stops running strategies (their signatures must not interleave with the kit's) */
  stopStrategies(): Promise<void>;
  /** every signing step runs inside this (it stops running strategies first) */
  guard<T>(action: () => Promise<T>): Promise<T>;
  capture(error: unknown, context: { tags: Record<string, string> }): void;
}

export const CHECKOUT_WITHDRAW_SOURCE = 'funkit-withdraw';

export function checkoutWithdrawal(i: CheckoutWithdrawalInput): CheckoutWithdrawal {
  return {
    walletAddress: i.walletAddress,
    title: i.title,
    minSecureWithdrawal: checkoutMinimums(i.assets),
    sourceBalances: checkoutSourceBalances(i),
    sourceTokens: checkoutSourceTokens(i.assets, i.wendmark),
    transfers: { transfer: (t) => i.guard(() => i.transfers.transfer(t)) },
    async secureWithdraw(args) {
      try {
        return await i.guard(() => checkoutSecureWithdraw(i.secure, args));
      } catch (e) {
        i.capture(e, { tags: { source: CHECKOUT_WITHDRAW_SOURCE } });
        throw e;
      }
    },
    beforeSign: () => i.stopStrategies(),
  };
}

// ---- starting ------------------------------------------------------------------------------------

export interface StartCheckoutWithdrawal {
  kit: CheckoutKit;
  config: CheckoutConfig;
  withdrawal: CheckoutWithdrawal;
  /** marks the kit's withdrawal open or closed on the page */
  setOpen(open: boolean): void;
  openOwnDialog(): void;
  capture(error: unknown, context: { tags: Record<string, string> }): void;
}

/**
 * Begins the kit's withdrawal. A kit that reports itself blocked (geo-blocked or signed out) is closed
 * and the own dialog opens; so does a kit that fails to begin, after an error report.
 */
export async function startCheckoutWithdrawal(s: StartCheckoutWithdrawal): Promise<void> {
  s.setOpen(true);
  const fallBack = () => {
    s.setOpen(false);
    s.openOwnDialog();
  };
  try {
    await s.kit.beginWithdrawal(s.config, s.withdrawal, {
      onBlocked: (_reason: CheckoutBlock) => {
        s.kit.close();
        fallBack();
      },
      onClose: () => s.setOpen(false),
    });
  } catch (e) {
    s.capture(e, { tags: { source: CHECKOUT_WITHDRAW_SOURCE } });
    fallBack();
  }
}
