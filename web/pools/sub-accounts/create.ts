// Creating a sub-account after its transaction: the new index from `event_info` {a}, its name
// written, the account list read until it lists the account (1 s, then every 3 s; after 60 s the
// account model's poll carries on and the creation counts as slow), the metadata read until the
// name shows (10 reads, 1 s apart). One creation at a time: a second submit while one runs is
// ignored.
import { UserFacingError } from '../../core/errors/errors';
import type { Transaction } from '../../core/rest';
import type { AccountListData } from '../../core/state/account_list';
import { pollAccountsAfterAction, type PostActionPollDeps } from '../../wallet';
import { createdPoolIndex } from '../actions';

export const FIRST_READ_MS = 1_000;
export const READ_EVERY_MS = 3_000;
export const SLOW_AFTER_MS = 60_000;
export const METADATA_READS = 10;
export const METADATA_READ_EVERY_MS = 1_000;
export const SLOW_CAPTURE_TEXT = 'Sub-account creation poll timed out';

export interface MetadataEntry {
  account_index: number;
  name?: string;
}

export interface CreateSubAccountDeps {
  send: (accountIndex: number) => Promise<Pick<Transaction, 'event_info'> | undefined>;
  writeName: (a: { master: number; target: number; name: string }) => Promise<unknown>;
  fetchList: () => Promise<AccountListData>;
  /** the wallet's account metadata */
  fetchMetadata: () => Promise<readonly MetadataEntry[]>;
  /** stores the list and the metadata in the query cache and invalidates `explorerAccount` */
  commit: (list: AccountListData, metadata: readonly MetadataEntry[] | null) => Promise<unknown> | unknown;
  /** the account model's post-action poll, taken over on the slow path */
  poll: PostActionPollDeps;
  capture: (error: Error) => void;
  now: () => number;
  sleep: (ms: number) => Promise<void>;
}

export interface CreatedSubAccount {
  index: number;
  /** the metadata carried the name within its reads */
  named: boolean;
}

/** The warning of a creation that the exchange has not listed within 60 s (the account stays valid). */
export class SlowSubAccountCreation extends UserFacingError {
  override name = 'SlowSubAccountCreation';
  constructor(message: string) {
    super(message, 'warning');
  }
}

export async function createSubAccount(input: { accountIndex: number; name: string }, deps: CreateSubAccountDeps, slowText: string): Promise<CreatedSubAccount> {
  const tx = await deps.send(input.accountIndex);
  const sentAt = deps.now();
  const index = createdPoolIndex(tx);
  if (index === null) throw new Error('the creation carried no account index');
  const name = input.name.trim();
  await deps.writeName({ master: input.accountIndex, target: index, name });

  const listed = (list: AccountListData) => list.subAccounts.some((a) => a.index === index);
  await deps.sleep(FIRST_READ_MS);
  let list: AccountListData;
  for (;;) {
    try {
      const read = await deps.fetchList();
      if (listed(read)) {
        list = read;
        break;
      }
    } catch {
      // read again
    }
    if (deps.now() - sentAt >= SLOW_AFTER_MS) {
      void pollAccountsAfterAction(listed, deps.poll);
      deps.capture(new Error(SLOW_CAPTURE_TEXT));
      throw new SlowSubAccountCreation(slowText);
    }
    await deps.sleep(READ_EVERY_MS);
  }

  let metadata: readonly MetadataEntry[] | null = null;
  for (let read = 0; read < METADATA_READS; read++) {
    if (read > 0) await deps.sleep(METADATA_READ_EVERY_MS);
    try {
      metadata = await deps.fetchMetadata();
    } catch {
      continue;
    }
    if (metadata.some((m) => m.account_index === index && m.name === name)) {
      await deps.commit(list, metadata);
      return { index, named: true };
    }
  }
  await deps.commit(list, metadata);
  return { index, named: false };
}

/** Runs `work` unless a run is still going; a second call meanwhile answers undefined and sends nothing. */
export function singleFlight<A extends unknown[], R>(work: (...args: A) => Promise<R>): (...args: A) => Promise<R | undefined> {
  let running = false;
  return async (...args: A) => {
    if (running) return undefined;
    running = true;
    try {
      return await work(...args);
    } finally {
      running = false;
    }
  };
}
