import { describe, expect, it, vi } from 'vitest';
import { createAnalytics, type AnalyticsClient } from './analytics';
import { EVENT_KEY_GROUPS, EVENT_KEYS, eventDisplayName, Events } from '../../core/analytics/events';

function fakeClient() {
  let distinctId: string | undefined = 'device-1';
  const client = {
    init: vi.fn(),
    register: vi.fn(),
    identify: vi.fn((id: string) => {
      distinctId = id;
    }),
    setUserProperties: vi.fn(),
    track: vi.fn(),
    distinctId: () => distinctId,
  } satisfies AnalyticsClient;
  return client;
}

const CHROME = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Safari/537.36';

function setup(options: { userAgent?: string; storage?: Record<string, string>; blocked?: string[]; token?: string; apiHost?: string } = {}) {
  const client = fakeClient();
  const storage = new Map(Object.entries(options.storage ?? {}));
  const logger = { log: vi.fn(), warn: vi.fn() };
  const analytics = createAnalytics({
    token: options.token ?? 'project-token',
    apiHost: options.apiHost ?? 'https://collect.test',
    createClient: () => client,
    blockedDistinctIds: options.blocked,
    storage: () => ({ getItem: (k: string) => storage.get(k) ?? null }),
    userAgent: () => options.userAgent ?? CHROME,
    logger,
  });
  return { analytics, client, storage, logger };
}

describe('the event catalogue', () => {
  it('has 200 keys: 101 general, 93 feature and 6 strategy events, none twice', () => {
    expect([EVENT_KEY_GROUPS.general.length, EVENT_KEY_GROUPS.feature.length, EVENT_KEY_GROUPS.strategy.length]).toEqual([101, 93, 6]);
    expect(new Set(EVENT_KEYS).size).toBe(200);
    expect(Object.keys(Events)).toHaveLength(200);
  });

  it.each([
    ['ORDER_PLACED', 'Order Placed'],
    ['POSITION_SLTP_ADDED', 'Position SL/TP Added'],
    ['TOS_ACCEPTED', 'ToS Accepted'],
    ['PNL_CARD_ALT_FONT_TOGGLED', 'PnL Card Alt Font Toggled'],
    ['RFQ_MM_RESPONSES_UPDATED', 'RFQ MM Responses Updated'],
    ['WITHDRAW_BUTTON_SUBMITTED', 'Withdraw Submitted'],
    ['CLOUDFRONT_BYPASS_TELEGRAM_BUTTON_CLICKED', 'CloudFront Bypass Telegram Button Clicked'],
    ['TRADINGVIEW_MULTILAYOUT_CHANGED', 'TradingView Multilayout Changed'],
    ['STAKING_TVL_TIMEFRAME_CHANGED', 'Staking TVL Timeframe Changed'],
    ['BO_TRADE_FOOTER_CLICKED', 'BO Trade Footer Clicked'],
    ['QLP_SUGGESTION_BUTTON_CLICKED', 'QLP Suggestion Button Clicked'],
    ['QR_CODE_HOLD_STARTED', 'QR Code Hold Started'],
    ['GENERATE_API_KEY_BUTTON_CLICKED', 'Generate API Key Button Clicked'],
    ['MARGINIZE_BALANCE_SUBMITTED', 'Marginize Balance Submitted'],
  ])('%s is sent as "%s"', (key, name) => {
    expect(Events[key as keyof typeof Events]).toBe(name);
    expect(eventDisplayName(key)).toBe(name);
  });
});

