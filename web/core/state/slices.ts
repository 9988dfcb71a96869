// The ten slices of the global store. Each factory returns fresh objects on every call; field
// names are unique across slices (the store is their shallow merge).
import type { StateCreator } from 'zustand/vanilla';
import type { AccountTradingMode, Order } from '../rest';
import { core } from '../init/init_common_package';
import {
  PREFERENCES_STORAGE_KEY,
  defaultPreferences,
  serializePreferences,
  validatePreferences,
  type PreferenceKey,
  type Preferences,
} from './preferences';
import {
  assetDetailsSnapshot,
  l1InfoSnapshot,
  orderBookDetailsSnapshot,
  systemConfigSnapshot,
  tokenListSnapshot,
} from './snapshots';
import { normalizeAssetDetails, normalizeOrderBookDetails, withBackendSymbols } from './reference_data';
import { pageDisplayMultiplier } from './calc/amounts';
import type {
  AccountEntry,
  AccountExistence,
  AccountLimits,
  AgentThread,
  AssetMeta,
  AssetStats,
  ChartCandle,
  FeeTiers,
  IdMap,
  L1Info,
  MarketStats,
  MobileLoginSignature,
  OrderBookState,
  PerpsMarketMeta,
  SpotMarketMeta,
  StoredTrade,
  SystemConfig,
  Token,
  UpDownPoint,
  UserTier,
  WalletProof,
} from './types';

// ---- accounts ------------------------------------------------------------------------------

export interface AccountsSlice {
  /** account index -> what is known of that watched account. */
  accounts: IdMap<AccountEntry>;
  accountTradingMode: AccountTradingMode | null;
}

// ---- agent ---------------------------------------------------------------------------------

export interface AgentSlice {
  /** account index -> assistant conversation. */
  agentThreads: IdMap<AgentThread>;
}

// ---- market data ---------------------------------------------------------------------------

export interface MarketDataSlice {
  systemConfig: SystemConfig;
  feeTiers: FeeTiers | null;
  l1Info: L1Info;
  perpsOrderBookMetas: IdMap<PerpsMarketMeta>;
  spotOrderBookMetas: IdMap<SpotMarketMeta>;
  orderBookMetasLoaded: boolean;
  assetMetas: IdMap<AssetMeta>;
  assetMetasLoaded: boolean;
  perpsMarketsStats: IdMap<MarketStats>;
  spotMarketsStats: IdMap<MarketStats>;
  boMarketsStats: IdMap<MarketStats>;
  /** "SYMBOL:durationSeconds:resolution" -> the last 300 points. */
  upDownCandles: Record<string, UpDownPoint[]>;
  assetsStats: IdMap<AssetStats>;
  l1AssetBalances: Record<string, unknown>;
  /** -1: no market. */
  currentMarketId: number;
  currentBOMarket?: unknown;
  trades: StoredTrade[] | null;
  liquidationTrades: StoredTrade[] | null;
  /** "marketId/resolution" -> candles. */
  newCandlesticksByKey: Record<string, ChartCandle[]>;
  orderBook: OrderBookState | null;
  orderBookStale: boolean;
  height: number | null;
}

// ---- session -------------------------------------------------------------------------------

export const SpotPerpsRoute = { Perps: 0, Spot: 1 } as const;
export type SpotPerpsRoute = (typeof SpotPerpsRoute)[keyof typeof SpotPerpsRoute];

