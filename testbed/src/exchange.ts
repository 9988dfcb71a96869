import type { Clock, ClockTimer } from './clock.ts';
import { ExchangeError } from './errors.ts';
import { parseJsonBig, JsonSyntaxError } from './jsonbig.ts';
import { fmt } from './decimal.ts';
import { FEE_TIERS } from './records.ts';
import { checkAttributes, readTx } from './txfields.ts';
import { accountIndexOf, base64ToHex, TxFieldError, TX_TYPES, type TxInfo } from './txhash.ts';
import type { Verifier } from './verify.ts';
import { walletText } from './wallet_texts.ts';
import { emptyLedger } from './venue/ledger.ts';
import { isLive, orderRecord, type AccountMetadata, type AccountState, type ApiKeyState, type IntegratorApproval, type OrderState, type Publish } from './venue/state.ts';
import { ReadOnlyTokens } from './read_only_tokens.ts';
import { SYNTHETIC_ASKER, SYNTHETIC_BIDDER, toUnits, type Venue } from './venue/venue.ts';

/** Accounts, API keys, nonces, orders and transactions of the testbed exchange. */

export interface TxRecord {
  hash: string;
  type: number;
  info: string;
  event_info: string;
  status: number;
  transaction_index: number;
  l1_address: string;
  account_index: number;
  nonce: number;
  expire_at: number;
  block_height: number;
  queued_at: number;
  executed_at: number;
  sequence_index: number;
  parent_hash: string;
  api_key_index: number;
  transaction_time: number;
  committed_at: number;
  verified_at: number;
}

export type OutcomeKind = 'reject' | 'never_publish' | 'pending_then_executed' | 'failed';

export interface ScriptedOutcome {
  kind: OutcomeKind;
  /** how many transactions this outcome applies to (default 1) */
  times: number;
  code?: number;
  message?: string;
  /** event_info of a failed transaction; default {code, message} with the same pair as text in `ae` */
  event_info?: unknown;
  delay_ms?: number;
  /** for never_publish: whether the tx query answers the pending record or "transaction not found" */
  query?: 'pending' | 'not_found';
  tx_type?: number;
  account_index?: number;
}

export const TX_STATUS = { failed: 0, pending: 1, executed: 2 } as const;

/** How far ahead of the clock a nonce under the nonce-skip attribute may lie. */
export const NONCE_SKIP_WINDOW_MS = 3_600_000;
/**
 * How far below the highest nonce used so far a nonce under the nonce-skip attribute may lie (so that
 * transactions signed in one order may arrive in another); each such nonce is accepted once.
 */
export const NONCE_SKIP_BACK_MS = 600_000;

/** the lowest nonce in each set of used skipped nonces */
const lowestUsed = new WeakMap<Set<number>, number>();
const lowestOf = (used: Set<number>): number => Math.min(Infinity, ...used);
/** the largest ExpiredAt a transaction may carry */
const MAX_EXPIRED_AT = 281474976710655;
/** kinds that carry a wallet signature (L1Sig) over their wallet text */
const WALLET_SIGNED = new Set([8, 12, 45]);
/**
 * The wallet of the treasury account 0, a test key of the testbed, so that tests can register keys
 * on the treasury and send what only it may send (creating the staking pool).
 */
export const TREASURY_WALLET_KEY = `0x${'7e'.repeat(32)}` as const;
/** the address of TREASURY_WALLET_KEY */
export const TREASURY_L1_ADDRESS = '0x3C6E03FB0CAE74925098CfbfB09e173ee9a54B68';

/** The wallet-signature recovery, loaded on first use (the library takes seconds to load under load). */
let recoverMessage: Promise<typeof import('viem/utils').recoverMessageAddress> | undefined;
function recoverMessageAddress(...args: Parameters<typeof import('viem/utils').recoverMessageAddress>) {
  recoverMessage ??= import('viem/utils').then((m) => m.recoverMessageAddress);
  return recoverMessage.then((f) => f(...args));
}

/** A transaction read strictly, before the checks against the exchange's state. */
interface ReadTx {
  txType: number;
  text: string;
  info: TxInfo;
  attributes: Map<number, bigint>;
}

/** first order index handed out (order indexes live above 2^48) */
const ORDER_INDEX_BASE = 281474976710656n;

export interface ExchangeOptions {
  chainId: number;
  clock: Clock;
  verifier: Verifier;
  publish: Publish;
  height: () => number;
  /** delay between accepting a transaction and executing it */
  executeDelayMs?: number;
}

