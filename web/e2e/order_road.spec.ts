// One order's road on the built page against the testbed: a signed-in account places a limit bid
// from the book, confirms it, the toast follows the live order, the book marks it; the open-orders
// row modifies and cancels it. A create the exchange never publishes ends in the warning.
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { journalMark, sentSince } from './journal';
import { createAccountAndSignIn, TESTBED } from './test_wallet';

async function control(path: string, body?: unknown, method = body === undefined ? 'GET' : 'POST'): Promise<any> {
  const res = await fetch(`${TESTBED}/__testbed${path}`, {
    method,
    ...(body !== undefined ? { headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) } : {}),
  });
  return res.json();
}

async function openOrders(accountIndex: number): Promise<any[]> {
  const state = await control(`/accounts/state?index=${accountIndex}`);
  return state.open_orders;
}

/** The index of the shown bid row nearest to 1 % below the mid price. */
async function bidNearOnePercentBelowMid(page: Page): Promise<{ index: number; price: number }> {
  const bestAsk = Number(await page.getByTestId('ob-ask-row-0').getAttribute('data-price'));
  const bids = page.locator('[data-testid^="ob-bid-row-"]');
  const count = await bids.count();
  const bestBid = Number(await bids.nth(0).getAttribute('data-price'));
  const target = ((bestAsk + bestBid) / 2) * 0.99;
  let best = { index: 0, price: bestBid };
  for (let i = 0; i < count; i++) {
    const price = Number(await page.getByTestId(`ob-bid-row-${i}`).getAttribute('data-price'));
    if (Math.abs(price - target) < Math.abs(best.price - target)) best = { index: i, price };
  }
  return best;
}

async function placeLimitBidFromBook(page: Page): Promise<void> {
  await page.goto('/trade/ETH');
  // the live trades, then the live book
  await page.getByTestId('tab-trades').click();
  await expect(page.getByTestId('trade-row-0')).toBeVisible({ timeout: 30_000 });
  await page.getByTestId('tab-order_book').click();
  await expect(page.getByTestId('ob-bid-row-0')).toBeVisible({ timeout: 30_000 });
  // ten-dollar buckets: the shown bids reach past 1 % below the mid, and the order's level stays
  // among them while the testbed's price walks
  await page.getByTestId('ob-group').click();
  await page.getByTestId('ob-group-option-1000').click();
  await expect(page.getByTestId('ob-bid-price-0')).toHaveText(/^[\d,]+0$/);
  await page.getByTestId('order-type-tab-limit').click();
  const bid = await bidNearOnePercentBelowMid(page);
  await page.getByTestId(`ob-bid-price-${bid.index}`).click();
  await page.getByTestId('percentage-slider-input').fill('25');
  await expect(page.getByTestId('place-order-button')).toBeEnabled({ timeout: 10_000 });
  await page.getByTestId('place-order-button').click();
}

