// The product-analytics facade. Features call `track` with a catalogue name (or the strategy
// engine's dotted names); the facade decides whether anything is sent: never in a read-only
// session, never for a bot user agent, and never again once a blocked identity has been seen.
// Sending is fire and forget: no call here throws or reports a failure to its caller.
import { EntryPoints, Events } from '../../core/analytics/events';

/** What the facade needs of the analytics library; the page adapts the real one, tests use a fake. */
export interface AnalyticsClient {
  init(token: string, config: AnalyticsClientConfig): void;
  register(properties: Record<string, unknown>): void;
  identify(distinctId: string): void;
  setUserProperties(properties: Record<string, unknown>): void;
  track(eventName: string, properties?: Record<string, unknown>): void;
  /** The identity events are currently sent under. */
  distinctId(): string | undefined;
}

export interface AnalyticsClientConfig {
  apiHost: string;
  trackPageview: 'full-url';
  persistence: 'localStorage';
  autocapture: false;
  debug: false;
  secureCookie: true;
  ip: true;
}

export interface AnalyticsOptions {
  /** Project token; with an empty token or API host nothing is ever sent. */
  token: string;
  apiHost: string;
  /** Creates the analytics library's client; called at most once, by `init`, and only when sending is on. */
  createClient: () => AnalyticsClient;
  blockedDistinctIds?: readonly string[];
  /** Browser storage the session flags are read from (read-only token, logging switch). */
  storage?: () => Pick<Storage, 'getItem'> | undefined;
  userAgent?: () => string;
  logger?: Pick<Console, 'log' | 'warn'>;
}

export const READ_ONLY_TOKEN_STORAGE_KEY = 'auth_token';
export const ANALYTICS_LOG_STORAGE_KEY = 'analytics_log';

const BOT_USER_AGENT = /bot|crawler|spider|headless|puppeteer|playwright|selenium|phantom|bingpreview|wget|curl/i;

/** Whether a user agent belongs to a crawler or an automated browser. */
export function isBotUserAgent(userAgent: string): boolean {
  return BOT_USER_AGENT.test(userAgent);
}

/** Wallet addresses compare without regard to their checksum letters; other ids exactly. */
function normaliseId(id: string): string {
  return /^0x[0-9a-fA-F]{40}$/.test(id) ? id.toLowerCase() : id;
}

export type AccountTypeLabel = 'main' | 'sub' | 'public' | 'quarvel_public' | 'unknown';

export interface AnalyticsFacade {
  readonly Constants: { readonly Events: typeof Events; readonly EntryPoints: typeof EntryPoints };
  init(): void;
  identify(address: string, accountType: AccountTypeLabel, accountIndex: number, userPreferences: Record<string, unknown>): void;
  track(eventName: string, properties?: Record<string, unknown>): void;
  setBlockedDistinctIds(ids: readonly string[]): void;
  /** True once the session is blocked; it never turns off again. */
  readonly blocked: boolean;
  /** Whether tracked events really leave the page (a project is configured, the session is not blocked or read-only). */
  readonly sends?: boolean;
}

function defaultStorage(): Pick<Storage, 'getItem'> | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

function readItem(storage: (() => Pick<Storage, 'getItem'> | undefined) | undefined, key: string): string | null {
  try {
    return (storage ?? defaultStorage)()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function createAnalytics(options: AnalyticsOptions): AnalyticsFacade {
  const logger = options.logger ?? console;
  const userAgent = options.userAgent ?? (() => (typeof navigator === 'undefined' ? '' : navigator.userAgent));
  // read once, at page start
  const logging = readItem(options.storage, ANALYTICS_LOG_STORAGE_KEY) === 'true';
  const sending = options.token !== '' && options.apiHost !== '';
  let blockedIds = new Set((options.blockedDistinctIds ?? []).map(normaliseId));
  let blocked = false;
  let client: AnalyticsClient | null = null;

  const readOnly = () => readItem(options.storage, READ_ONLY_TOKEN_STORAGE_KEY) !== null;
  const safely = (action: () => void) => {
    try {
      action();
    } catch {
      // the analytics library's failures never reach the feature that tracked
    }
  };

  return {
    Constants: { Events, EntryPoints },
    get blocked() {
      return blocked;
    },
    get sends() {
      return sending && !blocked && !readOnly();
    },

    init() {
      if (logging) logger.log('Analytics initialized');
      if (client !== null) return;
      const agent = userAgent();
      const bot = isBotUserAgent(agent);
      if (bot) {
        blocked = true;
        if (logging) logger.warn('Analytics: bot UA detected, blocking session');
      }
      if (!sending) return;
      safely(() => {
        const created = options.createClient();
        created.init(options.token, {
          apiHost: options.apiHost,
          trackPageview: 'full-url',
          persistence: 'localStorage',
          autocapture: false,
          debug: false,
          secureCookie: true,
          ip: true,
        });
        created.register(bot ? { $ignore: true, user_agent: agent, bot_ua: true } : { user_agent: agent });
        client = created;
      });
    },

    identify(address, accountType, accountIndex, userPreferences) {
      if (logging) logger.log('Analytics identify', address, accountType, accountIndex, userPreferences);
      if (blocked || readOnly()) return;
      if (blockedIds.has(normaliseId(address))) {
        blocked = true;
        if (logging) logger.warn('Analytics: blocked distinct_id, stopping session');
        return;
      }
      const current = client;
      if (current === null) return;
      safely(() => {
        current.identify(address);
        current.setUserProperties({ $account_type: accountType, $account_index: accountIndex, ...userPreferences });
      });
    },

    track(eventName, properties) {
      if (logging) logger.log('Analytics event', eventName, properties);
      if (blocked || readOnly()) return;
      const current = client;
      if (current === null) return;
      safely(() => {
        const id = current.distinctId();
        if (id !== undefined && blockedIds.has(normaliseId(id))) {
          blocked = true;
          if (logging) logger.warn('Analytics: blocked distinct_id during track');
          return;
        }
        current.track(eventName, properties);
      });
    },

    setBlockedDistinctIds(ids) {
      blockedIds = new Set(ids.map(normaliseId));
    },
  };
}