export class Exchange {
  readonly accounts = new Map<number, AccountState>();
  readonly txs = new Map<string, TxRecord>();
  readonly hiddenTxs = new Set<string>();
  outcomes: ScriptedOutcome[] = [];
  /** the geo check answers 20558 while set */
  geoBlocked = false;
  /** withdrawal history records added through the control (newest last) */
  withdrawals: Array<Record<string, unknown> & { account_index: number }> = [];
  /** the announcement feed (GET /api/v1/announcement), newest first as tests post it */
  announcements: Array<{ title: string; content: string; created_at: number; expired_at: number }> = [];
  /** told of every account created (the L1 records its owner) */
  readonly accountListeners: Array<(acc: AccountState) => void> = [];
  /** read-only tokens: they read their account (or its wallet's) over REST and the stream */
  readonly readOnlyTokens = new ReadOnlyTokens();
  private nextAccountIndex = 1001;
  private nextOrderIndex = ORDER_INDEX_BASE;
  private txSeq = 0;
  private timers = new Set<ClockTimer>();
  constructor(private o: ExchangeOptions) {
    this.createTreasury();
  }

  /** the venue that matches orders; set once the market feed exists */
  venue!: Venue;
  /** withdrawals: takes the executed layer-2 withdraw requests */
  withdrawalDesk?: { l2Withdraw(acc: AccountState, info: TxInfo, txHash: string): void };

  private createTreasury(): void {
    this.createAccount(TREASURY_L1_ADDRESS, { index: 0, collateral: '0' }, true);
    // the synthetic makers that hold the generator's levels
    for (const index of [SYNTHETIC_ASKER, SYNTHETIC_BIDDER]) {
      const acc = this.createAccount(`0x${'00'.repeat(19)}${index.toString(16).padStart(2, '0')}`, { index, collateral: '1000000000000' }, true);
      acc.ledger.assets.set(1, { balance: 10n ** 15n, locked: 0n });
      acc.ledger.assets.set(3, { balance: 10n ** 18n, locked: 0n });
    }
  }

  reset(): void {
    for (const t of this.timers) this.o.clock.clearTimeout(t);
    this.timers.clear();
    this.accounts.clear();
    this.txs.clear();
    this.hiddenTxs.clear();
    this.outcomes = [];
    this.geoBlocked = false;
    this.withdrawals = [];
    this.announcements = [];
    this.readOnlyTokens.clear();
    this.nextAccountIndex = 1001;
    this.nextOrderIndex = ORDER_INDEX_BASE;
    this.txSeq = 0;
    this.createTreasury();
  }

  close(): void {
    for (const t of this.timers) this.o.clock.clearTimeout(t);
    this.timers.clear();
  }

  get verifier(): Verifier {
    return this.o.verifier;
  }

  createAccount(l1Address: string, options: { index?: number; collateral?: string; account_type?: number } = {}, treasury = false): AccountState {
    if (!/^0x[0-9a-fA-F]{40}$/.test(l1Address)) throw new ExchangeError(21131, 'invalid l1 address');
    // a new index skips those that tests gave out explicitly
    if (options.index === undefined) while (this.accounts.has(this.nextAccountIndex)) this.nextAccountIndex++;
    const index = options.index ?? this.nextAccountIndex++;
    if (!Number.isSafeInteger(index) || index < (treasury ? 0 : 1) || index > 281474976710654) throw new ExchangeError(21102);
    if (this.accounts.has(index)) throw new ExchangeError(21102, `account ${index} already exists`);
    let collateral: bigint;
    try {
      collateral = toUnits(options.collateral ?? '10000', 6);
    } catch {
      throw new ExchangeError(20001, 'collateral must be a non-negative decimal');
    }
    if (collateral < 0n) throw new ExchangeError(20001, 'collateral must be a non-negative decimal');
    const acc: AccountState = {
      index,
      l1_address: l1Address,
      account_type: options.account_type ?? 0,
      collateral,
      created_at: this.o.clock.nowSec(),
      account_trading_mode: 0,
      ledger: emptyLedger(),
      keys: new Map(),
      usedNonces: new Map(),
      orders: new Map(),
      metadata: { name: '', description: '', instance: 0, color: '' },
      pendingUnlocks: [],
      integrators: [],
      makerOnlyKeys: [],
    };
    this.accounts.set(index, acc);
    for (const l of this.accountListeners) l(acc);
    return acc;
  }

