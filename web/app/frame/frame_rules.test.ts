import { describe, expect, it } from 'vitest';
import { billboardEntries, billboardHeight, closedAnnouncementsAfter, shownBillboardEntries, type BillboardInputs } from './billboard';
import { documentTitle, englishOrdinal } from './document_title';
import { currentFeedEntries, dismissedUpTo, feedTextParts, type FeedAnnouncement } from './feed';
import { globalAnnouncementIds, globalAnnouncementView, isForThisUser, pendingGlobalAnnouncements } from './global_announcements';
import { splitFirstAddress } from './announcement_queue';
import { applyReferralCode, intakeReferral, isFinalReferralRejection, referralSignature, REFERRAL_CODE_KEY, REFERRAL_SOURCE_KEY } from './referral_intake';
import { releaseMonths, RELEASES } from './changelog_data';

const perp = { market_type: 'perp', symbol: 'ETH', display_price_decimals: 2, multiplier: '1' };
const spot = { market_type: 'spot', symbol: 'ETH/USDC', display_price_decimals: 2, multiplier: '1' };

describe('document title', () => {
  it.each([
    ['perp mark price', '/trade/ETH_USDC', perp, 3000, 3120.5, '3,120.50 • ETH/USDC • Quarvel'],
    ['spot mid price', '/trade/ETH_USDC', spot, 3001.25, 9999, '3,001.25 • ETH/USDC • Quarvel'],
    ['price 0', '/trade/ETH_USDC', perp, 3000, 0, 'Quarvel'],
    ['price unknown', '/trade/ETH', perp, 3000, null, 'Quarvel'],
    ['another page', '/portfolio', perp, 3000, 3120.5, 'Quarvel'],
    ['no market', '/trade/ETH', null, 3000, 3120.5, 'Quarvel'],
  ])('%s', (_name, pathname, market, midPrice, markPrice, title) => {
    expect(documentTitle({ pathname, market, midPrice, markPrice })).toBe(title);
  });

  it('writes English ordinals, with 11 to 13 of every hundred as "th"', () => {
    expect([1, 2, 3, 4, 11, 12, 13, 21, 22, 23, 101, 111, 112, 113].map(englishOrdinal)).toEqual([
      '1st', '2nd', '3rd', '4th', '11th', '12th', '13th', '21st', '22nd', '23rd', '101st', '111th', '112th', '113th',
    ]);
  });
});

const none: BillboardInputs = {
  tradePage: true,
  hasWallet: false,
  readOnlySession: false,
  ignoreScheduledMaintenance: false,
  marketBanner: null,
  maintenanceSeconds: null,
  customServer: null,
  offline: false,
  walletFlagged: false,
  geoBlocked: false,
  delisted: false,
  reduceOnly: false,
  oiLimitReached: false,
  runningStrategy: false,
  announcements: [],
  lastClosedAnnouncement: '',
  closedAnnouncements: [],
  closedDepositBanner: false,
  checkoutDeposit: false,
  wendmark: false,
};
const shownIds = (i: Partial<BillboardInputs>) => shownBillboardEntries(billboardEntries({ ...none, ...i })).map((e) => e.id);

describe('top banner items', () => {
  it.each<[string, Partial<BillboardInputs>, string[]]>([
    ['geo block and custom server both show', { geoBlocked: true, customServer: 'https://x.test' }, ['custom-server', 'geo-blocked']],
    ['a block keeps the session warnings, drops other danger items', { walletFlagged: true, geoBlocked: true, offline: true, hasWallet: true, readOnlySession: true }, ['impersonating', 'wallet-flagged']],
    ['delisted market and countdown: only the first danger item', { delisted: true, maintenanceSeconds: 75 }, ['maintenance-countdown']],
    ['market items only on the trade page', { tradePage: false, delisted: true, marketBanner: 'hello' }, []],
    ['without danger all items show', { marketBanner: 'New <b>market</b>', runningStrategy: true, announcements: [{ key: 'announcement', text: 'A' }] }, ['market-banner', 'running-strategy', 'announcement']],
    ['deposit banner only without a visible announcement', { checkoutDeposit: true }, ['deposit']],
    ['a visible announcement hides the deposit banner', { checkoutDeposit: true, announcements: [{ key: 'announcement_2', text: 'B' }] }, ['announcement_2']],
    ['no deposit banner in the wendmark edition', { checkoutDeposit: true, wendmark: true }, []],
    ['closed texts stay hidden, the older single form too', { announcements: [{ key: 'a1', text: 'A' }, { key: 'a2', text: 'B' }, { key: 'a3', text: 'C' }], closedAnnouncements: ['A'], lastClosedAnnouncement: 'C' }, ['a2']],
  ])('%s', (_name, inputs, ids) => {
    expect(shownIds(inputs)).toEqual(ids);
  });

  it('writes the countdown as minutes and two-digit seconds', () => {
    const [entry] = billboardEntries({ ...none, maintenanceSeconds: 65 });
    expect(entry.values).toEqual({ time: '1:05' });
  });

  it('closing a text prunes closed texts that are no longer current', () => {
    // "old" was closed earlier and is no longer an announcement; "A" is still current
    expect(closedAnnouncementsAfter(['old', 'A'], ['A', 'B'], 'B')).toEqual(['A', 'B']);
    // an operator restoring "old" later would show it again
    expect(shownIds({ announcements: [{ key: 'a', text: 'old' }], closedAnnouncements: ['A', 'B'] })).toEqual(['a']);
  });

  it.each([
    [[], 32],
    [[{ height: 18, lineHeight: 18 }], 32],
    [[{ height: 30.2, lineHeight: 18 }], 49],
    [[{ height: 36, lineHeight: 18 }, { height: 18, lineHeight: 18 }], 54],
    [[{ height: 27, lineHeight: 18 }], 32],
  ])('height of %j is %i', (measures, height) => {
    expect(billboardHeight(measures)).toBe(height);
  });
});

