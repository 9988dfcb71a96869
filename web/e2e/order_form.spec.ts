// The order form on the trade page of the built app against the testbed: a typed size reaching the
// summary at the book's price, a book price click turning a market order into a limit order at that
// price, a conditional trigger filling its limit moved by the TP/SL slippage, and the time-in-force
// lifetime clamped to 28 days.
import { expect, test } from './fixtures';

test.describe('order form', () => {
  test.beforeEach(async ({ page }) => {
    test.setTimeout(90_000);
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
