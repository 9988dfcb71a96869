// Which wallet address the page works with, decided again on every change of its inputs: a QR
// sign-in session's address, else the loaded kit's wallet, else the fallback connection's, else
// none. The question counts as settled once one of them answers, or, with a kit configured, once
// it has had 5 s to load; without a kit, once the fallback's reconnect has ended.
export const KIT_LOAD_WAIT_MS = 5_000;

export interface AddressInputs {
  /** The QR sign-in session's address (empty when none). */
  qrAddress: string;
  kitConfigured: boolean;
  kitLoaded: boolean;
  kitAddress: string | null;
  fallbackAddress: string | null;
  /** KIT_LOAD_WAIT_MS have passed since the start. */
  kitWaitOver: boolean;
  /** The fallback connection's reconnect at start has ended. */
  reconnectDone: boolean;
}

export interface AddressDecision {
  address: string;
  l1Initialized: boolean;
}

export function decideAddress(i: AddressInputs): AddressDecision {
  const kitAddress = i.kitLoaded ? i.kitAddress || '' : '';
  const address = i.qrAddress || kitAddress || i.fallbackAddress || '';
  const l1Initialized = i.qrAddress !== '' || i.kitLoaded || !!i.fallbackAddress || (i.kitConfigured ? i.kitWaitOver : i.reconnectDone);
  return { address, l1Initialized };
}
