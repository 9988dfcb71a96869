// Order lines on the trade page's built-in chart against the testbed: the quick-limit "+" button
// puts the crosshair price into the order form, the resting limit order shows as a pill at that
// height, dragging the pill sends a modification at the new price, and the pill's cancel button
// cancels the order.
import { expect, test } from './fixtures';
import { journalMark, sentSince } from './journal';
import { accountState, createAccountAndSignIn } from './test_wallet';

const ETH = 0;

const openEthOrders = async (accountIndex: number) => ((await accountState(accountIndex)).open_orders as any[]).filter((o) => o.market_index === ETH);

// pill geometry of the built-in chart: 5 px per character, 6 px padding each side, the lone order
// pill starting at x 12, its cancel button (10 px icon and padding) after the label and size segments
const segment = (text: string) => Math.max(10, text.length * 5) + 12;

test('an order line dragged on the built-in chart modifies the order, and its cancel button cancels it', async ({ page }) => {
  test.setTimeout(240_000);
  await page.setViewportSize({ width: 1440, height: 900 });
  const { accountIndex } = await createAccountAndSignIn(page, { collateral: '20000', path: '/trade/ETH' });
  const chart = page.getByTestId('kline-chart');
  await expect(chart).toHaveAttribute('data-loading', 'false', { timeout: 60_000 });
  await expect(page.getByTestId('ob-bid-row-0')).toBeVisible({ timeout: 30_000 });
  const box = (await chart.boundingBox())!;
  // the price axis held still: candles arriving while the case runs would otherwise rescale it and
  // move the pill away from where the pointer placed it
  const auto = page.getByTestId('kline-axis-auto');
  await auto.click();
  await expect(auto).toHaveAttribute('aria-pressed', 'false');

  // a price well clear of the book: near the bottom of the candle pane (above the 100 px volume
  // pane and the time axis) for a resting buy, else near its top for a resting sell
  const x = box.x + box.width / 2;
  const plus = page.getByTestId('kline-quick-limit-button');
  const form = page.getByTestId('order-form-limit-price');
  const priceAt = async (at: number) => {
    await page.mouse.move(x, at);
    await expect(plus).toBeVisible();
    await plus.click();
    await expect(form).toHaveValue(/^\d+\.\d\d$/);
    return form.inputValue();
  };
  const book = async (side: 'bid' | 'ask') => Number(await page.getByTestId(`ob-${side}-row-0`).getAttribute('data-price'));
  const pane = box.height - 132;
  let y = box.y + pane * 0.85;
  let priceText = await priceAt(y);
  let side: 'long' | 'short' = 'long';
  if (!(Number(priceText) < (await book('bid')) * 0.9995)) {
    y = box.y + pane * 0.15;
    priceText = await priceAt(y);
    side = 'short';
    expect(Number(priceText)).toBeGreaterThan((await book('ask')) * 1.0005);
  }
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
  const labelX = box.x + 12 + 20;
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
  const cancelX = box.x + 12 + segment(label) + segment('0.0100') + 11;
  await page.mouse.move(cancelX, y + dy);
  await page.mouse.click(cancelX, y + dy);
  await expect.poll(async () => (await sentSince(mark)).map((t) => t.type), { timeout: 30_000 }).toEqual([15]);
  await expect.poll(async () => (await openEthOrders(accountIndex)).length, { timeout: 30_000 }).toBe(0);
});