const DAY = 86_400;
const now = 1_800_000_000;
const entry = (title: string, created_at: number, expired_at?: number, content = ''): FeedAnnouncement => ({ title, content, created_at, ...(expired_at !== undefined ? { expired_at } : {}) });

describe('announcement feed', () => {
  it('keeps entries after the last dismissal that are still current', () => {
    const list = [
      entry('recent', now - DAY),
      entry('eight days old, no expiry', now - 8 * DAY, 0),
      entry('old but not expired', now - 30 * DAY, now + 60),
      entry('expired', now - DAY, now - 1),
      entry('dismissed', now - 41 * DAY, now + 60),
    ];
    expect(currentFeedEntries(list, now - 40 * DAY, now).map((e) => e.title)).toEqual(['recent', 'old but not expired']);
  });

  it('closing stores the newest creation time shown, whatever the order', () => {
    expect(dismissedUpTo([entry('a', now - 5), entry('b', now - 1), entry('c', now - 9)], 0)).toBe(now - 1);
  });

  it.each([
    ['New listing: PEPE', 'Trade $PEPE and $ETH/USDC now', ['Trade ', { symbol: 'PEPE' }, ' and ', { symbol: 'ETH/USDC' }, ' now']],
    ['Higher LEVERAGE', '$BTC up to 50x', [{ symbol: 'BTC' }, ' up to 50x']],
    ['Listings', 'Pay $5 fee for $1INCH', ['Pay $5 fee for ', { symbol: '1INCH' }]],
    ['Maintenance', 'Trade $PEPE soon', ['Trade $PEPE soon']],
    ['Enlisting news', '$PEPE', ['$PEPE']],
  ])('title %j links symbols of %j', (title, text, parts) => {
    expect(feedTextParts(text, title)).toEqual(parts);
  });
});

describe('global announcements', () => {
  const settings: Record<string, string> = {
    global_announcement_ids: ' a , , test_announcement,b,notitle',
    targeted_global_announcement_ids: 'guilds,unknown_rule',
    global_announcement_a_title: 'A',
    global_announcement_b_title: 'B',
    global_announcement_b_image: 'javascript:alert(1)',
    global_announcement_b_cta: 'Go',
    global_announcement_test_announcement_title: 'T',
    global_announcement_guilds_title: 'Guilds',
    global_announcement_guilds_image: 'https://img.test/g.png',
    global_announcement_guilds_cta: 'Open guilds',
    global_announcement_guilds_title_advanced: 'Guilds for Advanced accounts',
    global_announcement_guilds_body: 'Premium accounts join first',
    global_announcement_notitle_body: 'body only',
  };
  const read = (key: string) => settings[key.replace(/^test_/, '')] ?? '';

  it('lists the ids, then targeted ids with a rule; drops the test id on mainnet hosts and ids without a title', () => {
    expect(globalAnnouncementIds(read, { mainnetHost: false, env: 'mainnet' })).toEqual(['a', 'test_announcement', 'b', 'notitle', 'guilds']);
    const ids = globalAnnouncementIds(read, { mainnetHost: true, env: 'mainnet' });
    expect(pendingGlobalAnnouncements(ids, { a: true }, read, 'mainnet')).toEqual(['b', 'guilds']);
  });

  it('reads the dialog: only http(s) images, a button text only for ids with an action', () => {
    expect(globalAnnouncementView('b', read, 'mainnet')).toMatchObject({ title: 'B', image: null, cta: null });
    expect(globalAnnouncementView('guilds', read, 'mainnet')).toMatchObject({ image: 'https://img.test/g.png', cta: 'Open guilds' });
    // under the advanced naming a key's "_advanced" variant stands in for it where it is set
    expect(globalAnnouncementView('guilds', read, 'mainnet', true)).toMatchObject({ title: 'Guilds for Advanced accounts', body: 'Premium accounts join first', cta: 'Open guilds' });
    expect(globalAnnouncementView('guilds', read, 'mainnet', false).title).toBe('Guilds');
    expect(isForThisUser('guilds', { refereesEligible: false, partnerEdition: true })).toBe(false);
    expect(isForThisUser('referrer_referees_eligible', { refereesEligible: false, partnerEdition: false })).toBe(false);
    expect(isForThisUser('anything', { refereesEligible: false, partnerEdition: true })).toBe(true);
  });
});

