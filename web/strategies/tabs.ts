// Which tab runs strategies: the one holding the engine lock. Other tabs send their stop and remove
// requests to it over the tabs channel.
import type { BroadcastChannelLike } from './store';

export const ENGINE_LOCK = 'quarvel-strategy-engine';
export const LEFTOVER_CLEANUP_LOCK = 'quarvel-strategy-leftover-cleanup';
export const TABS_CHANNEL = 'quarvel-strategy-tabs';
export const ELECTION_RETRY_MS = 100;
export const ELECTION_WINDOW_MS = 390;

export type TabMessage =
  | { type: 'stop'; from: string; id: string; reason?: string }
  | { type: 'remove'; from: string; id: string };

/** The part of the Web Locks interface the tabs use. */
export interface LockManagerLike {
  request<T>(name: string, callback: (lock: unknown) => Promise<T> | T): Promise<T>;
  request<T>(name: string, options: { ifAvailable?: boolean; mode?: 'exclusive' | 'shared' }, callback: (lock: unknown) => Promise<T> | T): Promise<T>;
}

export interface StrategyTabsDeps {
  locks: () => LockManagerLike | undefined;
  channel?: () => BroadcastChannelLike | null;
  tabId?: string;
  now?: () => number;
  setTimeout?: (fn: () => void, ms: number) => unknown;
}

export interface StrategyTabs {
  readonly tabId: string;
  readonly hasLocks: boolean;
  start(): Promise<boolean>;
  isLeader(): boolean;
  onBecameLeader(listener: () => void): () => void;
  onReleaseLeader(listener: () => void): () => void;
  onStopRequest(listener: (request: { id: string; reason?: string }) => void): () => void;
  onRemoveRequest(listener: (request: { id: string }) => void): () => void;
  requestStop(id: string, reason?: string): void;
  requestRemove(id: string): void;
  releaseLeader(): void;
  runExclusive<T>(lockName: string, task: () => Promise<T>): Promise<T>;
  dispose(): void;
}

export function newTabId(): string {
  try {
    if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  } catch {
    // not a secure context
  }
  return `${Date.now()}-${Math.random().toString(36).slice(2)}`;
}

export function createStrategyTabs(deps: StrategyTabsDeps): StrategyTabs {
  const tabId = deps.tabId ?? newTabId();
  const now = deps.now ?? (() => Date.now());
  const later = deps.setTimeout ?? ((fn: () => void, ms: number) => setTimeout(fn, ms));
  const becameListeners = new Set<() => void>();
  const releaseListeners = new Set<() => void>();
  const stopListeners = new Set<(r: { id: string; reason?: string }) => void>();
  const removeListeners = new Set<(r: { id: string }) => void>();
  const waiting = new Map<string, Promise<unknown>>();
  const localChains = new Map<string, Promise<unknown>>();
  let leader = false;
  let release: (() => void) | null = null;
  let election: Promise<boolean> | null = null;

  let channel: BroadcastChannelLike | null = null;
  try {
    channel = deps.channel?.() ?? null;
  } catch {
    channel = null;
  }
  if (channel) {
    channel.onmessage = (event: MessageEvent) => {
      const message = event.data as TabMessage | null;
      if (!message || message.from === tabId || !leader) return;
      if (message.type === 'stop') for (const l of stopListeners) l({ id: message.id, reason: message.reason });
      else if (message.type === 'remove') for (const l of removeListeners) l({ id: message.id });
    };
  }

  const post = (message: TabMessage) => {
    try {
      channel?.postMessage(message);
    } catch {
      // closed
    }
  };

  function becomeLeader() {
    leader = true;
    for (const l of [...becameListeners]) l();
  }

  /** One try: resolves true once the lock is held (kept until released), false when taken. */
  function tryLock(locks: LockManagerLike): Promise<boolean> {
    return new Promise<boolean>((resolve, reject) => {
      locks
        .request(ENGINE_LOCK, { ifAvailable: true }, (lock) => {
          if (!lock) {
            resolve(false);
            return undefined;
          }
          resolve(true);
          return new Promise<void>((done) => {
            release = done;
          });
        })
        .catch(reject);
    });
  }

  async function elect(): Promise<boolean> {
    if (leader) return true;
    const locks = deps.locks();
    if (!locks) {
      becomeLeader();
      return true;
    }
    const first = now();
    for (;;) {
      if (await tryLock(locks)) {
        becomeLeader();
        return true;
      }
      if (now() + ELECTION_RETRY_MS - first >= ELECTION_WINDOW_MS) return false;
      await new Promise<void>((resolve) => later(resolve, ELECTION_RETRY_MS));
    }
  }

  return {
    tabId,
    get hasLocks() {
      return deps.locks() !== undefined;
    },

    start() {
      if (election) return election;
      const current = elect().finally(() => {
        if (election === current) election = null;
      });
      election = current;
      return current;
    },

    isLeader: () => leader,

    onBecameLeader(listener) {
      becameListeners.add(listener);
      if (leader) listener();
      return () => becameListeners.delete(listener);
    },
    onReleaseLeader(listener) {
      releaseListeners.add(listener);
      return () => releaseListeners.delete(listener);
    },
    onStopRequest(listener) {
      stopListeners.add(listener);
      return () => stopListeners.delete(listener);
    },
    onRemoveRequest(listener) {
      removeListeners.add(listener);
      return () => removeListeners.delete(listener);
    },

    requestStop(id, reason) {
      post({ type: 'stop', from: tabId, id, reason });
    },
    requestRemove(id) {
      post({ type: 'remove', from: tabId, id });
    },

    releaseLeader() {
      if (!leader) return;
      leader = false;
      for (const l of [...releaseListeners]) l();
      const done = release;
      release = null;
      done?.();
    },

    runExclusive<T>(lockName: string, task: () => Promise<T>): Promise<T> {
      const already = waiting.get(lockName);
      if (already) return already as Promise<T>;
      const locks = deps.locks();
      let started = false;
      const run = () => {
        started = true;
        if (waiting.get(lockName) === result) waiting.delete(lockName);
        return task();
      };
      let result: Promise<T>;
      if (locks) result = locks.request(lockName, run);
      else {
        const previous = localChains.get(lockName) ?? Promise.resolve();
        result = previous.then(run, run);
        localChains.set(lockName, result.catch(() => undefined));
      }
      if (!started) waiting.set(lockName, result);
      const clear = () => {
        if (waiting.get(lockName) === result) waiting.delete(lockName);
      };
      result.then(clear, clear);
      return result;
    },

    dispose() {
      try {
        channel?.close();
      } catch {
        // closed
      }
      channel = null;
    },
  };
}
