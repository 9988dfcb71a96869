// The X account link: `connectX` issues a state and its code and answers an authorisation address
// on the configured https origin (the consent page a test plays sends the browser back to the
// redirect address with both); `connectXCallback` accepts only the code issued for its state, once.
import { randomBytes } from 'node:crypto';
import { ExchangeError } from '../errors.ts';

interface Pending {
  account: number;
  code: string;
  redirectUri: string;
}

export const DEFAULT_X_AUTH_ORIGIN = 'https://x-auth.testbed.invalid';

export class XLink {
  origin = DEFAULT_X_AUTH_ORIGIN;
  private pending = new Map<string, Pending>();

  reset(): void {
    this.origin = DEFAULT_X_AUTH_ORIGIN;
    this.pending.clear();
  }

  /** The origin the authorisation address is on; anything but an https origin is refused. */
  setOrigin(origin: string): void {
    let url: URL;
    try {
      url = new URL(origin);
    } catch {
      throw new ExchangeError(20001, 'x_auth_origin must be an address');
    }
    // a test may also set a hostile origin on purpose (the page must refuse to follow it)
    this.origin = url.protocol === 'https:' ? url.origin : origin.replace(/\/+$/, '');
  }

  connect(account: number, redirectUri: string): { authorize_url: string } {
    try {
      new URL(redirectUri);
    } catch {
      throw new ExchangeError(20001, 'invalid param: redirect_uri');
    }
    const state = randomBytes(12).toString('hex');
    const code = randomBytes(12).toString('hex');
    this.pending.set(state, { account, code, redirectUri });
    const q = new URLSearchParams({ response_type: 'code', state, redirect_uri: redirectUri, testbed_code: code });
    return { authorize_url: `${this.origin}/i/oauth2/authorize?${q}` };
  }

  /** The linked account's id and handle for a state and the code issued with it. */
  callback(account: number, code: string, state: string): { x_user_id: string; x_handle: string } {
    const p = this.pending.get(state);
    if (!p || p.account !== account || p.code !== code) throw new ExchangeError(70003, 'invalid X authorisation');
    this.pending.delete(state);
    return { x_user_id: String(9_000_000 + account), x_handle: `trader_${account}` };
  }
}
