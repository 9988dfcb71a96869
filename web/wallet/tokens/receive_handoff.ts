// Receiving a sign-in hand-off on this device (web page, mobile app or desktop shell alike): open
// the token with the passcode, let the user confirm the account, store the key under the QR slot
// and make this session a QR-login session of that account.
import { HandOffError, type HandOffAccount, type ReceiveInput } from '../../services/desktop/hand_off';
import { ApiKeySlot } from '../keys';
import { openHandOff, type HandOffKey } from './handoff_token';

export const WEB_SETTLE_DELAY_MS = 5_000;

export type { HandOffAccount };
export type ReceiveHandOffInput = ReceiveInput;

export interface ReceiveHandOffDeps {
  subtle: () => SubtleCrypto | undefined;
  nowMs: () => number;
  /** Removes any passkey-protected entry of the pair. */
  removePasskeyEntry: (accountIndex: number, apiKeyIndex: number) => void;
  /** Stores the key in the vault for the pair. */
  storeKey: (accountIndex: number, apiKeyIndex: number, signer: { seed: string; pk: string }) => Promise<void>;
  /** Marks the session as a QR-login session of the account and switches to it. */
  switchAccount: (account: HandOffAccount) => void;
  sleep: (ms: number) => Promise<void>;
}

export type ReceiveOutcome = 'received' | 'declined';

/**
 * Redeems a hand-off token. Errors carry exactly two codes: `expired` (only from the token's
 * expiry) and `invalid` (everything else, including a key that cannot be stored).
 */
export async function receiveHandoff(input: ReceiveHandOffInput, deps: ReceiveHandOffDeps): Promise<ReceiveOutcome> {
  const subtle = deps.subtle();
  if (!subtle) throw new HandOffError('invalid');
  const key: HandOffKey = await openHandOff(input.token, input.password, Math.floor(deps.nowMs() / 1000), subtle);
  const account = { accountIndex: key.accountIndex, address: key.address };
  if (input.confirm && !(await input.confirm(account))) return 'declined';
  try {
    deps.removePasskeyEntry(key.accountIndex, ApiKeySlot.QR);
    await deps.storeKey(key.accountIndex, ApiKeySlot.QR, { seed: key.seed, pk: key.pk });
    deps.switchAccount(account);
  } catch {
    throw new HandOffError('invalid');
  }
  await deps.sleep(input.settleDelayMs ?? WEB_SETTLE_DELAY_MS);
  return 'received';
}