describe('Analytics', () => {
  it('initialises the client with the token and its settings, and registers the user agent', () => {
    const { analytics, client } = setup();
    analytics.init();
    expect(client.init).toHaveBeenCalledWith('project-token', expect.objectContaining({ apiHost: 'https://collect.test', persistence: 'localStorage', autocapture: false, ip: true }));
    expect(client.register).toHaveBeenCalledWith({ user_agent: CHROME });
    analytics.track(Events.ORDER_PLACED, { isRetry: false });
    expect(client.track).toHaveBeenCalledWith('Order Placed', { isRetry: false });
    expect(analytics.sends).toBe(true);
  });

  it.each([
    ['no token', { token: '' }],
    ['no API host', { apiHost: '' }],
  ])('with %s creates no client and sends nothing', (_, settings) => {
    const { analytics, client } = setup(settings);
    analytics.init();
    analytics.identify('0xabc', 'main', 1, {});
    analytics.track(Events.ORDER_PLACED);
    expect(client.init).not.toHaveBeenCalled();
    expect(client.track).not.toHaveBeenCalled();
    expect(analytics.sends).toBe(false);
  });

  it('sends nothing in a read-only session', () => {
    const { analytics, client, storage } = setup();
    analytics.init();
    storage.set('auth_token', 'ro:5:single:1900000000:' + 'ab'.repeat(32));
    analytics.identify('0x00000000000000000000000000000000000000a1', 'main', 5, { funMode: true });
    analytics.track(Events.MARKET_SELECTED, { marketId: 1 });
    expect(client.identify).not.toHaveBeenCalled();
    expect(client.setUserProperties).not.toHaveBeenCalled();
    expect(client.track).not.toHaveBeenCalled();
    expect(analytics.blocked).toBe(false);
    expect(analytics.sends).toBe(false);
  });

  it.each(['Mozilla/5.0 (X11; Linux x86_64) HeadlessChrome/156.0', 'curl/8.5.0', 'Googlebot/2.1', 'Mozilla/5.0 Playwright'])(
    'blocks the whole session for the user agent %j, also after identify',
    (userAgent) => {
      const { analytics, client } = setup({ userAgent });
      analytics.init();
      expect(client.register).toHaveBeenCalledWith({ $ignore: true, user_agent: userAgent, bot_ua: true });
      analytics.track(Events.ORDER_PLACED);
      analytics.identify('0x00000000000000000000000000000000000000a1', 'main', 1, {});
      analytics.track(Events.ORDER_PLACED);
      analytics.setBlockedDistinctIds([]);
      analytics.track(Events.ORDER_PLACED);
      expect(client.track).not.toHaveBeenCalled();
      expect(client.identify).not.toHaveBeenCalled();
      expect(analytics.blocked).toBe(true);
    },
  );

  it('stops every later event once a blocked address is identified, across an account switch', () => {
    const blockedAddress = '0x00000000000000000000000000000000000000B1';
    const { analytics, client } = setup({ blocked: [blockedAddress] });
    analytics.init();
    analytics.identify('0x00000000000000000000000000000000000000a1', 'main', 1, { funMode: false });
    analytics.track(Events.ORDER_PLACED);
    expect(client.track).toHaveBeenCalledTimes(1);
    expect(client.setUserProperties).toHaveBeenCalledWith({ $account_type: 'main', $account_index: 1, funMode: false });

    // checksum letters do not hide an address
    analytics.identify(blockedAddress.toLowerCase(), 'sub', 2, {});
    analytics.track(Events.ORDER_PLACED);
    analytics.identify('0x00000000000000000000000000000000000000a1', 'main', 1, {});
    analytics.track(Events.ORDER_CANCELLED);
    expect(client.track).toHaveBeenCalledTimes(1);
    expect(client.identify).toHaveBeenCalledTimes(1);
    expect(analytics.blocked).toBe(true);
  });

  it('blocks when the client already runs under a blocked identity', () => {
    const { analytics, client } = setup();
    analytics.init();
    analytics.setBlockedDistinctIds(['device-1']);
    analytics.track(Events.WALLET_OPENED);
    analytics.setBlockedDistinctIds([]);
    analytics.track(Events.WALLET_OPENED);
    expect(client.track).not.toHaveBeenCalled();
    expect(analytics.blocked).toBe(true);
  });

  it('prints every call with analytics_log, even when nothing is sent', () => {
    const { analytics, client, logger } = setup({ storage: { analytics_log: 'true', auth_token: 'ro:token' }, userAgent: 'HeadlessChrome' });
    analytics.init();
    analytics.identify('0xabc', 'main', 3, { hidePnl: true });
    analytics.track('strategy.engine.started', { kind: 'twap' });
    expect(client.track).not.toHaveBeenCalled();
    expect(logger.log.mock.calls).toEqual([
      ['Analytics initialized'],
      ['Analytics identify', '0xabc', 'main', 3, { hidePnl: true }],
      ['Analytics event', 'strategy.engine.started', { kind: 'twap' }],
    ]);
    expect(logger.warn).toHaveBeenCalledWith('Analytics: bot UA detected, blocking session');
  });

  it('prints nothing without analytics_log = "true"', () => {
    const { analytics, logger } = setup({ storage: { analytics_log: 'TRUE' } });
    analytics.init();
    analytics.track(Events.ORDER_PLACED);
    expect(logger.log).not.toHaveBeenCalled();
  });

  it('never throws when the library fails', () => {
    const { analytics, client } = setup();
    analytics.init();
    client.track.mockImplementation(() => {
      throw new Error('quota');
    });
    expect(() => analytics.track(Events.ORDER_PLACED)).not.toThrow();
  });
});
