// The stake: a wallet-signed transfer of the agreed amount to the escrow account with the duel's
// memo, then its report to the exchange until the exchange has seen the transfer.
import { TxError } from '../../core/errors/errors';
import type { TransferInput } from '../../core/signing/pipeline/operations';
import { STAKE_REPORT_ATTEMPTS, STAKE_REPORT_INTERVAL_MS, type DuelReply, type PinnedStake } from './duel_rules';

export const STAKE_EXISTS = 42036;
export const STAKE_TX_NOT_FOUND = 42037;
export const USDC_ASSET = 3;
export const PERPS_ROUTE = 0;

/** A transfer from the viewer's account, with the duel's memo. */
export type StakeTransfer = Omit<TransferInput, 'accountIndex' | 'memo' | 'targetAddress' | 'signMessage'> & { memo: string };

export interface StakeServices {
  /** prepares, wallet-signs and signs the transfer; answers its hash and a sender */
  signTransfer(t: StakeTransfer): Promise<{ txHash: string; send: () => Promise<unknown> }>;
  report(txHash: string): Promise<DuelReply>;
  myDuel(): Promise<DuelReply>;
  /** the exchange code of a failure, when it has one */
  codeOf(e: unknown): Promise<number | undefined>;
  sleep(ms: number): Promise<void>;
}

/** The transfer a pinned stake signs: USDC, perps to perps, exactly the pinned amount. */
export function stakeTransfer(pinned: PinnedStake, usdcFeeUnits: number): StakeTransfer {
  const amount = Number(pinned.amount);
  if (!Number.isSafeInteger(amount) || amount <= 0) throw new TxError('invalid stake amount', 42034);
  return { toAccountIndex: pinned.escrow, assetId: USDC_ASSET, fromRouteType: PERPS_ROUTE, toRouteType: PERPS_ROUTE, assetAmount: amount, usdcFee: usdcFeeUnits, memo: pinned.memo };
}

/**
 * Signs and sends the transfer, then reports it up to 20 times: 42037 (not seen yet) waits 1,500 ms
 * and tries again, 42036 (already recorded) reads the viewer's duel instead, anything else fails.
 * A refused transfer (`TxError`) fails the stake; other failures of the confirmation wait do not.
 */
export async function runStake(pinned: PinnedStake, usdcFeeUnits: number, s: StakeServices): Promise<DuelReply> {
  const { txHash, send } = await s.signTransfer(stakeTransfer(pinned, usdcFeeUnits));
  try {
    await send();
  } catch (e) {
    if (e instanceof TxError) throw e;
  }
  let last: unknown;
  for (let attempt = 1; attempt <= STAKE_REPORT_ATTEMPTS; attempt++) {
    try {
      return await s.report(txHash);
    } catch (e) {
      last = e;
      const code = await s.codeOf(e);
      if (code === STAKE_EXISTS) return s.myDuel();
      if (code !== STAKE_TX_NOT_FOUND) throw e;
      if (attempt < STAKE_REPORT_ATTEMPTS) await s.sleep(STAKE_REPORT_INTERVAL_MS);
    }
  }
  throw last;
}
