// Auth tokens for REST requests and the session state that invalidates them.

/** Renew a cached token when less than this remains before its deadline. */
export const AUTH_TOKEN_RENEW_MS = 600_000;

export interface CreatedAuthToken {
  token: string;
  /** Unix seconds. */
  deadline: number;
}

/** The part of the signing facade that makes auth tokens. */
export interface AuthTokenSigner {
  createAuthToken(args: { accountIndex: number; apiKeyIndex: number }): Promise<CreatedAuthToken>;
}

export interface AuthTokenProviderDeps {
  /** The signing facade, or null while it is not ready. */
  getSigner: () => AuthTokenSigner | null;
  /** The API key index the page signs with. */
  getApiKeyIndex: () => number;
  /** Whether the account's key is known to be registered (or a link-access token exists). */
  isRegistered: (accountIndex: number) => boolean;
  now?: () => number;
}

/** The stored read-only link-access token for an account, when there is one. */
export type ReadOnlyLinkToken = (accountIndex: number) => string | null | undefined;

export function authTokenError(accountIndex: number): Error {
  return new Error(`Could not create auth token for account index ${accountIndex}`);
}

/** The deadline (unix seconds) written at the head of a token "deadline:account:key:signature". */
function deadlineOf(token: string): number | undefined {
  const head = Number(token.split(':', 1)[0]);
  return Number.isFinite(head) && head > 0 ? head : undefined;
}

/** Creates, caches and renews auth tokens per account. */
export class AuthTokenProvider {
  private readonly cache = new Map<number, CreatedAuthToken>();
  private readonly pending = new Map<number, Promise<CreatedAuthToken>>();
  private epoch = 0;
  /**
   * Asked first for every account: a token it yields is used unchanged (the page sets it to
   * return the stored read-only link-access token). The default yields null.
   */
  getReadOnlyLinkToken: ReadOnlyLinkToken = () => null;

  constructor(private readonly deps: AuthTokenProviderDeps) {}

  /** Forgets every cached token; creations in flight are not cached when they finish. */
  clear(): void {
    this.cache.clear();
    this.pending.clear();
    this.epoch++;
  }

  async getAuthToken(accountIndex: number | null | undefined): Promise<{ token: string } | undefined> {
    if (accountIndex === null || accountIndex === undefined || accountIndex === 0) return undefined;
    const readOnly = this.getReadOnlyLinkToken(accountIndex);
    if (readOnly) return { token: readOnly };
    if (!this.deps.isRegistered(accountIndex)) return undefined;
    const now = (this.deps.now ?? Date.now)();
    const cached = this.cache.get(accountIndex);
    if (cached && cached.deadline * 1000 - now > AUTH_TOKEN_RENEW_MS) return { token: cached.token };
    let creation = this.pending.get(accountIndex);
    if (!creation) {
      creation = this.create(accountIndex);
      this.pending.set(accountIndex, creation);
      const forget = () => {
        if (this.pending.get(accountIndex) === creation) this.pending.delete(accountIndex);
      };
      creation.then(forget, forget);
    }
    return { token: (await creation).token };
  }

  private async create(accountIndex: number): Promise<CreatedAuthToken> {
    const epoch = this.epoch;
    const signer = this.deps.getSigner();
    if (!signer) throw authTokenError(accountIndex);
    const created = await signer.createAuthToken({ accountIndex, apiKeyIndex: this.deps.getApiKeyIndex() });
    const token = created?.token;
    if (!token) throw authTokenError(accountIndex);
    const deadline = typeof created.deadline === 'number' ? created.deadline : (deadlineOf(token) ?? 0);
    const entry = { token, deadline };
    if (epoch === this.epoch) this.cache.set(accountIndex, entry);
    return entry;
  }
}

/**
 * The page's auth session: a generation counter that every invalidation bumps (clearing the token
 * cache), the key-rotation guard per account, and the confirmation marks of the auth-failure
 * recovery.
 */
export class AuthSession {
  private current = 0;
  private readonly listeners = new Set<(generation: number) => void>();
  private readonly rotations = new Map<number, number>();
  /** account index -> generation at which a recovery confirmed the account's key */
  readonly confirmations = new Map<number, number>();

  constructor(private readonly tokens: Pick<AuthTokenProvider, 'clear'>) {}

  get generation(): number {
    return this.current;
  }

  bumpGeneration(): number {
    this.current++;
    this.tokens.clear();
    for (const listener of [...this.listeners]) {
      try {
        listener(this.current);
      } catch {
        // a failing listener must not stop the others or the request that bumped
      }
    }
    return this.current;
  }

  onGenerationChange(listener: (generation: number) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  isRotating(accountIndex: number): boolean {
    return (this.rotations.get(accountIndex) ?? 0) > 0;
  }

  /** Held while the key in use is replaced; auth failures meanwhile start no recovery. */
  acquireRotationGuard(accountIndex: number): () => void {
    this.rotations.set(accountIndex, (this.rotations.get(accountIndex) ?? 0) + 1);
    this.bumpGeneration();
    let released = false;
    return () => {
      if (released) return;
      released = true;
      const count = (this.rotations.get(accountIndex) ?? 1) - 1;
      if (count > 0) this.rotations.set(accountIndex, count);
      else this.rotations.delete(accountIndex);
      this.bumpGeneration();
    };
  }
}
