// The order form on the trade page of the built app against the testbed: a typed size reaching the
// summary at the book's price, a book price click turning a market order into a limit order at that
// price, a conditional trigger filling its limit moved by the TP/SL slippage, and the time-in-force
// lifetime clamped to 28 days. A signed-in account places a five-level scale order (one batch of
// five limit creates and the Start/End toast) and a 30-minute TWAP (one TWAP order living its
// runtime and 10 s; the testbed sends its first slice at once) that it follows and cancels in the
// TWAP table. A market buy sized at 10 % on the slider signs and fills the size its confirmation showed.
import { expect, test } from './fixtures';
import { journalMark, sent, txInfo } from './journal';
import { control, createAccountAndSignIn } from './test_wallet';

const priceText = (n: number) => n.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

test.describe('order form', () => {
  test.beforeEach(async ({ page }) => {
    await page.setViewportSize({ width: 1600, height: 1000 });
    await page.goto('/trade/ETH');
    await expect(page.getByTestId('order-form')).toBeVisible({ timeout: 20_000 });
    await expect(page.getByTestId('order-book').getByTestId('ob-ask-price-0')).toBeVisible({ timeout: 20_000 });
  });

  test('a typed size reaches the summary; a book price click makes a limit order at that price', async ({ page }) => {
    const form = page.getByTestId('order-form');
    await form.getByTestId('order-form-size').fill('0.5');
    await expect(form.getByTestId('summary-orderSize')).toContainText('0.5');
    await expect(form.getByTestId('summary-estPrice')).toContainText(/\d/);

    // read and click in one task: the book moves with the testbed's market
    const ask = await page
      .getByTestId('order-book')
      .getByTestId('ob-ask-price-0')
      .evaluate((el: HTMLElement) => {
        const text = el.textContent;
        el.click();
        return text;
      });
    await expect(form.getByTestId('order-form-limit-price')).toHaveValue((ask ?? '').replace(/,/g, ''));
    await expect(form.getByTestId('summary-limitPrice')).toBeVisible();
    // the size stays across the type change
    await expect(form.getByTestId('order-form-size')).toHaveValue('0.5');
  });

  test('the order-types guide shows every type tab inside its dialog, Scale and Atomic too', async ({ page }) => {
    await page.getByTestId('order-type-menu').click();
    await page.getByTestId('order-type-info-conditional').click();
    const guide = page.getByTestId('order-types-guide');
    await expect(guide.getByTestId('guide-tab-atomic')).toBeVisible();
    const box = (await guide.boundingBox())!;
    for (const type of ['market', 'limit', 'conditional', 'chase-limit', 'iceberg', 'twap', 'scale', 'atomic']) {
      const tab = (await guide.getByTestId(`guide-tab-${type}`).boundingBox())!;
      expect(tab.x, type).toBeGreaterThanOrEqual(box.x);
      expect(tab.x + tab.width, type).toBeLessThanOrEqual(box.x + box.width);
    }
    await guide.getByTestId('guide-tab-scale').click();
    await expect(guide.getByTestId('guide-picture-scale-buy')).toBeVisible();
  });

  test('a conditional trigger fills its limit 3 % against the order; the lifetime is capped at 28 days', async ({ page }) => {
    const form = page.getByTestId('order-form');
    await form.getByTestId('order-type-menu').click();
    await form.getByTestId('order-type-option-conditional').click();
    await form.getByTestId('order-form-trigger-price').fill('100');
    await expect(form.getByTestId('order-form-limit-price')).toHaveValue(/^103(\.0+)?$/);
    await form.getByTestId('order-form-side-short').click();
    await form.getByTestId('order-form-trigger-price').fill('');
    await expect(form.getByTestId('order-form-limit-price')).toHaveValue('');
    await form.getByTestId('order-form-trigger-price').fill('100');
    await expect(form.getByTestId('order-form-limit-price')).toHaveValue(/^97(\.0+)?$/);

    await form.getByTestId('order-type-tab-limit').click();
    await expect(form.getByTestId('order-form-limit-price')).toHaveValue('');
    await form.getByTestId('order-form-advanced').click();
    await form.getByTestId('order-form-tif-unit').selectOption('h');
    await form.getByTestId('order-form-tif-value').fill('1000');
    await expect(form.getByTestId('order-form-tif-value')).toHaveValue('672');
  });
});

