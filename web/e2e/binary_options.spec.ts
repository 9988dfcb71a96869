// Trading an up/down occurrence on the built page against the testbed: a market Up buy, the
// position, a resting Down limit and Cancel All, then settlement and the won result.
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { journalMark, sentSince } from './journal';
import { createAccountAndSignIn, TESTBED } from './test_wallet';

async function control(path: string, body?: unknown): Promise<any> {
  const res = await fetch(`${TESTBED}/__testbed${path}`, {
    method: body === undefined ? 'GET' : 'POST',
    ...(body !== undefined ? { headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) } : {}),
  });
  return res.json();
}

/** The exchange time (ms) of the worker's testbed. */
async function exchangeNow(): Promise<number> {
  return (await control('/info')).clock.now_ms;
}

/**
 * Holds the testbed's clock where it stands and the page's at the same instant: neither moves until
 * `step` moves both (the page's timers still run). The page's clock is installed before it loads.
 */
async function holdClock(page: Page): Promise<void> {
  const { clock } = await control('/clock', { stepped: true });
  await page.clock.setFixedTime(clock.now_ms);
}

/** Moves the held testbed clock on by `ms` (what falls due on the way happens) and the page's with it. */
async function step(page: Page, ms: number): Promise<void> {
  const { now_ms } = await control('/clock/step', { ms });
  await page.clock.setFixedTime(now_ms);
}

/**
 * The testbed's acceptance of the next transaction the page sends: it answers the post once the
 * transaction waits for its execution, 20 ms on (on the held clock, in the next step).
 */
const accepted = (page: Page) => page.waitForResponse((r) => ['/api/v1/sendTx', '/api/v1/sendTxBatch'].includes(new URL(r.url()).pathname) && r.ok(), { timeout: 30_000 });

/** Once the testbed has accepted what the page sent, one step executes it. */
async function executeAccepted(page: Page, acceptance: Promise<unknown>): Promise<void> {
  await acceptance;
  await step(page, 100);
}

/**
 * A running ETH occurrence on the held clock with a minute left whose book still trades: the hour's,
 * else the four hours', else the quarter hour's; when none has (at an hour's end several series end at
 * once) the clock is stepped past the first to end, to 20 s into its successor (its start price is out
 * by then). This case settles the occurrence it trades, and a settled one stays so on this worker's
 * testbed: the 5-minute series, whose current occurrence the pages' checks read, is left alone, and a
 * retry takes the next series.
 */
async function runningEvent(page: Page): Promise<{ slug: string; marketId: number }> {
  for (;;) {
    const now = Math.floor((await exchangeNow()) / 1000);
    const found: { slug: string; marketId: number; left: number; active: boolean }[] = [];
    for (const tag of ['eth-updown-1h', 'eth-updown-4h', 'eth-updown-15m']) {
      const res = await fetch(`${TESTBED}/api/v1/events?tag=${tag}&event_kind=recurrent&start_before=${now + 1}&sort=start_at&order=desc&limit=1`);
      const e = (await res.json()).events[0];
      found.push({ slug: `${tag}-${e.start_at / 1000}`, marketId: e.order_books[0].market_id, left: e.end_at / 1000 - now, active: e.order_books[0].status === 'active' });
    }
    // the road's steps move the held clock by seconds at most
    const pick = found.find((f) => f.active && f.left >= 60);
    if (pick) return pick;
    await step(page, (Math.min(...found.filter((f) => f.active).map((f) => f.left), 60) + 20) * 1000);
  }
}

async function shot(page: Page, name: string) {
  for (const theme of ['dark', 'light'] as const) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    await page.screenshot({ path: `test-results/binary-options/${name}-${theme}.png` });
  }
  await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
}

// each case's held clock gives way to the machine's time right after it (the fixture)
test.use({ testbedClockAfterCase: 'machine' });

