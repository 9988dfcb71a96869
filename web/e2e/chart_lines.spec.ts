// Order lines on the trade page's built-in chart against the testbed: the quick-limit "+" button
// puts the crosshair price into the order form, the resting limit order shows as a pill at that
// height, dragging the pill sends a modification at the new price, and the pill's cancel button
// cancels the order.
import { expect, test } from './fixtures';
import { journalMark, sentSince } from './journal';
import { chartPrice, pillSegment } from './kline';
import { accountState, createAccountAndSignIn } from './test_wallet';

const ETH = 0;

const openEthOrders = async (accountIndex: number) => ((await accountState(accountIndex)).open_orders as any[]).filter((o) => o.market_index === ETH);

test('an order line dragged on the built-in chart modifies the order, and its cancel button cancels it', async ({ page }) => {
  // an order signed, modified by a drag and cancelled, each waited for on the exchange: up to 21 s, on two cores or a busy machine
  test.setTimeout(50_000);
  await page.setViewportSize({ width: 1440, height: 900 });
  const { accountIndex } = await createAccountAndSignIn(page, { collateral: '20000', path: '/trade/ETH' });
  await expect(page.getByTestId('ob-bid-row-0')).toBeVisible({ timeout: 30_000 });
  const { price: priceText, side, y, x: left } = await chartPrice(page);
  const form = page.getByTestId('order-form-limit-price');
  const price = Number(priceText);
  await page.getByTestId(`order-form-side-${side}`).click();
  await expect(form).toHaveValue(priceText);
  await page.getByTestId('order-form-size').fill('0.0100');
  await expect(page.getByTestId('place-order-button')).toBeEnabled({ timeout: 10_000 });
  await page.getByTestId('place-order-button').click();
  // the confirmation, when the account's preferences ask for one, may come late on a busy machine
  const confirm = page.getByTestId('confirm-order-button');
  await expect
    .poll(
      async () => {
        if (await confirm.isVisible()) await confirm.click().catch(() => undefined);
        return (await openEthOrders(accountIndex)).map((o) => Number(o.price));
      },
      { timeout: 60_000 },
    )
    .toEqual([price]);

  // the page has the order (and so its pill) once the account tables count it; a press before the
  // pill is drawn would pan the chart instead of dragging the pill
  await expect(page.getByTestId('tab-count-open_orders')).toHaveText('(1)', { timeout: 30_000 });

  // drag the pill by its label segment 30 px away from the book: one modification at a new price
  let mark = await journalMark();
  const labelX = left + 12 + 20;
  const dy = side === 'long' ? 30 : -30;
  await page.mouse.move(labelX, y);
  await page.mouse.down();
  for (let k = 1; k <= 6; k++) await page.mouse.move(labelX, y + (dy * k) / 6);
  await page.mouse.up();
  await expect.poll(async () => (await sentSince(mark)).map((t) => t.type), { timeout: 30_000 }).toEqual([17]);
  const [modify] = await sentSince(mark);
  const sentPrice = Number(modify.info.Price) / 100;
  expect(side === 'long' ? sentPrice < price : sentPrice > price).toBe(true);
  await expect.poll(async () => (await openEthOrders(accountIndex)).map((o) => Number(o.price)), { timeout: 30_000 }).toEqual([sentPrice]);

  // the pill stays at the dropped height: its cancel button cancels the order
  mark = await journalMark();
  const label = `Limit ${sentPrice.toFixed(2)}`;
  const cancelX = left + 12 + pillSegment(label) + pillSegment('0.0100') + 11;
  await page.mouse.move(cancelX, y + dy);
  await page.mouse.click(cancelX, y + dy);
  await expect.poll(async () => (await sentSince(mark)).map((t) => t.type), { timeout: 30_000 }).toEqual([15]);
  await expect.poll(async () => (await openEthOrders(accountIndex)).length, { timeout: 30_000 }).toBe(0);
});