  account(index: number): AccountState {
    const acc = this.accounts.get(index);
    if (!acc) throw new ExchangeError(21100);
    return acc;
  }

  accountsByAddress(l1Address: string): AccountState[] {
    const want = l1Address.toLowerCase();
    return [...this.accounts.values()].filter((a) => a.l1_address.toLowerCase() === want).sort((a, b) => a.index - b.index);
  }

  /** Names an account: itself, or a sub-account of the same wallet. */
  setMetadata(masterIndex: number, targetIndex: number, metadata: AccountMetadata): void {
    const master = this.account(masterIndex);
    const target = this.account(targetIndex);
    if (target.l1_address.toLowerCase() !== master.l1_address.toLowerCase()) throw new ExchangeError(21100, 'target account is not an account of the master');
    target.metadata = { ...metadata };
  }

  nextNonce(accountIndex: number, apiKeyIndex: number): number {
    const acc = this.account(accountIndex);
    if (!Number.isInteger(apiKeyIndex) || apiKeyIndex < 0 || apiKeyIndex > 254) throw new ExchangeError(21110);
    return acc.keys.get(apiKeyIndex)?.nonce ?? 0;
  }

  // ---- auth tokens -------------------------------------------------------------------------------

  /**
   * Checks a token that reads: an auth token, or a read-only token that may read the expected
   * account. Answers the token's account index or throws 20013.
   */
  checkAuthToken(token: string, expectedAccount?: number): number {
    if (token.split(':').length === 5) {
      const sameWallet = (a: number, b: number) => {
        const x = this.accounts.get(a);
        const y = this.accounts.get(b);
        return !!x && !!y && x.l1_address.toLowerCase() === y.l1_address.toLowerCase();
      };
      return this.readOnlyTokens.check(token, this.o.clock.nowSec(), expectedAccount, sameWallet).account_index;
    }
    return this.checkWriteToken(token, expectedAccount);
  }

  /** Checks an auth token (deadline:account:key:signature) for a request that writes; read-only tokens are refused. */
  checkWriteToken(token: string, expectedAccount?: number): number {
    const bad = (why: string) => new ExchangeError(20013, `invalid auth: ${why}`, 401);
    const parts = token.split(':');
    if (parts.length === 5) throw bad('a read-only token cannot write');
    if (parts.length !== 4) throw bad('malformed token');
    const [d, a, k, sig] = parts;
    if (!/^\d+$/.test(d) || !/^\d+$/.test(a) || !/^\d+$/.test(k) || !/^[0-9a-f]{160}$/.test(sig)) throw bad('malformed token');
    const deadline = Number(d);
    const account = Number(a);
    const key = Number(k);
    if (deadline <= this.o.clock.nowSec()) throw bad('token expired');
    if (expectedAccount !== undefined && account !== expectedAccount) throw bad('token is for another account');
    const acc = this.accounts.get(account);
    if (!acc) throw bad('account not found');
    const registered = acc.keys.get(key);
    if (!registered || /^0*$/.test(registered.public_key)) throw bad('api key not registered');
    const v = this.o.verifier;
    if (!v.available) throw bad(`signature cannot be checked (${v.reason})`);
    const hash = v.messageHash(`${d}:${a}:${k}`);
    if (!v.verify(registered.public_key, hash, sig)) throw bad('invalid signature');
    return account;
  }

  // ---- transactions ------------------------------------------------------------------------------

  private takeOutcome(txType: number, accountIndex: number): ScriptedOutcome | undefined {
    const i = this.outcomes.findIndex(
      (s) => (s.tx_type === undefined || s.tx_type === txType) && (s.account_index === undefined || s.account_index === accountIndex),
    );
    if (i < 0) return undefined;
    const s = this.outcomes[i];
    s.times -= 1;
    if (s.times <= 0) this.outcomes.splice(i, 1);
    return s;
  }

  /** Reads one transaction strictly: its type, its JSON and every member against the kind's widths. */
  private parse(txTypeText: string, txInfoText: string): ReadTx {
    const txType = Number(txTypeText);
    if (!/^\d{1,3}$/.test(txTypeText.trim()) || !TX_TYPES.includes(txType)) throw new ExchangeError(21505, `unsupported tx type: ${txTypeText.slice(0, 40)}`);
    let json: unknown;
    try {
      json = parseJsonBig(txInfoText);
    } catch (e) {
      throw new ExchangeError(21501, `invalid tx info: ${e instanceof JsonSyntaxError ? e.message : 'not JSON'}`);
    }
    const { info, attributes } = readTx(txType, json as TxInfo);
    return { txType, text: txInfoText, info, attributes };
  }

