import { isEqual } from 'lodash-es';
import { afterEach, describe, expect, it } from 'vitest';
import { resetCommonPackageForTests } from '../init/init_common_package';
import { defaultPreferences, validatePreferences, type Preferences } from './preferences';
import { createAppStore } from './store';
import { initCoreForTest, memoryStorage } from './testing/core_services';

afterEach(resetCommonPackageForTests);

const withDefaults = (fields: Partial<Preferences>): Preferences => ({ ...defaultPreferences(), ...fields });

describe('validating a stored record', () => {
  it('repairs each bad field on its own and keeps the good ones', () => {
    const stored = {
      preferences: {
        maxSlippage: 25,
        boPriceTolerance: 3.7,
        orderDirection: 7,
        orderBookGroupBy: { '1': 7, '2': 100 },
        portfolioDateSelection: {
          statsTimeline: '1w',
          chartsTimeline: 'bogus',
          statsCustomRange: { startTimestamp: 2000, endTimestamp: 1000 },
          chartsCustomRange: { startTimestamp: 1000, endTimestamp: 2000 },
        },
        hidePnl: true,
        someRetiredKey: 'x',
      },
    };
    expect(validatePreferences(stored)).toStrictEqual(
      withDefaults({
        maxSlippage: 10,
        boPriceTolerance: 3,
        orderDirection: 1,
        orderBookGroupBy: { '1': 1, '2': 100 },
        portfolioDateSelection: {
          statsTimeline: '1w',
          chartsTimeline: '1m',
          chartsCustomRange: { startTimestamp: 1000, endTimestamp: 2000 },
        },
        hidePnl: true,
      }),
    );
  });

  it.each<[string, Partial<Record<keyof Preferences, unknown>>, Partial<Preferences>]>([
    ['text for a number', { maxSlippage: 'abc' }, { maxSlippage: 1 }],
    ['slippage under the cap', { maxSlippage: 4.5 }, { maxSlippage: 4.5 }],
    ['TP/SL slippage over the cap', { maxSLTPSlippage: 12 }, { maxSLTPSlippage: 10 }],
    ['atomic slippage over the cap', { atomicMaxSlippage: 11 }, { atomicMaxSlippage: 10 }],
    ['negative price tolerance', { boPriceTolerance: -1 }, { boPriceTolerance: 0 }],
    ['price tolerance over 10', { boPriceTolerance: 12.9 }, { boPriceTolerance: 10 }],
    ['short direction', { orderDirection: 0 }, { orderDirection: 0 }],
    ['unknown order type', { orderType: 'stop' }, { orderType: 'market' }],
    ['allowed date order', { dateFormatting: 'd/M/yyyy' }, { dateFormatting: 'd/M/yyyy' }],
    ['one bad list entry', { favoriteMarkets: [1, '2'] }, { favoriteMarkets: [] }],
    ['one bad map entry', { dismissedClaimAmounts: { a: 1, b: 'x' } }, { dismissedClaimAmounts: {} }],
    ['bad sorting entry', { tableSortingMarkets: [{ id: 'tvl', desc: 'no' }] }, {}],
    ['group-by that is not a map', { orderBookGroupBy: [10] }, { orderBookGroupBy: {} }],
    [
      'numeric atomic percentage',
      { currentAtomic: { items: [{ marketId: 1, percentage: 40, isAsk: 0 }, { marketId: 2, percentage: '60', isAsk: 1 }] } },
      { currentAtomic: { items: [{ marketId: 1, percentage: '40', isAsk: 0 }, { marketId: 2, percentage: '60', isAsk: 1 }] } },
    ],
    ['atomic item without a market', { currentAtomic: { items: [{ percentage: '40', isAsk: 0 }] } }, {}],
    ['atomic input member', { atomicInput: { orderSize: 5, sizeType: 'percentage' } }, { atomicInput: { orderSize: '0', sizeType: 'percentage' } }],
    ['atomic input not an object', { atomicInput: 'x' }, {}],
    ['period selection not an object', { portfolioDateSelection: 3 }, {}],
    [
      'request ids and book snapshots',
      {
        currentRfqIds: { '7': { '1': 12 } },
        rfqOrderBookSnapshots: { '7': { '12': { asks: [{ price: 1, size: 2 }], bids: [] } } },
      },
      {
        currentRfqIds: { '7': { '1': 12 } },
        rfqOrderBookSnapshots: { '7': { '12': { asks: [{ price: 1, size: 2 }], bids: [] } } },
      },
    ],
    ['book snapshot with a text size', { rfqOrderBookSnapshots: { '7': { '12': { asks: [{ price: 1, size: '2' }], bids: [] } } } }, {}],
    ['prompt time null or number', { paidActionPlusUpsellPromptedAt: 5 }, { paidActionPlusUpsellPromptedAt: 5 }],
    ['prompt time text', { paidActionPlusUpsellPromptedAt: 'x' }, {}],
    ['pool chart range', { publicPoolChartCustomRange: { startTimestamp: 1, endTimestamp: 1 } }, { publicPoolChartCustomRange: { startTimestamp: 1, endTimestamp: 1 } }],
    ['reversed pool chart range', { stakingPoolChartCustomRange: { startTimestamp: 2, endTimestamp: 1 } }, {}],
  ])('%s', (_name, stored, expected) => {
    expect(validatePreferences({ preferences: stored })).toStrictEqual(withDefaults(expected));
  });

  it.each([
    ['a JSON array', [1, 2]],
    ['null', null],
    ['a number', 5],
    ['a wrapped array', { preferences: [{ hidePnl: true }] }],
  ])('gives the defaults for %s', (_name, stored) => {
    expect(validatePreferences(stored)).toStrictEqual(defaultPreferences());
  });

  it('reads the bare and the wrapped form alike', () => {
    const record = { hidePnl: true, maxSlippage: 3, favoriteMarkets: [0, 2048] };
    expect(validatePreferences(record)).toStrictEqual(validatePreferences({ preferences: record }));
    expect(validatePreferences(record)).toStrictEqual(withDefaults(record as Partial<Preferences>));
  });

  it('gives fresh default objects every time', () => {
    const a = validatePreferences({});
    const b = validatePreferences({});
    expect(a.currentAtomic).not.toBe(b.currentAtomic);
    expect(a.tableSortingMarkets).not.toBe(b.tableSortingMarkets);
  });
});

