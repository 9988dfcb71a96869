// The trade page's live market panels on the built app against the testbed: the order book ladders
// and spread moving with the market, recent trades newest first, grouping, and switching markets
// from the keyboard with the stream's book channels following; a market marked inactive by control
// shows the delisted notice and the top banner in place of the order form, without its book and
// trades channels.
import type { APIRequestContext, Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { TESTBED as TESTBED_ORIGIN } from './ports';

const TESTBED = `${TESTBED_ORIGIN}/__testbed`;

async function step(request: APIRequestContext, count = 5): Promise<void> {
  const answer = await request.post(`${TESTBED}/market/step`, { data: { count } });
  expect(answer.ok()).toBe(true);
}

interface Frame {
  type?: string;
  channel?: string;
}

async function streamFrames(request: APIRequestContext, since: number): Promise<{ seq: number; json: Frame }[]> {
  const answer = await request.get(`${TESTBED}/journal?path=/stream&method=WS&since=${since}`);
  return ((await answer.json()) as { entries: { seq: number; json: Frame }[] }).entries;
}

/**
 * How long the built trade page may take to show its panels: on a machine under heavy load the
 * panels' modules arrive seconds after the page and take as long again to run (every exchange read
 * answered within half a second meanwhile), so 20 s was not always enough.
 */
const PAGE_READY = { timeout: 60_000 };

async function lastSeq(request: APIRequestContext): Promise<number> {
  const answer = await request.get(`${TESTBED}/journal`);
  const entries = ((await answer.json()) as { entries: { seq: number }[] }).entries;
  return entries.at(-1)?.seq ?? 0;
}

/** The book as the page shows it: price and size texts of every ask and bid row. */
function ladder(page: Page): Promise<string> {
  return page.getByTestId('order-book').evaluate((el) =>
    [...el.querySelectorAll('.ob-row:not(.ob-probe)')].map((row) => `${row.getAttribute('data-side')} ${row.textContent}`).join('\n'),
  );
}

test.describe('trade page market panels', () => {
  test.beforeEach(async ({ page }) => {
    await page.setViewportSize({ width: 1600, height: 1000 });
  });

  test('both ladders and the spread follow the market, and trades arrive newest first', async ({ page, request }) => {
    await page.goto('/trade/ETH');
    const book = page.getByTestId('order-book');
    await expect(book.getByTestId('ob-ask-row-0')).toBeVisible(PAGE_READY);
    await expect(book.getByTestId('ob-bid-row-0')).toBeVisible();
    await expect(book.getByTestId('ob-spread-percent')).toHaveText(/^\d+\.\d{3}%$/);
    const asks = await book.getByTestId('ob-asks').locator('.ob-row').count();
    const bids = await book.getByTestId('ob-bids').locator('.ob-row').count();
    expect(asks).toBeGreaterThan(3);
    expect(bids).toBe(asks);

    const before = await ladder(page);
    await step(request, 20);
    await expect.poll(() => ladder(page), { timeout: 10_000 }).not.toBe(before);
    // the best ask stays above the best bid
    const bestAsk = Number((await book.getByTestId('ob-ask-price-0').textContent())?.replace(/,/g, ''));
    const bestBid = Number((await book.getByTestId('ob-bid-price-0').textContent())?.replace(/,/g, ''));
    expect(bestAsk).toBeGreaterThan(bestBid);

    await page.getByTestId('tab-trades').click();
    await expect(page.getByTestId('trade-row-0')).toBeVisible({ timeout: 10_000 });
    await step(request, 20);
    await expect.poll(() => page.locator('[data-testid^="trade-row-"]').count()).toBeGreaterThan(3);
    const times = await page.locator('[data-testid^="trade-row-"]').evaluateAll((rows) =>
      rows.sort((a, b) => Number(a.getAttribute('data-index')) - Number(b.getAttribute('data-index'))).map((r) => Number(r.getAttribute('data-time'))),
    );
    expect(times).toEqual([...times].sort((a, b) => b - a));
  });

  test('grouping by 10 ticks re-buckets the ladder', async ({ page }) => {
    await page.goto('/trade/ETH');
    const book = page.getByTestId('order-book');
    await expect(book.getByTestId('ob-ask-row-0')).toBeVisible(PAGE_READY);
    await expect(book.getByTestId('ob-ask-price-0')).toHaveText(/\.\d{2}$/);
    await page.getByTestId('ob-group').click();
    await page.getByTestId('ob-group-option-10').click();
    // prices lose a decimal and every bucket edge is a whole tenth
    await expect(book.getByTestId('ob-ask-price-0')).toHaveText(/^[\d,]+\.\d$/);
    const prices = await book.locator('.ob-price').evaluateAll((cells) => cells.filter((c) => !c.closest('.ob-probe')).map((c) => c.textContent ?? ''));
    expect(prices.every((p) => /^[\d,]+\.\d$/.test(p))).toBe(true);
    expect(new Set(prices).size).toBe(prices.length);
  });

  test('a bid price clicked with a Limit order fills the limit field with that price', async ({ page }) => {
    await page.goto('/trade/ETH');
    const book = page.getByTestId('order-book');
    await expect(book.getByTestId('ob-bid-row-2')).toBeVisible(PAGE_READY);
    await page.getByTestId('order-type-tab-limit').click();
    await expect(page.getByTestId('order-form')).toBeVisible();
    // the book moves every tick: read the price and click it in one task
    const text = await book.getByTestId('ob-bid-price-2').evaluate((el) => {
      const shown = (el.textContent ?? '').replace(/,/g, '');
      (el as HTMLButtonElement).click();
      return shown;
    });
    await expect(page.getByTestId('order-form-limit-price')).toHaveValue(text);
    expect(text).toMatch(/^\d+\.\d{2}$/);
  });

  test('Ctrl+K and "btc" list BTC first; choosing it by keyboard moves the book channel from market 0 to 1', async ({ page, request }) => {
    await page.goto('/trade/ETH');
    await expect(page.getByTestId('order-book').getByTestId('ob-ask-row-0')).toBeVisible(PAGE_READY);
    const since = await lastSeq(request);
    await page.keyboard.press('Control+k');
    const selector = page.getByTestId('market-selector');
    await expect(selector).toBeVisible();
    // the search field takes the focus once mounted: keys typed before that go to the page
    await expect(selector.getByPlaceholder('Search markets')).toBeFocused();
    await page.keyboard.type('btc');
    await expect(selector.locator('[data-testid^="market-row-"]').first()).toHaveAttribute('data-testid', 'market-row-BTC');
    await page.keyboard.press('Enter');
    await expect(page).toHaveURL(/\/trade\/BTC$/);
    await expect(selector).toHaveCount(0);
    await expect(page.getByTestId('market-symbol')).toHaveText('BTC');
    await expect(page.getByTestId('order-book')).toHaveAttribute('data-market', '1');
    await expect(page.getByTestId('ob-ask-row-0')).toBeVisible({ timeout: 10_000 });
    await expect
      .poll(async () => (await streamFrames(request, since)).map((e) => `${e.json.type} ${e.json.channel}`))
      .toEqual(expect.arrayContaining(['unsubscribe order_book@tier2/0', 'subscribe order_book@tier2/1', 'unsubscribe trade_fe/0', 'subscribe trade_fe/1']));
    const frames = (await streamFrames(request, since)).map((e) => `${e.json.type} ${e.json.channel}`);
    expect(frames.indexOf('unsubscribe order_book@tier2/0')).toBeLessThan(frames.indexOf('subscribe order_book@tier2/1'));
  });

  test('a market marked inactive shows the delisted notice and banner in place of the order form, and trades again once active', async ({ page, request }) => {
    const config = async (status: 'active' | 'inactive') => expect((await request.post(`${TESTBED}/markets/config`, { data: { market_id: 2, status } })).ok()).toBe(true);
    // the top banner shows only the first danger item: no geo block before this one
    expect((await request.post(`${TESTBED}/geo`, { data: { blocked: false } })).ok()).toBe(true);
    expect((await request.post(`${TESTBED}/location`, { data: { country: null } })).ok()).toBe(true);
    const channels = async (since: number) => (await streamFrames(request, since)).map((e) => `${e.json.type} ${e.json.channel}`);
    await config('inactive');
    try {
      const since = await lastSeq(request);
      await page.goto('/trade/SOL');
      await expect(page.getByTestId('inactive-market').first()).toHaveAttribute('data-state', 'delisted', PAGE_READY);
      await expect(page.getByTestId('inactive-market').first()).toContainText('SOL has been delisted and no longer trades.');
      await expect(page.getByTestId('billboard-item-delisted-market')).toBeVisible();
      await expect(page.getByTestId('order-form')).toHaveCount(0);
      // the stream is open (the page took its statistics) but the delisted book and trades are not asked for
      await expect.poll(() => channels(since), { timeout: 20_000 }).toContain('subscribe market_stats/all');
      expect(await channels(since)).not.toEqual(expect.arrayContaining([expect.stringMatching(/^subscribe (order_book@tier2|trade_fe)\/2$/)]));
    } finally {
      await config('active');
    }
    const since = await lastSeq(request);
    await page.reload();
    await expect(page.getByTestId('order-form')).toBeVisible(PAGE_READY);
    await expect(page.getByTestId('inactive-market')).toHaveCount(0);
    await expect(page.getByTestId('billboard-item-delisted-market')).toHaveCount(0);
    await expect.poll(() => channels(since), { timeout: 20_000 }).toEqual(expect.arrayContaining(['subscribe order_book@tier2/2', 'subscribe trade_fe/2']));
  });
});