test.describe('scale and TWAP orders', () => {
  test('five scale levels go out as one batch with a Start/End toast; a 30-minute TWAP starts, slices, shows its progress and cancels', async ({ page }) => {
    // the TWAP's expiry is the page's clock + 30 min 10 s: the testbed keeps the same time
    await control('/clock', { offset_ms: 0, rate: 1 });
    const { accountIndex } = await createAccountAndSignIn(page, { path: '/trade/ETH' });
    const form = page.getByTestId('order-form');
    await expect(form).toBeVisible({ timeout: 30_000 });
    await expect(page.getByTestId('ob-bid-row-0')).toBeVisible({ timeout: 30_000 });

    // a buy ladder 4 % to 6 % under the best bid: every level rests
    const bid = Number(await page.getByTestId('ob-bid-row-0').getAttribute('data-price'));
    const [start, end] = [Math.floor(bid * 96) / 100, Math.floor(bid * 94) / 100];
    await form.getByTestId('order-type-menu').click();
    await form.getByTestId('order-type-option-scale').click();
    await form.getByTestId('order-form-scale-start').fill(start.toFixed(2));
    await form.getByTestId('order-form-scale-end').fill(end.toFixed(2));
    await form.getByTestId('order-form-scale-count').fill('5');
    await form.getByTestId('order-form-size').fill('0.05');
    await expect(form.getByTestId('place-order-button')).toBeEnabled({ timeout: 30_000 });
    let mark = await journalMark();
    await form.getByTestId('place-order-button').click();
    await page.getByTestId('confirm-order-button').click();

    const toast = page.getByTestId('scale-order-toast');
    await expect(toast).toHaveAttribute('data-status', 'open', { timeout: 30_000 });
    await expect(toast).toContainText(`@ ${priceText(start)}`);
    await expect(toast).toContainText(`@ ${priceText(end)}`);
    const batches = await sent('/api/v1/sendTxBatch', mark);
    expect(batches).toHaveLength(1);
    expect(JSON.parse(batches[0].tx_types)).toEqual([14, 14, 14, 14, 14]);
    const levels = (JSON.parse(batches[0].tx_infos) as string[]).map((t) => txInfo(t).OrderInfo);
    // limit buys of 0.01 ETH each, the level nearest the market first
    expect(levels.map((l) => [l.MarketIndex, l.IsAsk, l.Type, l.BaseAmount])).toEqual(Array(5).fill([0, 0, 0, 100]));
    expect(levels.map((l) => l.Price)).toEqual([...levels.map((l) => l.Price)].sort((a, b) => b - a));
    expect([levels[0].Price, levels[4].Price]).toEqual([Math.round(start * 100), Math.round(end * 100)]);

    // TWAP: the running time starts at 30 minutes
    await form.getByTestId('order-type-menu').click();
    await form.getByTestId('order-type-option-twap').click();
    await expect(form.getByTestId('order-form-runtime-minutes')).toHaveValue('30');
    await expect(form.getByTestId('order-form-runtime-hours')).toHaveValue('');
    // 610 units: one sub-order of 10 units every 30 s, 61 in all
    await form.getByTestId('order-form-size').fill('0.061');
    await expect(form.getByTestId('place-order-button')).toBeEnabled({ timeout: 30_000 });
    mark = await journalMark();
    const before = Date.now();
    await form.getByTestId('place-order-button').click();
    await page.getByTestId('confirm-order-button').click();
    await expect.poll(async () => (await sent('/api/v1/sendTx', mark)).length, { timeout: 30_000 }).toBe(1);
    const after = Date.now();
    const [tx] = await sent('/api/v1/sendTx', mark);
    expect(Number(tx.tx_type)).toBe(14);
    const twap = txInfo(tx.tx_info).OrderInfo;
    expect([twap.MarketIndex, twap.IsAsk, twap.Type, twap.BaseAmount]).toEqual([0, 0, 6, 610]);
    expect(twap.OrderExpiry).toBeGreaterThanOrEqual(before + 1_810_000);
    expect(twap.OrderExpiry).toBeLessThanOrEqual(after + 1_810_000);

    // the first slice fills at once: a long, and the row counts it
    await expect
      .poll(async () => Number(((await control(`/accounts/state?index=${accountIndex}`)).positions as { market_id: number; position: string }[]).find((p) => p.market_id === 0)?.position), { timeout: 30_000 })
      .toBeGreaterThan(0);
    await page.getByTestId('tab-twap').click();
    await expect(page.getByTestId('tab-count-twap')).toContainText('1');
    const row = page.getByTestId('twap-orders-table').locator('tbody tr[data-index]');
    await expect(row).toHaveCount(1, { timeout: 30_000 });
    await expect(row.locator('[data-testid$="_orderCount"]')).toHaveText(/^[12] \/ 61$/, { timeout: 30_000 });
    await expect(row.locator('[data-testid$="_filled"]')).not.toHaveText(/^0(\.0+)?$/);

    // cancelled from its row: one cancel, the row goes
    mark = await journalMark();
    await row.getByTestId('cancel-order-button').click();
    await expect.poll(async () => (await sent('/api/v1/sendTx', mark)).map((t) => Number(t.tx_type)), { timeout: 30_000 }).toEqual([15]);
    await expect(row).toHaveCount(0, { timeout: 30_000 });
  });
});

test.describe('a size from the slider', () => {
  test('the size the confirmation shows is the size signed and filled, though the slider follows the moving available figure', async ({ page }) => {
    const { accountIndex } = await createAccountAndSignIn(page, { path: '/trade/ETH' });
    const form = page.getByTestId('order-form');
    await expect(page.getByTestId('ob-ask-price-0')).toBeVisible({ timeout: 20_000 });
    await form.getByTestId('percentage-slider-input').fill('10');
    await expect(form.getByTestId('summary-orderSize')).toContainText(/[1-9]/, { timeout: 20_000 });
    await expect(form.getByTestId('place-order-button')).toBeEnabled({ timeout: 20_000 });
    const mark = await journalMark();
    await form.getByTestId('place-order-button').click();
    const dialog = page.getByTestId('confirm-order-modal');
    const confirmed = Number(((await dialog.getByTestId('summary-orderSize').textContent()) ?? '').replace(/[^\d.]/g, ''));
    expect(confirmed).toBeGreaterThan(0);
    await page.getByTestId('confirm-order-button').click();
    await expect.poll(async () => (await sent('/api/v1/sendTx', mark)).length, { timeout: 20_000 }).toBe(1);
    const [tx] = await sent('/api/v1/sendTx', mark);
    const order = txInfo(tx.tx_info).OrderInfo;
    // ETH sizes have 4 decimals on the wire
    expect(order.BaseAmount / 10_000).toBe(confirmed);
    await expect
      .poll(async () => Number(((await control(`/accounts/state?index=${accountIndex}`)).positions as { market_id: number; position: string }[]).find((p) => p.market_id === 0)?.position), { timeout: 20_000 })
      .toBe(confirmed);
  });
});