test.describe('the road of one order', () => {
  test('place from the book, confirm, follow the live order, modify and cancel from the open-orders row', async ({ page }) => {
    // a sign-in, then one order placed, modified and cancelled, each signed and followed: up to 28 s, on two cores or a busy machine
    test.setTimeout(60_000);
    // the road as a new user walks it: the wallet connected and the key registered through the page
    const { accountIndex } = await createAccountAndSignIn(page, { through: 'page' });
    let mark = await journalMark();
    await placeLimitBidFromBook(page);

    const modal = page.getByTestId('confirm-order-modal');
    await expect(modal).toBeVisible();
    await expect(modal.getByTestId('order-summary')).toBeVisible();
    await expect(modal.getByTestId('confirm-order-side')).toHaveText('Long');
    await modal.getByTestId('confirm-order-button').click();

    // one create, accepted: the testbed verified its signature and holds the order
    await expect.poll(async () => (await sentSince(mark)).map((t) => t.type), { timeout: 20_000 }).toEqual([14]);
    const [create] = await sentSince(mark);
    const order = await expect
      .poll(async () => (await openOrders(accountIndex)).find((o) => String(o.client_order_index) === create.info.OrderInfo.ClientOrderIndex), { timeout: 10_000 })
      .toBeTruthy()
      .then(async () => (await openOrders(accountIndex)).find((o) => String(o.client_order_index) === create.info.OrderInfo.ClientOrderIndex));
    expect(order.is_ask).toBe(false);

    // the toast follows that order and shows it open; the book marks the account's order
    const toast = page.getByTestId('order-toast');
    await expect(toast).toHaveAttribute('data-order-id', order.order_id, { timeout: 20_000 });
    await expect(toast).toHaveAttribute('data-status', 'open');
    await expect(toast.getByTestId('order-toast-status')).toHaveText('Open');
    const dot = page.locator('[data-testid^="ob-bid-own-"]');
    await expect(dot).toHaveCount(1, { timeout: 10_000 });
    const dottedPrice = Number(await dot.locator('xpath=ancestor::*[@data-price][1]').getAttribute('data-price'));

    // modify from the open-orders row: a new price, one modify (type 17), the dot moves
    await page.getByTestId('tab-open_orders').click();
    mark = await journalMark();
    await page.getByTestId('modify-order-button').first().click();
    const form = page.getByTestId('modify-limit-form');
    await expect(form).toBeVisible();
    // the best bid, or the next one when the order already sits there: a shown row the dot moves to
    const best = await page.getByTestId('ob-bid-row-0').getAttribute('data-price');
    const newPrice = Number(best) !== dottedPrice ? Number(best).toFixed(2) : Number(await page.getByTestId('ob-bid-row-1').getAttribute('data-price')).toFixed(2);
    await form.getByTestId('modify-price').fill(newPrice);
    await form.getByTestId('modify-order-submit').click();
    await expect.poll(async () => (await sentSince(mark)).map((t) => t.type), { timeout: 20_000 }).toEqual([17]);
    await expect.poll(async () => (await openOrders(accountIndex))[0]?.price, { timeout: 10_000 }).toBe(newPrice);
    await expect
      .poll(async () => Number(await dot.locator('xpath=ancestor::*[@data-price][1]').getAttribute('data-price')), { timeout: 10_000 })
      .not.toBe(dottedPrice);

    // cancel from the row: one cancel (type 15), "Order Cancelled", the order and its dot gone
    mark = await journalMark();
    await page.getByTestId('cancel-order-button').first().click();
    await expect.poll(async () => (await sentSince(mark)).map((t) => t.type), { timeout: 20_000 }).toEqual([15]);
    await expect(page.getByText('Order Cancelled')).toBeVisible({ timeout: 20_000 });
    await expect.poll(async () => (await openOrders(accountIndex)).length, { timeout: 10_000 }).toBe(0);
    await expect(dot).toHaveCount(0, { timeout: 10_000 });
  });

  test('a create the exchange never publishes and cannot find ends in the warning, never an error', async ({ page }) => {
    // a sign-in and an order followed through two lookups to the warning: up to 27 s, on two cores or a busy machine
    test.setTimeout(60_000);
    // the page's clock runs as the machine's until the case moves it on past the tracker's waits
    await page.clock.install();
    const { accountIndex } = await createAccountAndSignIn(page);
    await control('/tx-outcomes', { kind: 'never_publish', query: 'not_found', tx_type: 14, account_index: accountIndex });
    try {
      await placeLimitBidFromBook(page);
      const mark = await journalMark();
      await page.getByTestId('confirm-order-button').click();
      // the create reached the exchange: the tracker's wait on the stream (15 s) started before it was sent
      await expect.poll(async () => (await sentSince(mark)).map((t) => t.type), { timeout: 20_000 }).toEqual([14]);
      // then three queries by hash, 2 s apart: each pause is moved past once the query before it has
      // had its answer (a step made before the pause began leaves it to the running clock)
      const queried = (n: number) => expect.poll(async () => (await control(`/journal?path=%2Fapi%2Fv1%2Ftx&since=${mark}`)).entries.length).toBe(n);
      await page.clock.fastForward(15_000);
      await queried(1);
      await page.clock.fastForward(2_000);
      await queried(2);
      await page.clock.fastForward(2_000);
      await queried(3);
      const warning = page.getByText('Your transaction may still go through. Refresh and check your balances, orders and history before trying again.');
      await expect(warning).toBeVisible();
      await expect(page.locator('[data-sonner-toast][data-type="error"]')).toHaveCount(0);
      await expect(page.locator('[data-sonner-toast][data-type="warning"]')).toHaveCount(1);
    } finally {
      await control('/tx-outcomes', undefined, 'DELETE');
    }
  });
});
