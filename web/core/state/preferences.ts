// The user's persisted preferences: one record stored as JSON under "preferences". On load every
// field is validated on its own and falls back to its default, so one bad or missing value never
// loses the others.
import { z } from 'zod';

export const PREFERENCES_STORAGE_KEY = 'preferences';

export const ORDER_TYPES = ['market', 'limit', 'conditional', 'twap', 'scale'] as const;
export type PreferenceOrderType = (typeof ORDER_TYPES)[number];

export const OrderDirection = { Short: 0, Long: 1 } as const;
export type OrderDirection = (typeof OrderDirection)[keyof typeof OrderDirection];

export const PINNED_INPUTS = ['base', 'quote', 'percentage'] as const;
export const DATE_FORMATTINGS = ['M/d/yyyy', 'd/M/yyyy'] as const;
export const GAIN_LOSS_OPTIONS = ['%', '$'] as const;
export const ORDER_BOOK_GROUPINGS = [1, 10, 100, 1000, 10000] as const;
export const MARKET_TYPES = ['ALL', 'SPOT', 'PERPS'] as const;
export const MARKET_CATEGORIES = ['ALL', 'FAVORITES', 'CRYPTO', 'SPOT', 'RWA'] as const;
export const TOKEN_CATEGORIES = [
  'ALL', 'PERPS', 'SPOT', 'NEW', 'UPCOMING', 'MAJOR', 'PRE_LAUNCH', 'DEFI', 'STOCK', 'ETF', 'FX',
  'COMMODITIES', 'KRW', 'PRE_IPO', 'COMPUTE', 'UPCOMING_EARNINGS', 'LAYER_1', 'LAYER_2', 'MEMES', 'AI', 'HOT',
] as const;
export const FILL_SOUND_VARIANTS = ['neutral', 'chime', 'dark', 'palm-muted'] as const;
export const NOTIFICATION_PLACEMENTS = ['bottom-right', 'bottom-left'] as const;
export const PERIODS = ['1d', '1w', '1m', '3m', '6m', 'ytd', 'all-time'] as const;
export type Period = (typeof PERIODS)[number];

/** Slippage limits (percent) are capped here. */
export const MAX_SLIPPAGE_PERCENT = 10;

export interface DateRange {
  startTimestamp: number;
  endTimestamp: number;
}

export interface SortingEntry {
  id: string;
  desc: boolean;
}

export interface PortfolioDateSelection {
  statsTimeline: Period;
  chartsTimeline: Period;
  statsCustomRange?: DateRange;
  chartsCustomRange?: DateRange;
}

export interface AtomicItem {
  marketId: number;
  percentage: string;
  isAsk: number;
  /** wire size of a leg loaded from a saved basket */
  baseAmount?: number;
}

export interface RfqBookSnapshot {
  asks: { price: number; size: number }[];
  bids: { price: number; size: number }[];
}