export interface SessionSlice {
  /** 0: no account selected. */
  accountIndex: number;
  l1Address: string;
  l1Initialized: boolean;
  accountExistence: AccountExistence;
  userTier: UserTier | null;
  userTierName: string | null;
  userTierLastUpdate: number | null;
  accountLimits: AccountLimits | null;
  proof: WalletProof | null;
  didJustConnect: boolean;
  mobileLoginSignature: MobileLoginSignature | null;
  tradeChartSection: string;
  orderTypesEducationType: string | null;
  // dialog flags: true opens the dialog, the dialog clears it on close
  showMarketSelector: boolean;
  showWalletOptions: boolean;
  showOnboarding: boolean;
  showAWSWAFCaptcha: boolean;
  closeAllPositionsFilter: string;
  showCloseAllPositionsModal: boolean;
  showAccountTradingModeModal: boolean;
  showSpotPerpsTransferModal: boolean;
  spotPerpsTransferModalFrom: SpotPerpsRoute;
  showTransferModal: boolean;
  transferModalToAccountIndex: number;
  showAccountTierSwitch: boolean;
  showFeeTiersModal: boolean;
  showAdjustSlippage: boolean;
  showAdjustSLTPSlippage: boolean;
  showAdjustAtomicSlippage: boolean;
  showConfirmOrder: boolean;
  /** Market id whose leverage dialog is open, or null. */
  showLeverageModalByMarket: number | null;
  showMarginModeModal: boolean;
  showReversePositionModal: boolean;
  showCreateSubAccount: boolean;
  showReferralInfo: boolean;
  showReferralPoints: boolean;
  showFeedback: boolean;
}

// ---- order form ----------------------------------------------------------------------------

export interface ChildOrderForm {
  pinnedInput: string;
  pinnedValueInputValue: string;
  limitPriceInputValue: string;
}

export interface ScaleForm {
  startPriceInputValue: string;
  endPriceInputValue: string;
  orderCountInputValue: string;
  skewInputValue: string;
}

export interface DisplayedForm {
  type: 'placeOrder' | 'closePosition' | 'modifyPosition' | 'modifyOrder';
  [context: string]: unknown;
}

export interface OrderFormSlice {
  pinnedValueInputValue: string;
  limitPriceInputValue: string;
  triggerPriceInputValue: string;
  timeInForce: string;
  timeInForceValue: string;
  timeInForceUnit: string;
  reduceOnly: boolean;
  runtimeHours: string;
  runtimeMinutes: string;
  stopLoss: ChildOrderForm;
  takeProfit: ChildOrderForm;
  scale: ScaleForm;
  isInputLocked: boolean;
  displayedForm: DisplayedForm;
}

// ---- repeat order --------------------------------------------------------------------------

export interface PendingRepeatOrder {
  order: Order;
  size: number;
}

export interface RepeatOrderSlice {
  pendingRepeatOrder: PendingRepeatOrder | null;
}

// ---- preferences ---------------------------------------------------------------------------

export interface PreferencesSlice {
  preferences: Preferences;
  /** Replaces one field, writes the whole record to storage, then stores it (the old record stays when the write fails). */
  setPreference: <K extends PreferenceKey>(key: K, value: Preferences[K]) => void;
  /** Reads and validates the stored record (defaults kept when it cannot be read or parsed). */
  loadPreferences: () => void;
}

// ---- table filters -------------------------------------------------------------------------

export interface TableFilters {
  /** Absent: all markets. */
  marketId?: number;
  side: string;
  orderType: string;
  tradeType: string;
  role: string;
  transferHistoryType: string;
  marketType: string;
}

export interface TableFiltersSlice {
  tableFilters: TableFilters;
  setTableFilterSide: (side: string) => void;
  setTableFilterMarketId: (marketId: number | undefined) => void;
  setTableFilterOrderType: (orderType: string) => void;
  setTableFilterTradeType: (tradeType: string) => void;
  setTableFilterRole: (role: string) => void;
  setTableFilterTransferHistoryType: (transferHistoryType: string) => void;
  setTableFilterMarketType: (marketType: string) => void;
  resetTableFilters: () => void;
}

// ---- tokens --------------------------------------------------------------------------------

export interface TokensSlice {
  tokens: Token[];
  urlEnabledMarketIds: Set<number>;
  urlEnabledAssetIds: Set<number>;
}

// ---- binary-options order form -------------------------------------------------------------