test.describe('binary options', () => {
  test('market Up buy, the position, a Down limit and Cancel All, settlement and the won result', async ({ page }) => {
    // a sign-in, three signed orders and an occurrence stepped to its settlement: up to 28 s, on two cores or a busy machine
    test.setTimeout(60_000);
    // the page's clock, set to the exchange's before the page loads
    await page.clock.install({ time: await exchangeNow() });
    const { accountIndex } = await createAccountAndSignIn(page, { collateral: '1000' });
    await holdClock(page);
    const { slug, marketId } = await runningEvent(page);
    // the makers requote from the underlying every second, often by more than the market order's
    // 2-cent tolerance, and the steps that execute the orders below pass seconds: the price the page
    // read would be gone by the time the order arrives. Their quotes stand still until the orders
    // below are placed and cancelled.
    await control('/bo/quotes', { market_id: marketId, hold: true });
    try {
      await page.goto(`/binary-options/${slug}`);
      await expect(page.getByTestId('bo-event-page')).toBeVisible({ timeout: 30_000 });
      await expect(page.getByTestId('bo-direction-up')).toContainText('¢', { timeout: 30_000 });
      await shot(page, 'form-buy-market');

      // a market Up buy of 25 USD
      let mark = await journalMark();
      await page.getByTestId('bo-direction-up').click();
      await page.getByTestId('bo-preset-25').click();
      await expect(page.getByTestId('bo-place')).toBeEnabled({ timeout: 15_000 });
      await page.getByTestId('bo-place').click();
      await expect(page.getByTestId('bo-confirm')).toBeVisible();
      let acceptance = accepted(page);
      await page.getByTestId('bo-confirm-place').click();
      await executeAccepted(page, acceptance);
      await expect(page.getByTestId('bo-position-row')).toBeVisible();
      const sent = (await sentSince(mark)).filter((t) => t.type === 14);
      expect(sent).toHaveLength(1);
      expect(sent[0].info.OrderInfo).toMatchObject({ MarketIndex: marketId, IsAsk: 0, Type: 1, TimeInForce: 0, OrderExpiry: 0 });
      // the worst price: best ask + the 2-cent tolerance
      expect(sent[0].info.OrderInfo.Price).toBeGreaterThan(1);
      expect(Number(await page.getByTestId('bo-position-shares').textContent())).toBeGreaterThan(0);
      await shot(page, 'tab-positions');
      // "Closes" reads a countdown; the close confirmation shows the mid check beside the estimated closed PnL
      await expect(page.getByTestId('bo-position-closes')).toHaveText(/^(\d+:)?\d\d:\d\d$/);
      await page.getByTestId('bo-close-position').click();
      const closing = page.getByTestId('bo-close-confirm');
      await expect(closing.getByTestId('bo-close-mid')).toHaveText(/^\d+¢$/);
      await expect(closing.getByTestId('bo-close-est-price')).toHaveText(/^\d+¢$/);
      await expect(closing.getByTestId('bo-close-pnl')).toHaveText(/^-?\$\d+\.\d\d$/);
      await page.keyboard.press('Escape');
      await expect(closing).toBeHidden();

      // a limit Down buy at 40 cents rests as an ask at 60
      await page.getByTestId('bo-order-type-limit').click();
      await page.getByTestId('bo-direction-down').click();
      // 40 cents rests unless the Up bids already reach 60 (then a price that still rests)
      const stats = (await (await fetch(`${TESTBED}/api/v1/events?market_ids=${marketId}&limit=1`)).json()).events[0].order_books[0].stats;
      const bestBid = Math.round(Number(stats.best_bid_price) * 100);
      const downCents = bestBid < 60 ? 40 : Math.max(1, 100 - bestBid - 5);
      await page.getByTestId('bo-limit-input').fill(String(downCents));
      await page.getByTestId('bo-preset-10').click();
      await shot(page, 'form-buy-limit');
      mark = await journalMark();
      acceptance = accepted(page);
      await page.getByTestId('bo-place').click();
      await page.getByTestId('bo-confirm-place').click();
      await page.getByTestId('bo-tab-open_orders').click();
      await executeAccepted(page, acceptance);
      await expect(page.getByTestId('bo-open-order-row')).toBeVisible();
      await expect(page.getByTestId('bo-order-price')).toHaveText(`${downCents}¢`);
      const limit = (await sentSince(mark)).find((t) => t.type === 14)!;
      expect(limit.info.OrderInfo).toMatchObject({ IsAsk: 1, Price: 100 - downCents, Type: 0 });
      const state = await control(`/accounts/state?index=${accountIndex}`);
      expect(state.open_orders).toEqual([expect.objectContaining({ is_ask: true, price: ((100 - downCents) / 100).toFixed(2), market_index: marketId })]);
      await shot(page, 'tab-open-orders');
      acceptance = accepted(page);
      await page.getByTestId('bo-cancel-all').click();
      await page.getByTestId('bo-cancel-all-confirm').click();
      await executeAccepted(page, acceptance);
      await expect(page.getByTestId('bo-empty-no_resting_binary_option_orders')).toBeVisible();
    } finally {
      await control('/bo/quotes', { market_id: marketId, hold: false });
    }

    // the sell side of the form
    await page.getByTestId('bo-side-sell').click();
    await page.getByTestId('bo-direction-up').click();
    await shot(page, 'form-sell-limit');
    await page.getByTestId('bo-order-type-market').click();
    await shot(page, 'form-sell-market');
    await page.getByTestId('bo-side-buy').click();

    // settlement: Up wins
    await control('/bo/settle', { market_id: marketId, outcome: 'yes' });
    await page.getByTestId('bo-tab-settled').click();
    await expect(page.getByTestId('bo-settled-result')).toHaveText('Won', { timeout: 30_000 });
    const payout = Number((await page.getByTestId('bo-settled-payout').textContent())!.replace('$', ''));
    expect(payout).toBeGreaterThan(25);
    await expect(page.getByTestId('bo-settled-pnl')).toContainText('$');
    await shot(page, 'tab-settled');
    await page.getByTestId('bo-tab-trade_history').click();
    await expect(page.getByTestId('bo-trade-action').first()).toHaveText('Won', { timeout: 30_000 });
    await shot(page, 'tab-trade-history');
    await page.getByTestId('bo-tab-order_history').click();
    await shot(page, 'tab-order-history');
  });
});
