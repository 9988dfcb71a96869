import { randomBytes } from 'node:crypto';
import { ExchangeError } from './errors.ts';

/** The exchange's two-letter marker that begins every read-only token. */
export const READ_ONLY_MARKER = 'ro';
export const READ_ONLY_SCOPES = 'read.*';
export const MAX_TOKEN_EXPIRY_DAYS = 3650;

export interface ReadOnlyTokenRecord {
  token_id: number;
  api_token: string;
  name: string;
  account_index: number;
  expiry: number;
  sub_account_access: boolean;
  revoked: boolean;
  scopes: string;
}

const READ_ONLY_FORM = /^([a-z]{2}):(\d{1,15}):single:(\d{1,10}):([0-9a-f]{64})$/;

export function isReadOnlyTokenText(token: string): boolean {
  return READ_ONLY_FORM.test(token);
}

/**
 * Read-only tokens: created and revoked by the account's holder, they read the account (and, with
 * sub-account access, the other accounts of the same wallet) until they expire or are revoked.
 */
export class ReadOnlyTokens {
  private readonly byId = new Map<number, ReadOnlyTokenRecord>();
  private nextId = 1;

  create(args: { account: number; name: string; expiry: number; subAccountAccess: boolean; scopes: string; nowSec: number }): ReadOnlyTokenRecord {
    const name = args.name.trim();
    if (name === '' || name.length > 64) throw new ExchangeError(20001, 'invalid param: name must be 1 to 64 characters');
    if (args.expiry <= args.nowSec) throw new ExchangeError(20011, 'invalid expired time: expiry must lie in the future');
    if (args.expiry > args.nowSec + MAX_TOKEN_EXPIRY_DAYS * 86_400 + 60) throw new ExchangeError(20011, 'invalid expired time: at most 3650 days');
    if (args.scopes !== READ_ONLY_SCOPES) throw new ExchangeError(20001, 'invalid param: scopes must be read.*');
    const record: ReadOnlyTokenRecord = {
      token_id: this.nextId++,
      api_token: `${READ_ONLY_MARKER}:${args.account}:single:${args.expiry}:${randomBytes(32).toString('hex')}`,
      name,
      account_index: args.account,
      expiry: args.expiry,
      sub_account_access: args.subAccountAccess,
      revoked: false,
      scopes: args.scopes,
    };
    this.byId.set(record.token_id, record);
    return { ...record };
  }

  /** The account's tokens, without their texts (shown once, at creation). */
  list(account: number): ReadOnlyTokenRecord[] {
    return [...this.byId.values()].filter((t) => t.account_index === account).map((t) => ({ ...t, api_token: '' }));
  }

  revoke(account: number, tokenId: number): ReadOnlyTokenRecord {
    const t = this.byId.get(tokenId);
    if (!t || t.account_index !== account) throw new ExchangeError(20001, 'invalid param: token not found');
    t.revoked = true;
    return { ...t, api_token: '' };
  }

  /**
   * The token's record when it may read `account`: its own account, or another account of the same
   * wallet with sub-account access. Throws 20013 otherwise.
   */
  check(token: string, nowSec: number, account: number | undefined, sameWallet: (a: number, b: number) => boolean): ReadOnlyTokenRecord {
    const bad = (why: string) => new ExchangeError(20013, `invalid auth: ${why}`, 401);
    const m = READ_ONLY_FORM.exec(token);
    if (!m || m[1] !== READ_ONLY_MARKER) throw bad('malformed token');
    const t = [...this.byId.values()].find((r) => r.api_token === token);
    if (!t) throw bad('unknown read-only token');
    if (t.revoked) throw bad('read-only token revoked');
    if (t.expiry <= nowSec) throw bad('read-only token expired');
    if (account !== undefined && account !== t.account_index && !(t.sub_account_access && sameWallet(t.account_index, account))) {
      throw bad('token is for another account');
    }
    return t;
  }

  clear(): void {
    this.byId.clear();
    this.nextId = 1;
  }
}

// ---- the support bot's stand-in ------------------------------------------------------------------

export const SUPPORT_BOT_PATH = '/__testbed/support-bot';
export const SUPPORT_TOPICS: Record<string, string> = { v: 'vip', p: 'pool', w: 'whale', m: 'marketMaker', g: 'guild' };
const ACCOUNT_LIMIT = 2n ** 48n - 1n;

export interface UnpackedStart {
  topic: string;
  account_index: number;
  expiry: number;
  secret: string;
  /** The read-only token the bot rebuilds from the start parameter. */
  token: string;
}

/** Reads the bot's `start`: topic letter, then base64url of (folded account, 4-byte expiry, 32 bytes). */
export function unpackStart(start: string): UnpackedStart {
  const topic = SUPPORT_TOPICS[start.slice(0, 1)];
  if (!topic) throw new Error('unknown topic');
  const body = start.slice(1);
  if (!/^[A-Za-z0-9_-]+$/.test(body)) throw new Error('not base64url');
  const bytes = Buffer.from(body, 'base64url');
  if (bytes.length < 1 + 4 + 32 || bytes.length > 7 + 4 + 32) throw new Error('wrong length');
  const head = bytes.subarray(0, bytes.length - 36);
  if (head.length > 1 && head[0] === 0) throw new Error('leading zero byte');
  const folded = BigInt(`0x${head.toString('hex')}`);
  const account = folded % 2n === 0n ? folded / 2n : ACCOUNT_LIMIT - (folded - 1n) / 2n;
  if (account < 0n || account > ACCOUNT_LIMIT) throw new Error('account out of range');
  const expiry = bytes.readUInt32BE(bytes.length - 36);
  const secret = bytes.subarray(bytes.length - 32).toString('hex');
  return { topic, account_index: Number(account), expiry, secret, token: `${READ_ONLY_MARKER}:${account}:single:${expiry}:${secret}` };
}