export interface BoOrderFormSlice {
  boSide: 'buy' | 'sell';
  /** Short 0, Long 1. */
  boDirection: number;
  boPinnedInput: string;
  boPinnedValueInputValue: string;
  boOrderType: string;
  boLimitPriceInputValue: string;
  boTimeInForce: string;
}

export type AppState = AccountsSlice &
  AgentSlice &
  MarketDataSlice &
  SessionSlice &
  OrderFormSlice &
  RepeatOrderSlice &
  PreferencesSlice &
  TableFiltersSlice &
  TokensSlice &
  BoOrderFormSlice;

export type SliceCreator<T> = StateCreator<AppState, [['zustand/subscribeWithSelector', never]], [], T>;

// ---- factories -----------------------------------------------------------------------------

export const accountsSlice: SliceCreator<AccountsSlice> = () => ({
  accounts: {},
  accountTradingMode: null,
});

export const agentSlice: SliceCreator<AgentSlice> = () => ({
  agentThreads: {},
});

/** The built-in market and asset collections, normalised like the exchange's answers. */
export function builtInReferenceData(): Pick<
  MarketDataSlice,
  'perpsOrderBookMetas' | 'spotOrderBookMetas' | 'assetMetas'
> {
  const tokens = tokenListSnapshot.tokens;
  const markets = normalizeOrderBookDetails(orderBookDetailsSnapshot, tokens, pageDisplayMultiplier());
  // the one nested record, copied so that no store shares an object with another
  for (const market of Object.values(markets.perpsOrderBookMetas)) market.market_config = { ...market.market_config };
  return { ...markets, assetMetas: normalizeAssetDetails(assetDetailsSnapshot.asset_details, tokens, pageDisplayMultiplier()) };
}

export const marketDataSlice: SliceCreator<MarketDataSlice> = () => ({
  systemConfig: { ...systemConfigSnapshot },
  feeTiers: null,
  l1Info: structuredClone(l1InfoSnapshot),
  ...builtInReferenceData(),
  orderBookMetasLoaded: false,
  assetMetasLoaded: false,
  perpsMarketsStats: {},
  spotMarketsStats: {},
  boMarketsStats: {},
  upDownCandles: {},
  assetsStats: {},
  l1AssetBalances: {},
  currentMarketId: -1,
  trades: null,
  liquidationTrades: null,
  newCandlesticksByKey: {},
  orderBook: null,
  orderBookStale: false,
  height: null,
});

export const sessionSlice: SliceCreator<SessionSlice> = () => ({
  accountIndex: 0,
  l1Address: '',
  l1Initialized: false,
  accountExistence: 'Deciding',
  userTier: null,
  userTierName: null,
  userTierLastUpdate: null,
  accountLimits: null,
  proof: null,
  didJustConnect: false,
  mobileLoginSignature: null,
  tradeChartSection: 'price',
  orderTypesEducationType: null,
  showMarketSelector: false,
  showWalletOptions: false,
  showOnboarding: false,
  showAWSWAFCaptcha: false,
  closeAllPositionsFilter: 'all',
  showCloseAllPositionsModal: false,
  showAccountTradingModeModal: false,
  showSpotPerpsTransferModal: false,
  spotPerpsTransferModalFrom: SpotPerpsRoute.Spot,
  showTransferModal: false,
  transferModalToAccountIndex: 0,
  showAccountTierSwitch: false,
  showFeeTiersModal: false,
  showAdjustSlippage: false,
  showAdjustSLTPSlippage: false,
  showAdjustAtomicSlippage: false,
  showConfirmOrder: false,
  showLeverageModalByMarket: null,
  showMarginModeModal: false,
  showReversePositionModal: false,
  showCreateSubAccount: false,
  showReferralInfo: false,
  showReferralPoints: false,
  showFeedback: false,
});

const childOrderForm = (): ChildOrderForm => ({
  pinnedInput: 'triggerPrice',
  pinnedValueInputValue: '',
  limitPriceInputValue: '',
});