export interface Preferences {
  // chart and display
  showRawPrices: boolean;
  showMarkPriceCandles: boolean;
  showBuySellMarks: boolean;
  showOrderLines: boolean;
  showPositionLine: boolean;
  showLiquidationLine: boolean;
  showMarkPriceChartLine: boolean;
  candlestickResolution: string;
  dateFormatting: (typeof DATE_FORMATTINGS)[number];
  hidePnl: boolean;
  hidePositionSize: boolean;
  hideSmallBalances: boolean;
  showDirectionBadge: boolean;
  funMode: boolean;
  resolveEnsNames: boolean;
  // order entry
  orderType: PreferenceOrderType;
  closePositionOrderType: PreferenceOrderType;
  orderDirection: OrderDirection;
  isAmountInBase: boolean;
  pinnedInput: (typeof PINNED_INPUTS)[number];
  postOnly: boolean;
  maxSlippage: number;
  maxSLTPSlippage: number;
  conditionalLimitPrefill: boolean;
  gainOption: (typeof GAIN_LOSS_OPTIONS)[number];
  lossOption: (typeof GAIN_LOSS_OPTIONS)[number];
  skipConfirmOrder: boolean;
  preIpoSLTPWarningAcknowledged: boolean;
  isRfqTabSelected: boolean;
  showRfqSuggestions: boolean;
  /** account index -> market id -> open request id. */
  currentRfqIds: Record<string, Record<string, number>>;
  /** account index -> request id -> book at request time. */
  rfqOrderBookSnapshots: Record<string, Record<string, RfqBookSnapshot>>;
  currentAtomic: { items: AtomicItem[] };
  atomicInput: { orderSize: string; sizeType: 'size' | 'percentage' };
  atomicMaxSlippage: number;
  atomicReduceOnly: boolean;
  atomicIsTwap: boolean;
  atomicAutoBalance: boolean;
  boPriceTolerance: number;
  // order book and trades
  orderBookGroupBy: Record<string, (typeof ORDER_BOOK_GROUPINGS)[number]>;
  marketTradesFilterBy: Record<string, number>;
  obSetSize: boolean;
  orderbookFlashAnimation: boolean;
  aggregateByOrder: boolean;
  // markets
  favoriteMarkets: number[];
  selectedMarketType: (typeof MARKET_TYPES)[number];
  selectedMarketCategory: (typeof MARKET_CATEGORIES)[number];
  selectedTokenCategory: (typeof TOKEN_CATEGORIES)[number];
  dismissedMarketAnnouncements: Record<string, boolean>;
  // table sortings
  tableSortingAssetsPortfolio: SortingEntry[];
  tableSortingAssetsPools: SortingEntry[];
  tableSortingPositionsPortfolio: SortingEntry[];
  tableSortingPositionsPools: SortingEntry[];
  tableSortingActiveOrdersPortfolio: SortingEntry[];
  tableSortingTwapOrdersPortfolio: SortingEntry[];
  tableSortingActiveOrdersPools: SortingEntry[];
  tableSortingExplorerMarkets: SortingEntry[];
  tableSortingMarketsPage: SortingEntry[];
  tableSortingMarkets: SortingEntry[];
  tableSortingSpotMarkets: SortingEntry[];
  tableSortingPublicPools: SortingEntry[];
  tableSortingMarketRisk: SortingEntry[];
  // notifications and sounds
  backgroundFillNotification: boolean;
  orderFilledSound: boolean;
  orderFillSoundVariant: (typeof FILL_SOUND_VARIANTS)[number];
  notificationPlacement: (typeof NOTIFICATION_PLACEMENTS)[number];
  closedRefundsNotifs: string[];
  slWorseThanLiqToastDismissedAt: number;
  // account and wallet
  mobileLoginL1Address: string;
  authenticatedViaL1Changepubkey: boolean;
  shouldRememberMe: boolean;
  dismissedClaimAmounts: Record<string, number>;
  walletUpgradePromptedAt: Record<string, number>;
  depositCapNotificationDismissed: boolean;
  showWithdrawalSurvey: boolean;
  // periods
  portfolioDateSelection: PortfolioDateSelection;
  publicPoolChartDateSelection: Period;
  stakingPoolChartDateSelection: Period;
  publicPoolChartCustomRange?: DateRange;
  stakingPoolChartCustomRange?: DateRange;
  // prompts and dismissals
  inviteToastDismissed: boolean;
  dismissedPaidActionFeeTerms: boolean;
  paidActionPlusUpsellPromptedAt: number | null;
  seenFeatureHighlight: string;
  lastAnnouncementDismissed: number;
  customizableEditMode: boolean;
  boTradeFooterDismissed: boolean;
}

export type PreferenceKey = keyof Preferences;

const sorting = (...entries: [string, boolean][]): SortingEntry[] => entries.map(([id, desc]) => ({ id, desc }));

