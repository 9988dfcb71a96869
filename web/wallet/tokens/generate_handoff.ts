// Generating a sign-in hand-off: a fresh trading key for the QR slot (so the other device never
// holds a key this one also signs with), registered by a wallet-signed key change, sent encrypted
// in the link under a one-time passcode. No copy of the new seed is kept here.
import { UserFacingError } from '../../core/errors/errors';
import { ApiKeySlot } from '../keys';
import { linkSalt, makePasscode, sealHandOff, webLink, type RandomBytes } from './handoff_token';

export const NO_PUBLIC_ORIGIN = 'qr_login_no_public_origin';

export interface NewQrKey {
  seed: string;
  pk: string;
  /** The key-registration text the wallet signs. */
  body: string;
  nonce: number;
}

export interface GenerateHandOffDeps {
  accountIndex: () => number;
  /** The wallet address of the account owner. */
  address: () => string;
  /** Raises the warning when the page's random source was replaced. */
  checkSecureRandom: () => void;
  /** A new key for (account, QR slot) at its next nonce: seed, public key and registration text. */
  makeKey: (accountIndex: number) => Promise<NewQrKey>;
  signMessage: (message: string) => Promise<string>;
  randomBytes: () => RandomBytes | null;
  subtle: () => SubtleCrypto | undefined;
  nowMs: () => number;
  waitForSigner: () => Promise<unknown>;
  /** Signs and sends the key change for the QR slot and waits for its confirmation. */
  sendKeyChange: (change: { accountIndex: number; signature: string; nonce: number; apiKeyIndex: number }) => Promise<unknown>;
  setMobileLoginSignature: (value: { pk: string; body: string }) => void;
  /**
   * The origin the link is made for: the page's own, or the public web origin inside the desktop
   * shell and for the mobile app; empty when there is none.
   */
  linkOrigin: (forMobileApp: boolean) => string;
  /** The current market's symbol, if any. */
  market: () => string | null;
}

export interface GeneratedHandOff {
  /** The link (QR code contents). */
  qrData: string;
  /** The 10-character passcode. */
  password: string;
}

/** The hand-off for the current account, or null when the wallet gave no signature. */
export async function generateHandOff(options: { forMobileApp?: boolean }, deps: GenerateHandOffDeps): Promise<GeneratedHandOff | null> {
  const accountIndex = deps.accountIndex();
  if (!accountIndex) throw new UserFacingError('No account selected');
  const origin = deps.linkOrigin(!!options.forMobileApp);
  // nothing is registered when no link can be made
  if (origin === '') throw new UserFacingError(NO_PUBLIC_ORIGIN);
  const random = deps.randomBytes();
  const subtle = deps.subtle();
  if (!random || !subtle) throw new UserFacingError('Secure random generator unavailable');
  deps.checkSecureRandom();
  const key = await deps.makeKey(accountIndex);
  const signature = await deps.signMessage(key.body);
  if (!signature) return null;
  const password = makePasscode(random);
  const t = Math.floor(deps.nowMs() / 1000);
  const l = await linkSalt(key.body, random, subtle);
  const token = await sealHandOff({ key: { address: deps.address(), accountIndex, seed: key.seed, pk: key.pk }, passcode: password, t, l, random, subtle });
  await deps.waitForSigner();
  await deps.sendKeyChange({ accountIndex, signature, nonce: key.nonce, apiKeyIndex: ApiKeySlot.QR });
  deps.setMobileLoginSignature({ pk: key.pk, body: key.body });
  return { qrData: webLink(origin, deps.market(), token), password };
}

/** Wallet refusals stay silent: code 4001 or a "user rejected" message (exchange code 21504 is shown). */
export function isSilentHandOffError(error: unknown): boolean {
  for (let e: unknown = error, depth = 0; e && depth < 8; depth++) {
    const o = e as { code?: unknown; name?: unknown; message?: unknown; cause?: unknown };
    if (o.code === 4001 || o.name === 'UserRejectedRequestError') return true;
    if (typeof o.message === 'string' && /user rejected/i.test(o.message)) return true;
    e = o.cause;
  }
  return false;
}