  /**
   * The checks that need no state of the exchange, in the order the exchange makes them: the
   * attributes, then the signer module's validation of every member; and the wallet signature of the
   * kinds that carry one, whose result the state checks report after the layer-2 signature.
   */
  private async prepare(tx: ReadTx): Promise<{ walletSigned: boolean }> {
    checkAttributes(tx.attributes);
    const v = this.o.verifier;
    if (!v.available) throw new ExchangeError(29500, `transaction verification unavailable: ${v.reason}`, 503);
    const refusal = await v.validate(tx.txType, tx.info, tx.attributes, this.o.chainId);
    if (refusal !== undefined) throw new ExchangeError(21501, refusal);
    let walletSigned = false;
    if (WALLET_SIGNED.has(tx.txType)) {
      const acc = this.accounts.get(Number(accountIndexOf(tx.txType, tx.info)));
      const signature = tx.info.L1Sig;
      if (acc && typeof signature === 'string' && /^0x[0-9a-fA-F]{130}$/.test(signature)) {
        try {
          const signer = await recoverMessageAddress({ message: walletText(tx.txType, tx.info, this.o.chainId)!, signature: signature as `0x${string}` });
          walletSigned = signer.toLowerCase() === acc.l1_address.toLowerCase();
        } catch {
          walletSigned = false;
        }
      }
    }
    return { walletSigned };
  }

  /** A transfer between accounts of one wallet needs no wallet signature; one to another owner does. */
  private sameOwner(acc: AccountState, info: TxInfo): boolean {
    const to = typeof info.ToAccountIndex === 'bigint' && info.ToAccountIndex <= BigInt(Number.MAX_SAFE_INTEGER) ? this.accounts.get(Number(info.ToAccountIndex)) : undefined;
    return to !== undefined && to.l1_address.toLowerCase() === acc.l1_address.toLowerCase();
  }

  /** Checks one read transaction against the exchange's state; throws an ExchangeError on refusal. */
  private check(tx: ReadTx, walletSigned: boolean, pendingNonces: Map<string, number>) {
    const { txType, info } = tx;
    const num = (name: string): number => {
      const v = info[name];
      if (typeof v !== 'bigint' || v > BigInt(Number.MAX_SAFE_INTEGER) || v < BigInt(Number.MIN_SAFE_INTEGER)) {
        throw new ExchangeError(21501, `invalid tx info: ${name} is out of range`);
      }
      return Number(v);
    };
    const accountIndex = num(txType === 12 || txType === 13 ? 'FromAccountIndex' : 'AccountIndex');
    const apiKeyIndex = num('ApiKeyIndex');
    const nonce = num('Nonce');
    const expiredAt = num('ExpiredAt');
    const acc = this.account(accountIndex);
    if (apiKeyIndex < 0 || apiKeyIndex > 254) throw new ExchangeError(21110);
    if (expiredAt <= this.o.clock.nowMs()) throw new ExchangeError(20011, 'invalid expired time: the transaction has expired');
    if (expiredAt > MAX_EXPIRED_AT) throw new ExchangeError(20011, 'invalid expired time: ExpiredAt is invalid');

    // signature and hash, with the signer build
    const v = this.o.verifier;
    if (!v.available) throw new ExchangeError(29500, `transaction verification unavailable: ${v.reason}`, 503);
    let publicKey: string;
    if (txType === 8) {
      publicKey = base64ToHex(info.PubKey as string);
      if (publicKey.length !== 80) throw new ExchangeError(21501, 'PubKey is invalid');
    } else {
      const key = acc.keys.get(apiKeyIndex);
      if (!key || /^0*$/.test(key.public_key)) throw new ExchangeError(21109);
      publicKey = key.public_key;
    }
    let hash: string;
    try {
      hash = v.txHash(txType, info, this.o.chainId);
    } catch (e) {
      // a key that is not a canonical field element is refused with the module's text
      if (e instanceof TxFieldError) throw new ExchangeError(21501, e.message === 'PubKey is invalid' ? e.message : `invalid tx info: ${e.message}`);
      throw e;
    }
    const sig = info.Sig;
    const revoking = txType === 8 && /^0*$/.test(publicKey);
    if (revoking) {
      // a revocation is signed with the key that is being removed
      const key = acc.keys.get(apiKeyIndex);
      if (!key || typeof sig !== 'string' || !v.verify(key.public_key, hash, sig)) throw new ExchangeError(21120);
    } else if (typeof sig !== 'string' || !v.verify(publicKey, hash, sig)) {
      throw new ExchangeError(21120);
    }
    if (WALLET_SIGNED.has(txType) && !walletSigned && !(txType === 12 && this.sameOwner(acc, info))) throw new ExchangeError(21504);

    // nonce
    const slot = `${accountIndex}:${apiKeyIndex}`;
    const skip = tx.attributes.get(4) === 1n;
    const expected = pendingNonces.get(slot) ?? acc.keys.get(apiKeyIndex)?.nonce ?? 0;
    if (skip) {
      const used = acc.usedNonces.get(apiKeyIndex);
      if (nonce < 0 || used?.has(nonce) || nonce < expected - 1 - NONCE_SKIP_BACK_MS || nonce > this.o.clock.nowMs() + NONCE_SKIP_WINDOW_MS) {
        throw new ExchangeError(21104);
      }
    } else if (nonce !== expected) {
      throw new ExchangeError(21104, `invalid nonce: expected ${expected}, got ${nonce}`);
    }
    return { accountIndex, apiKeyIndex, nonce, expiredAt, hash, skip, publicKey, acc, slot, attributes: tx.attributes };
  }

