// The up/down pages on the built page against the testbed: the rows and desk views, the country
// check, the event page's navigator to a settled occurrence, a book click that prices the form,
// the fee tiers dialog, a one-tap far from the mid, and the trade page's footer with a one-tap
// order, dismiss and restore.
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { createAccountAndSignIn, TESTBED } from './test_wallet';

async function control(method: string, path: string, body?: unknown): Promise<any> {
  const res = await fetch(`${TESTBED}/__testbed${path}`, {
    method,
    ...(body !== undefined ? { headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) } : {}),
  });
  return res.json();
}

async function journalMark(): Promise<number> {
  const { entries } = await control('GET', '/journal');
  return entries.at(-1)?.seq ?? 0;
}

async function sentOrders(since: number): Promise<{ type: number; info: any }[]> {
  const { entries } = await control('GET', `/journal?path=${encodeURIComponent('/api/v1/sendTx')}&method=POST&since=${since}`);
  return entries
    .map((e: { fields: [string, string][] }) => Object.fromEntries(e.fields))
    .map((f: Record<string, string>) => ({ type: Number(f.tx_type), info: JSON.parse(f.tx_info.replace(/"(ClientOrderIndex|Index)":(\d+)/g, '"$1":"$2"')) }))
    .filter((t: { type: number }) => t.type === 14);
}

/** The exchange time (ms) of the worker's testbed. */
async function exchangeNow(): Promise<number> {
  return (await control('GET', '/info')).clock.now_ms;
}

/**
 * Holds the testbed's clock where it stands and the page's at the same instant: neither moves until
 * `stepTo` moves both (the page's timers still run), so the makers requote only when a case asks and
 * the page reads the occurrences at the exchange's time. The page's clock is installed before it loads.
 */
async function holdClock(page: Page): Promise<void> {
  const { clock } = await control('POST', '/clock', { stepped: true });
  await page.clock.setFixedTime(clock.now_ms);
}

/** Moves the held testbed clock to `ms` (what falls due on the way happens) and the page's with it. */
async function stepTo(page: Page, ms: number): Promise<void> {
  const { now_ms } = await control('POST', '/clock/step', { to_ms: ms });
  await page.clock.setFixedTime(now_ms);
}

/** The occurrence before the running one has settled, and the running one's start price is out, this long after its start. */
const SETTLED_BEHIND_S = 20;

/**
 * The running 5-minute ETH occurrence's slug (its start in seconds) on the held clock, with at least `minLeft` seconds
 * left (two minutes by default), its book still trading, its predecessor settled and, when given, its mid price from
 * `midRange[0]` to `midRange[1]`: near its end the makers' quotes swing to the extremes, and one settled early by an
 * earlier check of this worker stays settled, so the clock is stepped to a later one.
 */
async function runningSlug(page: Page, minLeft = 120, midRange: [number, number] = [0, 1]): Promise<{ slug: string; start: number; marketId: number }> {
  for (;;) {
    const now = Math.floor((await exchangeNow()) / 1000);
    const res = await fetch(`${TESTBED}/api/v1/events?tag=eth-updown-5m&event_kind=recurrent&start_before=${now + 1}&sort=start_at&order=desc&limit=1`);
    const e = (await res.json()).events[0];
    const [start, end] = [e.start_at / 1000, e.end_at / 1000];
    const mid = Number(e.order_books[0].stats.mid_price);
    const usable = end - now >= minLeft && e.order_books[0].status === 'active';
    if (usable && now - start >= SETTLED_BEHIND_S && mid >= midRange[0] && mid <= midRange[1]) return { slug: `eth-updown-5m-${start}`, start, marketId: e.order_books[0].market_id };
    await stepTo(page, ((usable && now - start < SETTLED_BEHIND_S ? start : end) + SETTLED_BEHIND_S) * 1000);
  }
}

/**
 * Signs in on the page's clock set to the exchange's, holds both, and opens the running ETH
 * occurrence's event page: its start (seconds) and market.
 */