describe('notification announcements', () => {
  it.each([
    ['See https://x.test/a?b=1. Thanks', { before: 'See ', url: 'https://x.test/a?b=1', after: '. Thanks' }],
    ['first http://a.test then https://b.test', { before: 'first ', url: 'http://a.test', after: ' then https://b.test' }],
    ['no address, javascript:alert(1)', null],
  ])('%j', (message, parts) => {
    expect(splitFirstAddress(message)).toEqual(parts);
  });
});

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
    removeItem: (k: string) => void data.delete(k),
  };
}

describe('referral intake', () => {
  it.each<[string, string, Record<string, string>, Record<string, string>]>([
    ['code and valid source', '?referral=ABC&source=%20Twitter_1%20', {}, { [REFERRAL_CODE_KEY]: 'ABC', [REFERRAL_SOURCE_KEY]: 'twitter_1' }],
    ['an invalid source drops the stored one', '?referral=NEW&source=bad%20source!', { [REFERRAL_CODE_KEY]: 'OLD', [REFERRAL_SOURCE_KEY]: 'kept' }, { [REFERRAL_CODE_KEY]: 'NEW' }],
    ['a code without source drops the stored one', '?referral=NEW', { [REFERRAL_SOURCE_KEY]: 'old' }, { [REFERRAL_CODE_KEY]: 'NEW' }],
    ['no referral keeps what is stored', '?source=x', { [REFERRAL_CODE_KEY]: 'OLD', [REFERRAL_SOURCE_KEY]: 'kept' }, { [REFERRAL_CODE_KEY]: 'OLD', [REFERRAL_SOURCE_KEY]: 'kept' }],
    ['a source over 32 characters is invalid', `?referral=C&source=${'a'.repeat(33)}`, {}, { [REFERRAL_CODE_KEY]: 'C' }],
  ])('%s', (_name, search, before, after) => {
    const storage = memoryStorage(before);
    intakeReferral(search, storage);
    expect(Object.fromEntries(storage.data)).toEqual(after);
  });

  it('signs address, code and the build text as Base64', () => {
    expect(referralSignature('0xab', 'CODE', 'salt')).toBe(btoa('0xabCODEsalt'));
  });

  it.each([
    [{ code: 29404 }, true],
    [{ code: 41000 }, true],
    [{ code: 41999 }, true],
    [{ code: 42000 }, false],
    [{ code: 21100, message: 'Risky Address detected' }, true],
    [{ code: 500, message: 'server error' }, false],
    [null, false],
  ])('final rejection %j: %s', (error, final) => {
    expect(isFinalReferralRejection(error)).toBe(final);
  });

  it('applying: success clears the code and tracks; a final rejection discards it; another failure keeps it', async () => {
    const run = async (post: () => Promise<unknown>) => {
      const storage = memoryStorage({ [REFERRAL_CODE_KEY]: 'ABC', [REFERRAL_SOURCE_KEY]: 'src' });
      const calls: string[] = [];
      const bodies: unknown[] = [];
      const ok = await applyReferralCode('0xab', 'ABC', 'src', {
        storage,
        post: (body) => (bodies.push(body), post()),
        errorOf: (e) => e as { code?: number },
        clearAddress: () => calls.push('clear'),
        refreshReferrals: () => calls.push('refresh'),
        track: (event, props) => calls.push(`${event} ${JSON.stringify(props)}`),
        showError: () => calls.push('error'),
        salt: 's',
      });
      return { ok, calls, stored: Object.fromEntries(storage.data), bodies };
    };
    const success = await run(() => Promise.resolve({ code: 200 }));
    expect(success).toMatchObject({ ok: true, calls: ['clear', 'refresh', 'Invite Code Used {"referralCode":"ABC","source":"src"}'], stored: {} });
    expect(success.bodies[0]).toEqual({ l1_address: '0xab', referral_code: 'ABC', discord: '', telegram: '', x: '', signature: btoa('0xabABCs'), source: 'src' });
    expect(await run(() => Promise.reject({ code: 41005 }))).toMatchObject({ ok: false, calls: ['error', 'clear'], stored: {} });
    expect(await run(() => Promise.reject({ code: 500 }))).toMatchObject({ ok: false, calls: ['error'], stored: { [REFERRAL_CODE_KEY]: 'ABC' } });
  });
});

describe('release notes', () => {
  it('run newest first from the first release and group by month with the first release of each', () => {
    expect(RELEASES[0]).toMatchObject({ version: 'v6.0.75', date: '17/11/2026' });
    expect(RELEASES[RELEASES.length - 1]).toEqual({ version: 'v1.0.0', date: '10/07/2025', content: ['First release'] });
    const months = releaseMonths([
      { date: '17/11/2026', version: 'v3', content: [] },
      { date: '02/11/2026', version: 'v2', content: [] },
      { date: '30/10/2026', version: 'v1', content: [] },
    ]);
    expect(months).toEqual([
      { key: '2026-11', year: 2026, month: 10, count: 2, firstVersion: 'v3' },
      { key: '2026-10', year: 2026, month: 9, count: 1, firstVersion: 'v1' },
    ]);
  });
});