/** The scale form's defaults. */
export const defaultScaleForm = (): ScaleForm => ({
  startPriceInputValue: '',
  endPriceInputValue: '',
  orderCountInputValue: '',
  skewInputValue: '1.00',
});

export const orderFormSlice: SliceCreator<OrderFormSlice> = () => ({
  pinnedValueInputValue: '',
  limitPriceInputValue: '',
  triggerPriceInputValue: '',
  timeInForce: 'gtd',
  timeInForceValue: '28',
  timeInForceUnit: 'd',
  reduceOnly: false,
  runtimeHours: '',
  runtimeMinutes: '30',
  stopLoss: childOrderForm(),
  takeProfit: childOrderForm(),
  scale: defaultScaleForm(),
  isInputLocked: false,
  displayedForm: { type: 'placeOrder' },
});

export const repeatOrderSlice: SliceCreator<RepeatOrderSlice> = () => ({
  pendingRepeatOrder: null,
});

const PREFERENCES_CAPTURE = { tags: { feature: 'preferences' } };

export const preferencesSlice: SliceCreator<PreferencesSlice> = (set, get) => ({
  preferences: defaultPreferences(),
  setPreference: (key, value) => {
    const next: Preferences = { ...get().preferences, [key]: value };
    try {
      core.setItem(PREFERENCES_STORAGE_KEY, serializePreferences(next));
    } catch (error) {
      // the record in memory stays as it was; the next successful write stores it whole
      core.captureException(error, PREFERENCES_CAPTURE);
      return;
    }
    set({ preferences: next });
  },
  loadPreferences: () => {
    let preferences: Preferences;
    try {
      const text = core.getItem(PREFERENCES_STORAGE_KEY);
      preferences = validatePreferences(text === null ? {} : JSON.parse(text));
    } catch (error) {
      core.captureException(error, PREFERENCES_CAPTURE);
      return;
    }
    set({ preferences });
  },
});

export function defaultTableFilters(): TableFilters {
  return {
    side: 'all',
    orderType: 'all',
    tradeType: 'all',
    role: 'all',
    transferHistoryType: 'all',
    marketType: 'all',
  };
}

export const tableFiltersSlice: SliceCreator<TableFiltersSlice> = (set) => {
  const setFilter =
    <K extends keyof TableFilters>(key: K) =>
    (value: TableFilters[K]) =>
      set((state) => {
        const tableFilters = { ...state.tableFilters, [key]: value };
        if (value === undefined) delete tableFilters[key];
        return { tableFilters };
      });
  return {
    tableFilters: defaultTableFilters(),
    setTableFilterSide: setFilter('side'),
    setTableFilterMarketId: setFilter('marketId'),
    setTableFilterOrderType: setFilter('orderType'),
    setTableFilterTradeType: setFilter('tradeType'),
    setTableFilterRole: setFilter('role'),
    setTableFilterTransferHistoryType: setFilter('transferHistoryType'),
    setTableFilterMarketType: setFilter('marketType'),
    resetTableFilters: () => set({ tableFilters: defaultTableFilters() }),
  };
};

export const tokensSlice: SliceCreator<TokensSlice> = () => ({
  tokens: withBackendSymbols(tokenListSnapshot.tokens).map((token) => ({ ...token, categories: [...token.categories] })),
  urlEnabledMarketIds: new Set(),
  urlEnabledAssetIds: new Set(),
});

export const boOrderFormSlice: SliceCreator<BoOrderFormSlice> = () => ({
  boSide: 'buy',
  boDirection: 1,
  boPinnedInput: 'quote',
  boPinnedValueInputValue: '',
  boOrderType: 'market',
  boLimitPriceInputValue: '',
  boTimeInForce: 'gtt',
});

/** The slices in the order they are merged. */
export const SLICES = [
  accountsSlice,
  agentSlice,
  marketDataSlice,
  sessionSlice,
  orderFormSlice,
  repeatOrderSlice,
  preferencesSlice,
  tableFiltersSlice,
  tokensSlice,
  boOrderFormSlice,
] as const;