  private record(txType: number, txInfoText: string, c: ReturnType<Exchange['check']>): TxRecord {
    const now = this.o.clock.nowMs();
    return {
      hash: c.hash,
      type: txType,
      info: txInfoText,
      event_info: '{}',
      status: TX_STATUS.pending,
      transaction_index: ++this.txSeq,
      l1_address: c.acc.l1_address,
      account_index: c.accountIndex,
      nonce: c.nonce,
      expire_at: c.expiredAt,
      block_height: 0,
      queued_at: now,
      executed_at: 0,
      sequence_index: this.txSeq,
      parent_hash: '',
      api_key_index: c.apiKeyIndex,
      transaction_time: now * 1000,
      committed_at: 0,
      verified_at: 0,
    };
  }

  private consumeNonce(c: ReturnType<Exchange['check']>): void {
    const key = c.acc.keys.get(c.apiKeyIndex);
    if (c.skip) {
      let used = c.acc.usedNonces.get(c.apiKeyIndex);
      if (!used) c.acc.usedNonces.set(c.apiKeyIndex, (used = new Set()));
      used.add(c.nonce);
      const floor = Math.max(key?.nonce ?? 0, c.nonce + 1) - 1 - NONCE_SKIP_BACK_MS;
      // the lowest used nonce is kept, so that a set with nothing below the floor is not walked
      let lowest = Math.min(lowestUsed.get(used) ?? lowestOf(used), c.nonce);
      if (used.size > 1000 && lowest < floor) {
        lowest = Infinity;
        for (const n of used) {
          if (n < floor) used.delete(n);
          else if (n < lowest) lowest = n;
        }
      }
      lowestUsed.set(used, lowest);
    }
    if (key) key.nonce = Math.max(key.nonce, c.nonce + 1);
  }

  /** sendTx: answers the hash or throws the refusal. */
  async submit(txTypeText: string, txInfoText: string): Promise<string> {
    const tx = this.parse(txTypeText, txInfoText);
    const scripted = this.takeOutcome(tx.txType, Number(accountIndexOf(tx.txType, tx.info)));
    if (scripted?.kind === 'reject') throw new ExchangeError(scripted.code ?? 21104, scripted.message);
    const { walletSigned } = await this.prepare(tx);
    // from here on nothing awaits: the state checks and the acceptance happen as one step
    const c = this.check(tx, walletSigned, new Map());
    this.accept(tx.txType, tx.text, tx.info, c, scripted);
    return c.hash;
  }