/** The defaults, as fresh objects on every call. */
export function defaultPreferences(): Preferences {
  return {
    showRawPrices: false,
    showMarkPriceCandles: false,
    showBuySellMarks: true,
    showOrderLines: true,
    showPositionLine: true,
    showLiquidationLine: true,
    showMarkPriceChartLine: false,
    candlestickResolution: '5',
    dateFormatting: 'M/d/yyyy',
    hidePnl: false,
    hidePositionSize: false,
    hideSmallBalances: false,
    showDirectionBadge: false,
    funMode: false,
    resolveEnsNames: true,

    orderType: 'market',
    closePositionOrderType: 'market',
    orderDirection: OrderDirection.Long,
    isAmountInBase: true,
    pinnedInput: 'base',
    postOnly: false,
    maxSlippage: 1,
    maxSLTPSlippage: 3,
    conditionalLimitPrefill: true,
    gainOption: '%',
    lossOption: '%',
    skipConfirmOrder: false,
    preIpoSLTPWarningAcknowledged: false,
    isRfqTabSelected: false,
    showRfqSuggestions: true,
    currentRfqIds: {},
    rfqOrderBookSnapshots: {},
    currentAtomic: { items: [] },
    atomicInput: { orderSize: '0', sizeType: 'size' },
    atomicMaxSlippage: 1,
    atomicReduceOnly: false,
    atomicIsTwap: false,
    atomicAutoBalance: true,
    boPriceTolerance: 2,

    orderBookGroupBy: {},
    marketTradesFilterBy: {},
    obSetSize: false,
    orderbookFlashAnimation: false,
    aggregateByOrder: false,

    favoriteMarkets: [],
    selectedMarketType: 'ALL',
    selectedMarketCategory: 'ALL',
    selectedTokenCategory: 'ALL',
    dismissedMarketAnnouncements: {},

    tableSortingAssetsPortfolio: sorting(['sizeUsd', true]),
    tableSortingAssetsPools: sorting(['sizeUsd', true]),
    tableSortingPositionsPortfolio: sorting(['sizeUsd', true]),
    tableSortingPositionsPools: sorting(['sizeUsd', true]),
    tableSortingActiveOrdersPortfolio: sorting(['order.updated_at', true]),
    tableSortingTwapOrdersPortfolio: sorting(['order.updated_at', true]),
    tableSortingActiveOrdersPools: sorting(['order.updated_at', true]),
    tableSortingExplorerMarkets: sorting(['openInterest', true]),
    tableSortingMarketsPage: sorting(['favorite', false], ['openInterest', true]),
    tableSortingMarkets: sorting(['favorite', false], ['openInterest', true]),
    tableSortingSpotMarkets: sorting(['favorite', false], ['dailyQuoteVolume', true]),
    tableSortingPublicPools: sorting(['tvl', true]),
    tableSortingMarketRisk: sorting(['openInterestCap', true]),

    backgroundFillNotification: false,
    orderFilledSound: false,
    orderFillSoundVariant: 'neutral',
    notificationPlacement: 'bottom-right',
    closedRefundsNotifs: [],
    slWorseThanLiqToastDismissedAt: 0,

    mobileLoginL1Address: '',
    authenticatedViaL1Changepubkey: false,
    shouldRememberMe: true,
    dismissedClaimAmounts: {},
    walletUpgradePromptedAt: {},
    depositCapNotificationDismissed: false,
    showWithdrawalSurvey: true,

    portfolioDateSelection: { statsTimeline: '1m', chartsTimeline: '1m' },
    publicPoolChartDateSelection: '1w',
    stakingPoolChartDateSelection: '1w',

    inviteToastDismissed: false,
    dismissedPaidActionFeeTerms: false,
    paidActionPlusUpsellPromptedAt: null,
    seenFeatureHighlight: '',
    lastAnnouncementDismissed: 1771086060,
    customizableEditMode: false,
    boTradeFooterDismissed: false,
  };
}

// ---- validation ----------------------------------------------------------------------------

