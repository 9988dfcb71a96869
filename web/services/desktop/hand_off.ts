// The deep-link sign-in hand-off as the desktop receiver sees it: the token from the links that
// started (or reached) the application, and the receiving routine it calls: the sign-in hand-off's,
// which app provides as the page's part at start.
import { base64urlText } from '../../core/text/base64';
import { appPart } from '../app_parts';

export type HandOffErrorCode = 'expired' | 'invalid';

export class HandOffError extends Error {
  constructor(readonly code: HandOffErrorCode) {
    super(code === 'expired' ? 'login link expired' : 'invalid password or login link');
  }
}

/** The account a token names, shown to the user before anything is stored. */
export interface HandOffAccount {
  accountIndex: number;
  address: string;
}

export interface ReceiveInput {
  token: string;
  password: string;
  settleDelayMs: number;
  /** Asked once the token has opened; only a yes stores the key and switches the account. */
  confirm?: (account: HandOffAccount) => Promise<boolean>;
}

/** Resolves once the hand-off is redeemed or declined; rejects with a HandOffError. */
export type HandOffReceiver = (input: ReceiveInput) => Promise<unknown>;

/** The token's claims when it is an unsecured token (header.payload. in base64url), else null. */
export function handOffClaims(token: string): Record<string, unknown> | null {
  const parts = token.split('.');
  if (parts.length !== 3) return null;
  try {
    const text = base64urlText(parts[1]);
    const claims: unknown = JSON.parse(text);
    return claims !== null && typeof claims === 'object' && !Array.isArray(claims) ? (claims as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/**
 * Until the sign-in hand-off installs its routine: a token that does not read is invalid, one past
 * its `exp` expired, and the rest cannot be redeemed here (invalid).
 */
const refusingReceiver: HandOffReceiver = async ({ token }) => {
  const claims = handOffClaims(token);
  if (claims && typeof claims.exp === 'number' && claims.exp < Date.now() / 1000) throw new HandOffError('expired');
  throw new HandOffError('invalid');
};

export function receiveHandOff(input: ReceiveInput): Promise<unknown> {
  return (appPart('receiveHandOff') ?? refusingReceiver)(input);
}

/** The `d` of a link; a link that does not parse is cut at its first "?" and the rest read as a query. */
export function linkToken(link: string): string {
  try {
    return new URL(link).searchParams.get('d') ?? '';
  } catch {
    const at = link.indexOf('?');
    return at < 0 ? '' : (new URLSearchParams(link.slice(at + 1)).get('d') ?? '');
  }
}

/** The first non-empty `d` of a list of links, or null. */
export function tokenFromLinks(links: readonly string[] | null | undefined): string | null {
  for (const link of links ?? []) {
    if (typeof link !== 'string') continue;
    const token = linkToken(link);
    if (token !== '') return token;
  }
  return null;
}