  /** sendTxBatch: all or nothing; answers the hashes in order. */
  async submitBatch(txTypesText: string, txInfosText: string): Promise<string[]> {
    let types: unknown;
    let infos: unknown;
    try {
      types = JSON.parse(txTypesText);
      infos = JSON.parse(txInfosText);
    } catch {
      throw new ExchangeError(21501, 'invalid tx info: tx_types and tx_infos must be JSON arrays');
    }
    if (!Array.isArray(types) || !Array.isArray(infos)) throw new ExchangeError(21501, 'invalid tx info: tx_types and tx_infos must be JSON arrays');
    if (types.length !== infos.length) throw new ExchangeError(21513);
    if (types.length === 0) throw new ExchangeError(21501, 'invalid tx info: empty batch');
    if (types.length > 50) throw new ExchangeError(21514);
    const read: { tx: ReadTx; scripted?: ScriptedOutcome }[] = [];
    for (let k = 0; k < types.length; k++) {
      const text = infos[k];
      if (typeof text !== 'string') throw new ExchangeError(21501, 'invalid tx info: every tx_infos entry must be a JSON text');
      const type = types[k];
      if (typeof type !== 'number' && typeof type !== 'string') throw new ExchangeError(21505, 'unsupported tx type');
      const tx = this.parse(String(type), text);
      const scripted = this.takeOutcome(tx.txType, Number(accountIndexOf(tx.txType, tx.info)));
      if (scripted?.kind === 'reject') throw new ExchangeError(scripted.code ?? 21104, scripted.message);
      read.push({ tx, scripted });
    }
    const prepared: boolean[] = [];
    for (const r of read) prepared.push((await this.prepare(r.tx)).walletSigned);
    // from here on nothing awaits: the state checks and the acceptance happen as one step
    const pendingNonces = new Map<string, number>();
    const checked = read.map((r, k) => {
      const c = this.check(r.tx, prepared[k], pendingNonces);
      const prev = pendingNonces.get(c.slot);
      if (prev !== undefined && c.nonce < prev) throw new ExchangeError(21105);
      pendingNonces.set(c.slot, c.nonce + 1);
      return { ...r, c };
    });
    return checked.map((x) => {
      this.accept(x.tx.txType, x.tx.text, x.tx.info, x.c, x.scripted);
      return x.c.hash;
    });
  }

  private later(ms: number, f: () => void): void {
    const t = this.o.clock.setTimeout(() => {
      this.timers.delete(t);
      f();
    }, ms);
    this.timers.add(t);
  }

  private accept(txType: number, text: string, info: TxInfo, c: ReturnType<Exchange['check']>, scripted?: ScriptedOutcome): void {
    this.consumeNonce(c);
    const tx = this.record(txType, text, c);
    this.txs.set(tx.hash, tx);
    const publish = () => {
      // the stream carries the transaction without the detail-only commit and verify times
      const { committed_at: _c, verified_at: _v, ...record } = tx;
      this.o.publish(`account_tx/${tx.account_index}`, 'account_tx', { txs: [record] });
    };
    const execute = () => {
      const now = this.o.clock.nowMs();
      tx.status = TX_STATUS.executed;
      tx.block_height = this.o.height();
      tx.executed_at = now;
      tx.committed_at = now;
      try {
        // a transaction is never executed after its ExpiredAt: held past it, it fails
        if (c.expiredAt > 0 && now > c.expiredAt) throw new ExchangeError(20011, 'invalid expired time: the transaction expired before it was executed');
        this.apply(txType, info, c, tx);
      } catch (e) {
        const err = e instanceof ExchangeError ? e : new ExchangeError(29500, (e as Error).message);
        tx.status = TX_STATUS.failed;
        tx.event_info = JSON.stringify({ code: err.code, message: err.message, ae: JSON.stringify(err.body()) });
      }
      publish();
    };
    const delay = this.o.executeDelayMs ?? 20;
    switch (scripted?.kind) {
      case 'never_publish':
        if (scripted.query === 'not_found') this.hiddenTxs.add(tx.hash);
        return;
      case 'pending_then_executed':
        this.later(0, publish);
        this.later(scripted.delay_ms ?? 1000, execute);
        return;
      case 'failed':
        this.later(scripted.delay_ms ?? delay, () => {
          tx.status = TX_STATUS.failed;
          tx.block_height = this.o.height();
          tx.executed_at = this.o.clock.nowMs();
          const code = scripted.code ?? 21700;
          const message = scripted.message ?? 'invalid order index';
          tx.event_info = JSON.stringify(scripted.event_info ?? { code, message, ae: JSON.stringify({ code, message }) });
          publish();
        });
        return;
      default:
        this.later(delay, execute);
    }
  }