async function openRunningEvent(page: Page): Promise<{ start: number; marketId: number }> {
  await page.clock.install({ time: await exchangeNow() });
  await createAccountAndSignIn(page, { collateral: '500', path: '/binary-options' });
  await holdClock(page);
  const { slug, start, marketId } = await runningSlug(page);
  await page.goto(`/binary-options/${slug}`);
  await expect(page.getByTestId('bo-event-page')).toBeVisible({ timeout: 30_000 });
  return { start, marketId };
}

async function shots(page: Page, name: string) {
  for (const theme of ['dark', 'light'] as const) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    await page.screenshot({ path: `test-results/binary-options-pages/${name}-${theme}-${page.viewportSize()?.width}.png` });
  }
  await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
}

test.beforeEach(async () => {
  await control('POST', '/location', { country: null });
});

// each case's held clock gives way to the machine's time right after it (the fixture)
test.use({ testbedClockAfterCase: 'machine' });

test.describe('binary options pages', () => {
  for (const width of [1440, 390]) {
    test(`rows and desk list ETH and BTC at ${width} px`, async ({ page }) => {
      await page.setViewportSize({ width, height: 900 });
      await page.goto('/binary-options');
      await expect(page.getByTestId('bo-group-ETH')).toBeVisible({ timeout: 30_000 });
      await expect(page.getByTestId('bo-group-BTC')).toBeVisible();
      await expect(page.getByTestId('bo-group-ETH').getByTestId('bo-card-300000')).toBeVisible();
      await shots(page, 'rows');
      await page.getByTestId('bo-view-desk').click();
      await expect(page).toHaveURL(/view=desk/);
      await expect(page.getByTestId('bo-desk-asset-ETH')).toBeVisible();
      await expect(page.getByTestId('bo-desk-asset-BTC')).toBeVisible();
      await page.getByTestId('bo-desk-asset-BTC').click();
      await expect(page).toHaveURL(/asset=BTC/);
      await expect(page.getByTestId('bo-desk').getByTestId('bo-group-BTC')).toBeVisible();
      await shots(page, 'desk');
    });
  }

  test('a visitor in KR gets the 404', async ({ page }) => {
    await control('POST', '/location', { country: 'KR' });
    await page.goto('/binary-options');
    await expect(page.getByRole('heading', { name: 'Page not found' })).toBeVisible({ timeout: 20_000 });
  });

  test('a book row prices the form in cents', async ({ page }) => {
    const { marketId } = await openRunningEvent(page);
    // a book row click fills the limit in cents; the makers requote every second (on a busy machine
    // between reading the rows and the click), so their quotes stand still for it
    await control('POST', '/bo/quotes', { market_id: marketId, hold: true });
    try {
      const asks = page.locator('[data-testid^="bo-book-ask-"]');
      await expect(asks.last()).toBeVisible({ timeout: 30_000 });
      const shown = async () => (await asks.evaluateAll((els) => els.map((e) => e.getAttribute('data-testid')!.replace('bo-book-ask-', ''))));
      // the rows stand still once the last requote before the hold has reached the page
      let rows = await shown();
      await expect
        .poll(async () => {
          const now = await shown();
          const same = JSON.stringify(now) === JSON.stringify(rows);
          rows = now;
          return same;
        }, { timeout: 15_000, intervals: [1_500] })
        .toBe(true);
      await asks.last().click();
      await expect(page.getByTestId('bo-limit-input')).toHaveValue(rows.at(-1)!);
    } finally {
      await control('POST', '/bo/quotes', { market_id: marketId, hold: false });
    }
    await shots(page, 'event-active');
  });

  test("the fee tiers show the trader's tier and taker fee at both widths", async ({ page }) => {
    await openRunningEvent(page);
    await page.getByTestId('bo-open-fee-tiers').click();
    await expect(page.getByTestId('bo-fee-tiers')).toBeVisible();
    await expect(page.getByTestId('bo-fee-tier-0')).toContainText('You');
    // bo_1 at 50 cents: 100 % x 0.02 x 1 x 0.5 = 1 %
    await expect(page.getByTestId('bo-fee-tier-0').getByTestId('bo-fee-taker')).toHaveText('1%');
    await shots(page, 'fee-tiers');
    const wide = page.viewportSize()!;
    await page.setViewportSize({ width: 390, height: 900 });
    await expect(page.getByTestId('bo-fee-tiers')).toBeVisible();
    await expect(page.getByTestId('bo-fee-tier-0').getByTestId('bo-fee-taker')).toHaveText('1%');
    await shots(page, 'fee-tiers');
    await page.setViewportSize(wide);
    await page.keyboard.press('Escape');
    await expect(page.getByTestId('bo-fee-tiers')).toBeHidden();
  });

  test('the navigator reaches the settled occurrence before the running one, and comes back', async ({ page }) => {
    const { start } = await openRunningEvent(page);
    const settled = start - 300;
    await page.getByTestId(`bo-nav-${settled}`).click();
    await expect(page).toHaveURL(new RegExp(`eth-updown-5m-${settled}$`));
    await expect(page.getByTestId('bo-book-state')).toBeVisible({ timeout: 30_000 });
    await expect(page.getByTestId('bo-settlement-price')).toContainText('$', { timeout: 30_000 });
    await expect(page.getByTestId('bo-nav-live')).toBeVisible();
    await shots(page, 'event-settled');
    await page.setViewportSize({ width: 390, height: 900 });
    await shots(page, 'event-settled');
    await page.getByTestId('bo-nav-live').click();
    // the running occurrence
    await expect(page).not.toHaveURL(new RegExp(`eth-updown-5m-${settled}$`));
    await expect(page.getByTestId('bo-live-price')).toBeVisible({ timeout: 30_000 });
    await shots(page, 'event-active');
  });

  test('a 1-Tap far from the mid asks first, with the mid and the estimated price, then buys', async ({ page }) => {
    // a sign-in, a reload and a confirmed 1-Tap buy: up to 21 s, on two cores or a busy machine
    test.setTimeout(60_000);
    await page.clock.install({ time: await exchangeNow() });
    await createAccountAndSignIn(page, { collateral: '500', path: '/binary-options' });
    // held, the makers quote anew only for the spread below: the dialog's live mid is the one the tap read
    await holdClock(page);
    // the quotes 10 cents and more either side of the fair price stay within 1 and 99 cents: with a fair
    // price nearer 0 or 1 the clipped side brings the mid within 5 cents of the best price
    const { marketId } = await runningSlug(page, 60, [0.15, 0.85]);
    // the makers quote 10 cents either side of the fair price: the best Up price stands far from the mid
    await control('POST', '/bo/quotes', { market_id: marketId, spread: 10 });
    try {
      // loaded afresh, the page knows the occurrence's book only with the wider quotes: a tap before they
      // reached it would buy at once. A tap before the account and the prices are in opens the event page.
      await page.goto('/binary-options');
      await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 30_000 });
      await page.getByTestId('bo-one-tap-switch').check();
      const card = page.getByTestId('bo-group-ETH').getByTestId('bo-card-300000');
      await expect(card.getByTestId('bo-one-tap-up')).toBeEnabled({ timeout: 30_000 });
      await expect(card.getByTestId('bo-one-tap-up')).toContainText('¢');
      const mark = await journalMark();
      const confirm = page.getByTestId('bo-one-tap-confirm');
      // the wider quotes reach the page within a stats update or two. The card shows mid prices; the event
      // page's form shows the best ones, whose Up and Down add up to 1 + the spread: 10 cents and more puts
      // the best Up price 5 cents from the mid (a cent more for the rounding of the two shown prices)
      await card.getByTestId('bo-event-link').click();
      const form = page.getByTestId('bo-order-form');
      const bestCents = async (side: 'up' | 'down') => Number(/(\d+)¢/.exec((await form.getByTestId(`bo-direction-${side}`).textContent()) ?? '')?.[1] ?? 0);
      await expect.poll(async () => (await bestCents('up')) + (await bestCents('down')), { timeout: 30_000 }).toBeGreaterThanOrEqual(111);
      // back on the list within the page, which keeps the quotes it has
      await page.goBack();
      await expect(card.getByTestId('bo-one-tap-up')).toBeEnabled();
      await card.getByTestId('bo-one-tap-up').click();
      await expect(confirm).toBeVisible();
      await expect(page.getByRole('dialog')).toContainText(/Buy Up · [\d.,]+ shares/);
      const cents = async (label: string) => Number(/([\d.]+)¢/.exec((await confirm.locator('div', { hasText: label }).last().textContent()) ?? '')?.[1]);
      expect((await cents('Est. Price')) - (await cents('Mid Price'))).toBeGreaterThanOrEqual(5);
      expect(await sentOrders(mark)).toHaveLength(0);
      await page.getByTestId('bo-one-tap-confirm-place').click();
      await expect.poll(async () => (await sentOrders(mark)).length, { timeout: 30_000 }).toBe(1);
      expect((await sentOrders(mark))[0].info.OrderInfo).toMatchObject({ MarketIndex: marketId, IsAsk: 0, TimeInForce: 0, OrderExpiry: 0 });
      await expect(confirm).toBeHidden();
    } finally {
      await control('POST', '/bo/quotes', { market_id: marketId, spread: 2 });
    }
  });

  test('the trade page footer: a second-by-second countdown, a 1-Tap Up order, dismiss and restore', async ({ page }) => {
    // a sign-in, two pages, the settings dialog, a signed order and screenshots at two widths: 12-17 s, 35 s beside six busy processes
    test.setTimeout(70_000);
    // the page's own clock: the countdown is read at paused instants
    await page.clock.install();
    await createAccountAndSignIn(page, { collateral: '500', path: '/binary-options' });
    // the order settings open from the list's toolbar as well as from the footer below
    await expect(page.getByTestId('bo-toolbar-settings')).toBeVisible({ timeout: 30_000 });
    await page.getByTestId('navbar-trade-link').click();
    await expect(page).toHaveURL(/\/trade\/ETH/, { timeout: 20_000 });
    const footer = page.getByTestId('bo-trade-footer');
    await expect(footer).toBeVisible({ timeout: 30_000 });
    await expect(footer.getByTestId('bo-footer-ends-in')).toHaveText(/\d\d:\d\d/);
    const endsIn = async () => {
      const [m, sec] = (/(\d\d):(\d\d)/.exec((await footer.getByTestId('bo-footer-ends-in').textContent()) ?? '') ?? []).slice(1).map(Number);
      return m * 60 + sec;
    };
    await page.clock.pauseAt(await page.evaluate(() => Math.ceil(Date.now() / 1000) * 1000 + 1000));
    await expect.poll(endsIn).toBeGreaterThan(0);
    const before = await endsIn();
    if (before > 5) {
      await page.clock.runFor(3_000);
      await expect.poll(endsIn).toBe(before - 3);
    }
    await shots(page, 'footer');
    await page.clock.resume();
    // the available balance and the labelled order settings with their $5 minimum
    await expect(footer.getByTestId('bo-footer-available')).toHaveText(/^\$[\d,]+\.\d\d$/);
    await footer.getByTestId('bo-footer-settings').click();
    const settings = page.getByTestId('bo-order-settings');
    await settings.getByLabel('Amount (USD)').fill('4');
    await expect(settings.getByTestId('bo-order-settings-minimum')).toHaveText('Minimum order size is $5');
    await expect(settings.getByTestId('bo-order-settings-confirm')).toBeDisabled();
    await expect(settings.getByLabel('Price Tolerance (¢)')).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(settings).toBeHidden();
    await footer.getByTestId('bo-footer-one-tap').check();
    const mark = await journalMark();
    await footer.getByTestId('bo-one-tap-up').click();
    const confirm = page.getByTestId('bo-one-tap-confirm-place');
    if (await confirm.isVisible({ timeout: 2_000 }).catch(() => false)) await confirm.click();
    await expect.poll(async () => (await sentOrders(mark)).length, { timeout: 30_000 }).toBe(1);
    expect((await sentOrders(mark))[0].info.OrderInfo).toMatchObject({ IsAsk: 0, TimeInForce: 0, OrderExpiry: 0 });
    await footer.getByTestId('bo-footer-dismiss').click();
    await expect(footer).toBeHidden();
    await page.getByTestId('bo-footer-restore').click();
    await expect(page.getByTestId('bo-trade-footer')).toBeVisible();
    await page.setViewportSize({ width: 390, height: 900 });
    await shots(page, 'footer');
  });
});