type RequiredKey = Exclude<PreferenceKey, 'publicPoolChartCustomRange' | 'stakingPoolChartCustomRange'>;

/** A fresh copy of one field's default. */
const fallback = <K extends RequiredKey>(key: K) => (): Preferences[K] => defaultPreferences()[key];

const capSlippage = (v: number): number => Math.min(v, MAX_SLIPPAGE_PERCENT);

const dateRange = z
  .object({ startTimestamp: z.number(), endTimestamp: z.number() })
  .refine((r) => r.startTimestamp <= r.endTimestamp);

/** A date range, or undefined when the stored one is bad (the key is then dropped). */
const optionalRange = dateRange.optional().catch(undefined);

const period = (def: Period) => z.enum(PERIODS).catch(def);

const sortingList = z.array(z.object({ id: z.string(), desc: z.boolean() }));

const bookLevels = z.array(z.object({ price: z.number(), size: z.number() }));

/** Drops keys whose value is undefined, so that a dropped optional field is absent, not undefined. */
function withoutUndefined<T extends object>(value: T): T {
  for (const key of Object.keys(value) as (keyof T)[]) {
    if (value[key] === undefined) delete value[key];
  }
  return value;
}

function field<K extends RequiredKey>(key: K, schema: z.ZodType<Preferences[K]>) {
  return schema.catch(fallback(key));
}

type KeysOfType<T> = { [K in RequiredKey]: Preferences[K] extends T ? K : never }[RequiredKey];

const bool = (key: KeysOfType<boolean>) => z.boolean().catch(fallback(key) as () => boolean);
const text = (key: KeysOfType<string>) => z.string().catch(fallback(key) as () => string);
const num = (key: KeysOfType<number>) => z.number().catch(fallback(key) as () => number);
const oneOf = <K extends RequiredKey, const V extends readonly [string, ...string[]]>(key: K, values: V) =>
  z.enum(values).catch(fallback(key) as () => V[number]);
const sortingField = <K extends RequiredKey>(key: K) => sortingList.catch(fallback(key) as () => SortingEntry[]);