  /** the next user order index (order indexes live above 2^48) */
  takeOrderIndex(): bigint {
    return this.nextOrderIndex++;
  }

  /** Effects of an executed transaction on the account, through the venue. */
  private apply(txType: number, info: TxInfo, c: ReturnType<Exchange['check']>, tx: TxRecord): void {
    const n = (v: unknown) => (typeof v === 'bigint' ? Number(v) : typeof v === 'number' ? v : 0);
    const acc = c.acc;
    const now = this.o.clock.nowMs();
    const venue = this.venue;
    venue.sweep();
    switch (txType) {
      case 8: {
        const key = acc.keys.get(c.apiKeyIndex);
        acc.keys.set(c.apiKeyIndex, { public_key: c.publicKey, nonce: Math.max(key?.nonce ?? 0, c.nonce + 1), transaction_time: now * 1000 });
        return;
      }
      case 9: {
        // a sub-account of the same wallet; sub-accounts and operated pools count against the tier's limit
        const tier = FEE_TIERS.user_tiers[acc.ledger.tier] ?? FEE_TIERS.user_tiers[0];
        const used = this.accountsByAddress(acc.l1_address).filter((a) => a.account_type === 1 || a.account_type === 2).length;
        if (used >= tier.max_sub_accounts) throw new ExchangeError(21129, 'too many sub accounts');
        const sub = this.createAccount(acc.l1_address, { collateral: '0', account_type: 1 });
        tx.event_info = JSON.stringify({ a: sub.index });
        return;
      }
      case 10:
        if (!venue.pools) throw new ExchangeError(21218, 'pool creation is disabled');
        tx.event_info = venue.pools.create(acc, info);
        return;
      case 11:
        if (!venue.pools) throw new ExchangeError(21200, 'invalid public pool index');
        venue.pools.update(acc, info);
        return;
      case 18:
        if (!venue.pools) throw new ExchangeError(21200, 'invalid public pool index');
        tx.event_info = venue.pools.mint(acc, info);
        return;
      case 19:
        if (!venue.pools) throw new ExchangeError(21200, 'invalid public pool index');
        tx.event_info = venue.pools.burn(acc, info);
        return;
      case 35:
        if (!venue.pools) throw new ExchangeError(21236, 'staking pool does not exist');
        tx.event_info = venue.pools.stake(acc, info);
        return;
      case 36:
        if (!venue.pools) throw new ExchangeError(21236, 'staking pool does not exist');
        tx.event_info = venue.pools.unstake(acc, info);
        return;
      case 12:
        venue.transfer(acc, info, tx.hash);
        return;
      case 13:
        if (!this.withdrawalDesk) throw new ExchangeError(21148, 'withdrawals are not served');
        this.withdrawalDesk.l2Withdraw(acc, info, tx.hash);
        return;
      case 14: {
        const order = info.OrderInfo as TxInfo;
        if (venue.bo?.isBoMarket(n(order.MarketIndex))) tx.event_info = venue.bo.place(acc, order, c.nonce, tx.hash);
        else tx.event_info = venue.place(acc, order, c.nonce, tx.hash);
        return;
      }
      case 28:
        tx.event_info = venue.placeGroup(acc, n(info.GroupingType), (info.Orders as TxInfo[]) ?? [], c.nonce, tx.hash);
        return;
      case 15:
        if (venue.bo?.isBoMarket(n(info.MarketIndex))) venue.bo.cancel(acc, n(info.MarketIndex), BigInt(info.Index as bigint));
        else venue.cancel(acc, n(info.MarketIndex), BigInt(info.Index as bigint));
        return;
      case 16: {
        if (n(info.TimeInForce) !== 0) return;
        // the cancel-all market-index attribute (5) keeps the cancel to one market; absent = all
        const market = c.attributes.get(5);
        const only = market === undefined || market === 255n ? undefined : Number(market);
        if (only === undefined || !venue.bo?.isBoMarket(only)) venue.cancelAll(acc, only);
        venue.bo?.cancelAll(acc, only);
        return;
      }
      case 17:
        if (venue.bo?.isBoMarket(n(info.MarketIndex))) throw new ExchangeError(21700, 'invalid order index');
        venue.modify(acc, n(info.MarketIndex), BigInt(info.Index as bigint), n(info.BaseAmount), n(info.Price), n(info.TriggerPrice), c.nonce);
        return;
      case 20:
        venue.updateLeverage(acc, n(info.MarketIndex), n(info.InitialMarginFraction), n(info.MarginMode));
        return;
      case 29:
        venue.updateMargin(acc, n(info.MarketIndex), BigInt(info.USDCAmount as bigint), n(info.Direction));
        return;
      case 41:
        venue.updateAccountConfig(acc, n(info.AccountTradingMode));
        return;
      case 42:
        venue.updateAssetConfig(acc, n(info.AssetIndex), n(info.AssetMarginMode));
        return;
      case 45: {
        // an expiry of 0 revokes the approval
        const integrator = n(info.IntegratorAccountIndex);
        const old = acc.integrators.find((i) => i.account_index === integrator);
        acc.integrators = acc.integrators.filter((i) => i.account_index !== integrator);
        const expiry = n(info.ApprovalExpiry);
        if (expiry > 0) {
          acc.integrators.push({
            account_index: integrator,
            ...(old?.name !== undefined ? { name: old.name } : {}),
            max_perps_taker_fee: n(info.MaxPerpsTakerFee),
            max_perps_maker_fee: n(info.MaxPerpsMakerFee),
            max_spot_taker_fee: n(info.MaxSpotTakerFee),
            max_spot_maker_fee: n(info.MaxSpotMakerFee),
            approval_expiry: expiry,
          });
        }
        return;
      }
      default:
        return;
    }
  }