/** A record in which every field differs from its default. */
function customRecord(): Preferences {
  return {
    showRawPrices: true,
    showMarkPriceCandles: true,
    showBuySellMarks: false,
    showOrderLines: false,
    showPositionLine: false,
    showLiquidationLine: false,
    showMarkPriceChartLine: true,
    candlestickResolution: '60',
    dateFormatting: 'd/M/yyyy',
    hidePnl: true,
    hidePositionSize: true,
    hideSmallBalances: true,
    showDirectionBadge: true,
    funMode: true,
    resolveEnsNames: false,
    orderType: 'scale',
    closePositionOrderType: 'limit',
    orderDirection: 0,
    isAmountInBase: false,
    pinnedInput: 'percentage',
    postOnly: true,
    maxSlippage: 2.5,
    maxSLTPSlippage: 7,
    conditionalLimitPrefill: false,
    gainOption: '$',
    lossOption: '$',
    skipConfirmOrder: true,
    preIpoSLTPWarningAcknowledged: true,
    isRfqTabSelected: true,
    showRfqSuggestions: false,
    currentRfqIds: { '12': { '3': 99 } },
    rfqOrderBookSnapshots: { '12': { '99': { asks: [{ price: 10.5, size: 1 }], bids: [{ price: 10, size: 2 }] } } },
    currentAtomic: { items: [{ marketId: 1, percentage: '25', isAsk: 1 }] },
    atomicInput: { orderSize: '150', sizeType: 'percentage' },
    atomicMaxSlippage: 0.5,
    atomicReduceOnly: true,
    atomicIsTwap: true,
    atomicAutoBalance: false,
    boPriceTolerance: 5,
    orderBookGroupBy: { '0': 10, '1': 10000 },
    marketTradesFilterBy: { '0': 500 },
    obSetSize: true,
    orderbookFlashAnimation: true,
    aggregateByOrder: true,
    favoriteMarkets: [1, 2048],
    selectedMarketType: 'SPOT',
    selectedMarketCategory: 'RWA',
    selectedTokenCategory: 'UPCOMING_EARNINGS',
    dismissedMarketAnnouncements: { 'btc-halt': true },
    tableSortingAssetsPortfolio: [{ id: 'symbol', desc: false }],
    tableSortingAssetsPools: [{ id: 'symbol', desc: false }],
    tableSortingPositionsPortfolio: [{ id: 'pnl', desc: false }],
    tableSortingPositionsPools: [{ id: 'pnl', desc: true }],
    tableSortingActiveOrdersPortfolio: [{ id: 'price', desc: false }],
    tableSortingTwapOrdersPortfolio: [{ id: 'price', desc: true }],
    tableSortingActiveOrdersPools: [{ id: 'size', desc: true }],
    tableSortingExplorerMarkets: [{ id: 'volume', desc: true }],
    tableSortingMarketsPage: [{ id: 'volume', desc: false }],
    tableSortingMarkets: [{ id: 'change', desc: true }],
    tableSortingSpotMarkets: [{ id: 'change', desc: false }],
    tableSortingPublicPools: [{ id: 'apy', desc: true }],
    tableSortingMarketRisk: [{ id: 'symbol', desc: false }],
    backgroundFillNotification: true,
    orderFilledSound: true,
    orderFillSoundVariant: 'palm-muted',
    notificationPlacement: 'bottom-left',
    closedRefundsNotifs: ['r1', 'r2'],
    slWorseThanLiqToastDismissedAt: 1765000000000,
    mobileLoginL1Address: '0xabc',
    authenticatedViaL1Changepubkey: true,
    shouldRememberMe: false,
    dismissedClaimAmounts: { '12': 3.5 },
    walletUpgradePromptedAt: { '0xabc': 1765000000000 },
    depositCapNotificationDismissed: true,
    showWithdrawalSurvey: false,
    portfolioDateSelection: {
      statsTimeline: 'ytd',
      chartsTimeline: 'all-time',
      statsCustomRange: { startTimestamp: 1, endTimestamp: 2 },
    },
    publicPoolChartDateSelection: '3m',
    stakingPoolChartDateSelection: '6m',
    publicPoolChartCustomRange: { startTimestamp: 5, endTimestamp: 9 },
    stakingPoolChartCustomRange: { startTimestamp: 5, endTimestamp: 5 },
    inviteToastDismissed: true,
    dismissedPaidActionFeeTerms: true,
    paidActionPlusUpsellPromptedAt: 1765000000000,
    seenFeatureHighlight: 'atomic',
    lastAnnouncementDismissed: 1780000000,
    customizableEditMode: true,
    boTradeFooterDismissed: true,
  };
}

