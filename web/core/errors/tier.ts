// Account-tier texts: whether the premium tier is called "advanced", and the order-count limits
// quoted in the limit messages.
import { isWendmarkEdition } from '../editions/edition';
import { fnv1a32 } from '../text/fnv1a';

export type TierNaming = 'premium' | 'advanced';

export const TIER_NAMING_SESSION_KEY = 'tier_naming';

export interface TierNamingInput {
  env: string | null;
  /** sessionStorage `tier_naming`. */
  sessionOverride: string | null;
  /** The connected wallet address. */
  address: string | null;
}

export function tierNaming({ env, sessionOverride, address }: TierNamingInput): TierNaming {
  if (isWendmarkEdition(env)) return 'premium';
  if (sessionOverride === 'premium' || sessionOverride === 'advanced') return sessionOverride;
  // over UTF-16 units, so that an address keeps the naming it was shown before
  if (address) return fnv1a32(`tier_naming:${address.toLowerCase()}`, { over: 'utf16-units' }) % 10_000 < 5_000 ? 'advanced' : 'premium';
  return 'premium';
}

const ADVANCED_VARIANTS: ReadonlyMap<string, string> = new Map([
  ['api_errors.encourage_to_premium', 'api_errors.encourage_to_premium_advanced'],
  [
    'api_errors.maker_only_api_key_can_only_be_used_with_premium_accounts',
    'api_errors.maker_only_api_key_can_only_be_used_with_premium_accounts_advanced',
  ],
]);

/** The key to translate under the given naming (only two keys have an "advanced" variant). */
export function tierNamedKey(key: string, naming: TierNaming): string {
  return naming === 'advanced' ? (ADVANCED_VARIANTS.get(key) ?? key) : key;
}

export interface OrderLimits {
  maxActiveOrders: number;
  maxActiveOrdersPerMarket: number;
  maxPendingOrders: number;
  maxPendingOrdersPerMarket: number;
}

const STANDARD_LIMITS: OrderLimits = { maxActiveOrders: 250, maxActiveOrdersPerMarket: 30, maxPendingOrders: 50, maxPendingOrdersPerMarket: 10 };
const PLUS_LIMITS: OrderLimits = { maxActiveOrders: 750, maxActiveOrdersPerMarket: 250, maxPendingOrders: 500, maxPendingOrdersPerMarket: 100 };
const PREMIUM_LIMITS: OrderLimits = { maxActiveOrders: 1500, maxActiveOrdersPerMarket: 1000, maxPendingOrders: 1000, maxPendingOrdersPerMarket: 100 };
const WENDMARK_PREMIUM_LIMITS: OrderLimits = { maxActiveOrders: 1000, maxActiveOrdersPerMarket: 1000, maxPendingOrders: 2000, maxPendingOrdersPerMarket: 160 };
const WENDMARK_OTHER_LIMITS: OrderLimits = { maxActiveOrders: 1000, maxActiveOrdersPerMarket: 1000, maxPendingOrders: 200, maxPendingOrdersPerMarket: 16 };

export type TierFamily = 'standard' | 'plus' | 'premium';

/** standard, plus or premium for a tier or tier name ("premium_3" is premium); unknown is standard. */
export function tierFamily(tier: string | null | undefined): TierFamily {
  if (tier === 'plus') return 'plus';
  if (tier === 'premium' || (typeof tier === 'string' && /^premium_\d+$/.test(tier))) return 'premium';
  return 'standard';
}

export function orderLimitsForTier(tier: string | null | undefined, env: string | null): OrderLimits {
  const family = tierFamily(tier);
  if (isWendmarkEdition(env)) return family === 'premium' ? WENDMARK_PREMIUM_LIMITS : WENDMARK_OTHER_LIMITS;
  if (family === 'plus') return PLUS_LIMITS;
  if (family === 'premium') return PREMIUM_LIMITS;
  return STANDARD_LIMITS;
}

/** The four limit message keys and the limit each one quotes. */
export const LIMIT_KEYS: ReadonlyMap<string, keyof OrderLimits> = new Map([
  ['api_errors.maximum_active_limit_order_count_reached', 'maxActiveOrders'],
  ['api_errors.maximum_active_limit_order_count_per_market_reached', 'maxActiveOrdersPerMarket'],
  ['api_errors.maximum_pending_order_count_reached', 'maxPendingOrders'],
  ['api_errors.maximum_pending_order_count_per_market_reached', 'maxPendingOrdersPerMarket'],
]);