  txById(hash: string): TxRecord {
    const tx = this.txs.get(hash.toLowerCase().replace(/^0x/, ''));
    if (!tx || this.hiddenTxs.has(tx.hash)) throw new ExchangeError(21500);
    return tx;
  }
}

export { isLive, orderRecord };
export type { AccountMetadata, AccountState, ApiKeyState, IntegratorApproval, OrderState, Publish };

export function accountSummary(a: AccountState, v: Venue): Record<string, unknown> {
  const live = [...a.orders.values()].filter((o) => isLive(o.status));
  const free = v.accountValue(a) - v.initialRequirement(a);
  return {
    code: 200,
    account_type: a.account_type,
    index: a.index,
    l1_address: a.l1_address,
    cancel_all_time: 0,
    total_order_count: live.length,
    total_isolated_order_count: 0,
    pending_order_count: live.filter((o) => o.status === 'pending').length,
    available_balance: fmt(free > 0n ? free : 0n, 6),
    status: 1,
    collateral: fmt(a.collateral, 6),
    transaction_time: a.created_at * 1_000_000,
    account_trading_mode: a.account_trading_mode,
  };
}

export function accountRecord(a: AccountState, v: Venue): Record<string, unknown> {
  const base = accountSummary(a, v);
  const value = v.accountValue(a);
  const requirement = v.initialRequirement(a);
  return {
    ...base,
    account_index: a.index,
    name: a.metadata.name,
    description: a.metadata.description,
    can_invite: true,
    referral_points_percentage: '0',
    can_rfq: false,
    can_rfq_market_ids: [],
    agent_enabled: a.agent_enabled === true,
    created_at: a.created_at,
    metadata: { color: a.metadata.color },
    instance: a.metadata.instance,
    positions: v.positionRecords(a),
    bo_positions: v.bo?.positionRecords(a.index) ?? [],
    assets: v.assetRecords(a),
    total_asset_value: fmt(value, 6),
    cross_asset_value: fmt(value, 6),
    cross_initial_margin_requirement: fmt(requirement, 6),
    cross_maintenance_margin_requirement: fmt(v.maintenanceRequirement(a), 6),
    pool_info: v.pools?.poolInfo(a.index) ?? {
      status: 0,
      operator_fee: '0',
      min_operator_share_rate: '0',
      total_shares: 0,
      operator_shares: 0,
      annual_percentage_yield: 0,
      sharpe_ratio: 0,
      daily_returns: [],
      share_prices: [],
      strategies: [],
    },
    shares: v.pools?.sharesOf(a.index) ?? [],
    pending_unlocks: a.pendingUnlocks,
    approved_integrators: a.integrators.map((i) => ({ name: '', ...i })),
  };
}

export function apiKeyRecord(a: AccountState, index: number, k: ApiKeyState): Record<string, unknown> {
  return { account_index: a.index, api_key_index: index, nonce: k.nonce, key_type: 0, public_key: k.public_key, transaction_time: k.transaction_time };
}