const preferencesSchema = z
  .object({
    showRawPrices: bool('showRawPrices'),
    showMarkPriceCandles: bool('showMarkPriceCandles'),
    showBuySellMarks: bool('showBuySellMarks'),
    showOrderLines: bool('showOrderLines'),
    showPositionLine: bool('showPositionLine'),
    showLiquidationLine: bool('showLiquidationLine'),
    showMarkPriceChartLine: bool('showMarkPriceChartLine'),
    candlestickResolution: text('candlestickResolution'),
    dateFormatting: oneOf('dateFormatting', DATE_FORMATTINGS),
    hidePnl: bool('hidePnl'),
    hidePositionSize: bool('hidePositionSize'),
    hideSmallBalances: bool('hideSmallBalances'),
    showDirectionBadge: bool('showDirectionBadge'),
    funMode: bool('funMode'),
    resolveEnsNames: bool('resolveEnsNames'),

    orderType: oneOf('orderType', ORDER_TYPES),
    closePositionOrderType: oneOf('closePositionOrderType', ORDER_TYPES),
    orderDirection: z.literal([OrderDirection.Short, OrderDirection.Long]).catch(fallback('orderDirection')),
    isAmountInBase: bool('isAmountInBase'),
    pinnedInput: oneOf('pinnedInput', PINNED_INPUTS),
    postOnly: bool('postOnly'),
    maxSlippage: num('maxSlippage').transform(capSlippage),
    maxSLTPSlippage: num('maxSLTPSlippage').transform(capSlippage),
    conditionalLimitPrefill: bool('conditionalLimitPrefill'),
    gainOption: oneOf('gainOption', GAIN_LOSS_OPTIONS),
    lossOption: oneOf('lossOption', GAIN_LOSS_OPTIONS),
    skipConfirmOrder: bool('skipConfirmOrder'),
    preIpoSLTPWarningAcknowledged: bool('preIpoSLTPWarningAcknowledged'),
    isRfqTabSelected: bool('isRfqTabSelected'),
    showRfqSuggestions: bool('showRfqSuggestions'),
    currentRfqIds: field('currentRfqIds', z.record(z.string(), z.record(z.string(), z.number()))),
    rfqOrderBookSnapshots: field(
      'rfqOrderBookSnapshots',
      z.record(z.string(), z.record(z.string(), z.object({ asks: bookLevels, bids: bookLevels }))),
    ),
    currentAtomic: z
      .object({
        items: z.array(
          z.object({
            marketId: z.number(),
            percentage: z.union([z.string(), z.number().transform((v) => String(v))]),
            isAsk: z.number(),
            baseAmount: z.number().optional(),
          }),
        ),
      })
      .catch(fallback('currentAtomic')),
    atomicInput: z
      .object({
        orderSize: z.string().catch('0'),
        sizeType: z.enum(['size', 'percentage']).catch('size'),
      })
      .catch(fallback('atomicInput')),
    atomicMaxSlippage: num('atomicMaxSlippage').transform(capSlippage),
    atomicReduceOnly: bool('atomicReduceOnly'),
    atomicIsTwap: bool('atomicIsTwap'),
    atomicAutoBalance: bool('atomicAutoBalance'),
    boPriceTolerance: num('boPriceTolerance').transform((v) => Math.min(10, Math.max(0, Math.trunc(v)))),

    orderBookGroupBy: z.record(z.string(), z.literal(ORDER_BOOK_GROUPINGS).catch(1)).catch(fallback('orderBookGroupBy')),
    marketTradesFilterBy: field('marketTradesFilterBy', z.record(z.string(), z.number())),
    obSetSize: bool('obSetSize'),
    orderbookFlashAnimation: bool('orderbookFlashAnimation'),
    aggregateByOrder: bool('aggregateByOrder'),

    favoriteMarkets: field('favoriteMarkets', z.array(z.number())),
    selectedMarketType: oneOf('selectedMarketType', MARKET_TYPES),
    selectedMarketCategory: oneOf('selectedMarketCategory', MARKET_CATEGORIES),
    selectedTokenCategory: oneOf('selectedTokenCategory', TOKEN_CATEGORIES),
    dismissedMarketAnnouncements: field('dismissedMarketAnnouncements', z.record(z.string(), z.boolean())),

    tableSortingAssetsPortfolio: sortingField('tableSortingAssetsPortfolio'),
    tableSortingAssetsPools: sortingField('tableSortingAssetsPools'),
    tableSortingPositionsPortfolio: sortingField('tableSortingPositionsPortfolio'),
    tableSortingPositionsPools: sortingField('tableSortingPositionsPools'),
    tableSortingActiveOrdersPortfolio: sortingField('tableSortingActiveOrdersPortfolio'),
    tableSortingTwapOrdersPortfolio: sortingField('tableSortingTwapOrdersPortfolio'),
    tableSortingActiveOrdersPools: sortingField('tableSortingActiveOrdersPools'),
    tableSortingExplorerMarkets: sortingField('tableSortingExplorerMarkets'),
    tableSortingMarketsPage: sortingField('tableSortingMarketsPage'),
    tableSortingMarkets: sortingField('tableSortingMarkets'),
    tableSortingSpotMarkets: sortingField('tableSortingSpotMarkets'),
    tableSortingPublicPools: sortingField('tableSortingPublicPools'),
    tableSortingMarketRisk: sortingField('tableSortingMarketRisk'),

    backgroundFillNotification: bool('backgroundFillNotification'),
    orderFilledSound: bool('orderFilledSound'),
    orderFillSoundVariant: oneOf('orderFillSoundVariant', FILL_SOUND_VARIANTS),
    notificationPlacement: oneOf('notificationPlacement', NOTIFICATION_PLACEMENTS),
    closedRefundsNotifs: field('closedRefundsNotifs', z.array(z.string())),
    slWorseThanLiqToastDismissedAt: num('slWorseThanLiqToastDismissedAt'),

    mobileLoginL1Address: text('mobileLoginL1Address'),
    authenticatedViaL1Changepubkey: bool('authenticatedViaL1Changepubkey'),
    shouldRememberMe: bool('shouldRememberMe'),
    dismissedClaimAmounts: field('dismissedClaimAmounts', z.record(z.string(), z.number())),
    walletUpgradePromptedAt: field('walletUpgradePromptedAt', z.record(z.string(), z.number())),
    depositCapNotificationDismissed: bool('depositCapNotificationDismissed'),
    showWithdrawalSurvey: bool('showWithdrawalSurvey'),

    portfolioDateSelection: z
      .object({
        statsTimeline: period('1m'),
        chartsTimeline: period('1m'),
        statsCustomRange: optionalRange,
        chartsCustomRange: optionalRange,
      })
      .transform(withoutUndefined)
      .catch(fallback('portfolioDateSelection')),
    publicPoolChartDateSelection: period('1w'),
    stakingPoolChartDateSelection: period('1w'),
    publicPoolChartCustomRange: optionalRange,
    stakingPoolChartCustomRange: optionalRange,

    inviteToastDismissed: bool('inviteToastDismissed'),
    dismissedPaidActionFeeTerms: bool('dismissedPaidActionFeeTerms'),
    paidActionPlusUpsellPromptedAt: field('paidActionPlusUpsellPromptedAt', z.number().nullable()),
    seenFeatureHighlight: text('seenFeatureHighlight'),
    lastAnnouncementDismissed: num('lastAnnouncementDismissed'),
    customizableEditMode: bool('customizableEditMode'),
    boTradeFooterDismissed: bool('boTradeFooterDismissed'),
  })
  .transform(withoutUndefined);

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * Validates a parsed stored value. The record is written as {"preferences": record}; an object
 * whose `preferences` member is an object is read as that wrapped form, any other object as a bare
 * record. Anything that is not an object gives the defaults.
 */