describe('preferences in the store', () => {
  it('keeps all 85 fields (and the optional ranges) through a write and a reload', () => {
    const defaults = defaultPreferences();
    const custom = customRecord();
    expect(Object.keys(defaults)).toHaveLength(85);
    for (const key of Object.keys(custom) as (keyof Preferences)[]) {
      expect(isEqual(custom[key], defaults[key]), key).toBe(false);
    }

    const { storage } = initCoreForTest();
    const writer = createAppStore();
    writer.setState({ preferences: { ...custom, hidePnl: false } });
    writer.getState().setPreference('hidePnl', true);

    const reader = createAppStore();
    reader.getState().loadPreferences();
    expect(reader.getState().preferences).toStrictEqual(custom);
    expect(JSON.parse(storage.entries.get('preferences')!)).toStrictEqual({ preferences: custom });
  });

  it('falls back to the defaults on corrupt text, reports it once, and the next write replaces it', () => {
    const storage = memoryStorage({ preferences: '{"preferences": {"hidePnl": tru' });
    const { captureException } = initCoreForTest({ storage });
    const store = createAppStore();
    store.getState().loadPreferences();
    expect(store.getState().preferences).toStrictEqual(defaultPreferences());
    expect(captureException).toHaveBeenCalledTimes(1);

    store.getState().setPreference('funMode', true);
    expect(validatePreferences(JSON.parse(storage.entries.get('preferences')!))).toStrictEqual(withDefaults({ funMode: true }));
    expect(captureException).toHaveBeenCalledTimes(1);
  });

  it('keeps the defaults and reports once when the storage cannot be read', () => {
    const { captureException } = initCoreForTest({
      storage: {
        getItem: () => {
          throw new DOMException('denied', 'SecurityError');
        },
        setItem: () => {},
      },
    });
    const store = createAppStore();
    store.getState().loadPreferences();
    expect(store.getState().preferences).toStrictEqual(defaultPreferences());
    expect(captureException).toHaveBeenCalledTimes(1);
  });

  it('loads a missing entry as the defaults without a report', () => {
    const { captureException } = initCoreForTest();
    const store = createAppStore();
    store.getState().loadPreferences();
    expect(store.getState().preferences).toStrictEqual(defaultPreferences());
    expect(captureException).not.toHaveBeenCalled();
  });

  it('persists two writes in a row, the second on top of the first', () => {
    const { storage } = initCoreForTest();
    const store = createAppStore();
    store.getState().setPreference('hidePnl', true);
    store.getState().setPreference('maxSlippage', 4);
    expect(JSON.parse(storage.entries.get('preferences')!).preferences).toMatchObject({ hidePnl: true, maxSlippage: 4 });
  });

  it('keeps the old record when a write throws and stores the whole record at the next successful write', () => {
    const storage = memoryStorage();
    let full = false;
    const { captureException } = initCoreForTest({
      storage: {
        getItem: storage.getItem,
        setItem: (key: string, value: string) => {
          if (full) throw new DOMException('quota', 'QuotaExceededError');
          storage.setItem(key, value);
        },
      },
    });
    const store = createAppStore();
    store.getState().setPreference('hidePnl', true);

    full = true;
    expect(() => store.getState().setPreference('funMode', true)).not.toThrow();
    expect(captureException).toHaveBeenCalledTimes(1);
    expect(store.getState().preferences).toStrictEqual(withDefaults({ hidePnl: true }));

    full = false;
    store.getState().setPreference('obSetSize', true);
    expect(JSON.parse(storage.entries.get('preferences')!)).toStrictEqual({
      preferences: withDefaults({ hidePnl: true, obSetSize: true }),
    });
  });

  it('reports a value that cannot be written as JSON and keeps the old record', () => {
    const { captureException, storage } = initCoreForTest();
    const store = createAppStore();
    const before = store.getState().preferences;
    store.getState().setPreference('paidActionPlusUpsellPromptedAt', 10n as unknown as number);
    expect(store.getState().preferences).toBe(before);
    expect(captureException).toHaveBeenCalledTimes(1);
    expect(storage.setItem).not.toHaveBeenCalled();
  });

  it('before core initialisation ignores writes and reads the defaults', () => {
    const page = memoryStorage({ preferences: JSON.stringify({ preferences: { hidePnl: true } }) });
    const store = createAppStore();
    store.getState().loadPreferences();
    expect(store.getState().preferences).toStrictEqual(defaultPreferences());
    store.getState().setPreference('funMode', true);
    expect(store.getState().preferences.funMode).toBe(true);
    expect(page.getItem).not.toHaveBeenCalled();
    expect(page.setItem).not.toHaveBeenCalled();
  });
});