export function validatePreferences(stored: unknown): Preferences {
  const record = isPlainObject(stored) && isPlainObject(stored.preferences) ? stored.preferences : stored;
  if (!isPlainObject(record)) return defaultPreferences();
  const result = preferencesSchema.safeParse(record);
  return result.success ? (result.data as Preferences) : defaultPreferences();
}

/** The text stored for a record. */
export function serializePreferences(preferences: Preferences): string {
  return JSON.stringify({ preferences });
}

export interface FeatureBlock {
  isBlocked: boolean;
  /** Translation key of the tooltip that explains the block; null when not blocked. */
  tooltipKey: string | null;
}

/** Features a session whose key was registered through the layer-1 contract may still use. */
export const L1_KEY_EXEMPT_FEATURES: ReadonlySet<string> = new Set([
  'sub_account_transfer',
  'sub_account_create',
  'sub_account_switch',
  'read_only_tokens',
  'api_keys',
]);

const NOT_BLOCKED: FeatureBlock = Object.freeze({ isBlocked: false, tooltipKey: null });
const QR_BLOCK: FeatureBlock = Object.freeze({ isBlocked: true, tooltipKey: 'qr_login_disabled_reason' });
const L1_KEY_BLOCK: FeatureBlock = Object.freeze({ isBlocked: true, tooltipKey: 'l2_sig_blocked_tooltip' });

/** Whether a feature is blocked in this session, and why. */
export function featureBlock(
  preferences: Pick<Preferences, 'mobileLoginL1Address' | 'authenticatedViaL1Changepubkey'>,
  feature = 'default',
): FeatureBlock {
  if (preferences.mobileLoginL1Address) return QR_BLOCK;
  if (preferences.authenticatedViaL1Changepubkey && !L1_KEY_EXEMPT_FEATURES.has(feature)) return L1_KEY_BLOCK;
  return NOT_BLOCKED;
}
