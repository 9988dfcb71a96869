// The virtualised table on the built style guide: a 10,000-row table keeps only the rows in view
// (plus the overscan) in the document while it scrolls, and an empty loading table shows its
// skeleton rows.
import { expect, test } from './fixtures';

test.describe('virtualised table', () => {
  test.beforeEach(async ({ page }) => {
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.goto('/design-system');
    await expect(page.getByTestId('ds-table-10k')).toBeVisible({ timeout: 20_000 }); // the style guide opens behind the start gate
  });

  test('a 10,000-row table keeps at most ceil(height / 32) + 11 rows while scrolling', async ({ page }) => {
    const table = page.getByTestId('ds-table-10k');
    await table.scrollIntoViewIfNeeded();
    const height = await table.evaluate((el) => el.clientHeight);
    const budget = Math.ceil(height / 32) + 11;
    const rowCount = () => table.locator('tbody tr[data-index]').count();

    expect(await rowCount()).toBeGreaterThan(0);
    expect(await rowCount()).toBeLessThanOrEqual(budget);
    const seen: number[] = [];
    for (const top of [800, 4_000, 40_000, 160_000, 319_000]) {
      await table.evaluate((el, y) => el.scrollTo({ top: y }), top);
      // drawn for the new place: a row of the document lies in the table's view
      await expect
        .poll(() =>
          table.evaluate((el) => {
            const view = el.getBoundingClientRect();
            return [...el.querySelectorAll('tbody tr[data-index]')].some((tr) => {
              const row = tr.getBoundingClientRect();
              return row.bottom > view.top && row.top < view.bottom;
            });
          }),
        )
        .toBe(true);
      const count = await rowCount();
      seen.push(count);
      expect(count).toBeLessThanOrEqual(budget);
      expect(count).toBeGreaterThan(0);
    }
    // at the bottom the last row is drawn, under its own test id
    await table.evaluate((el) => el.scrollTo({ top: el.scrollHeight }));
    await expect(page.getByTestId('row-9999')).toBeVisible();
    const cellId = await page.getByTestId('row-9999').locator('td').first().getAttribute('data-testid');
    expect(cellId).toBe('row-9999-cell-9999_market');
    expect(await rowCount()).toBeLessThanOrEqual(budget);
    console.log(`rows in the document while scrolling: ${seen.join(', ')} (budget ${budget})`);
  });

  test('an empty loading table shows 10 skeleton rows under its header', async ({ page }) => {
    const table = page.getByTestId('ds-table-loading');
    await table.scrollIntoViewIfNeeded();
    await expect(table.getByTestId('table-loading-row')).toHaveCount(10);
    await expect(table.locator('tbody tr[data-index]')).toHaveCount(0);
    await expect(table.getByRole('columnheader')).toHaveCount(4);
  });

  test('sorting by a header reorders the rows; a search term unsorts until a sort is picked again', async ({ page }) => {
    const table = page.getByTestId('ds-table-10k');
    await table.getByRole('button', { name: 'Price' }).click();
    const first = () => table.locator('tbody tr[data-index="0"] td').nth(2).textContent();
    const priceHeader = table.getByRole('columnheader', { name: 'Price' });
    // numbers sort descending first
    await expect(priceHeader).toHaveAttribute('aria-sort', 'descending');
    const highest = Number(await first());
    await table.getByRole('button', { name: 'Price' }).click();
    await expect(priceHeader).toHaveAttribute('aria-sort', 'ascending');
    const lowest = Number(await first());
    expect(highest).toBeGreaterThan(lowest);

    await page.getByLabel('Search markets').fill('eth');
    await expect(table.getByRole('columnheader', { name: 'Price' })).not.toHaveAttribute('aria-sort', /.+/);
    await table.getByRole('button', { name: 'Size' }).click();
    await expect(table.getByRole('columnheader', { name: 'Size' })).toHaveAttribute('aria-sort', /ascending|descending/);
    await page.getByLabel('Search markets').fill('');
    await expect(priceHeader).toHaveAttribute('aria-sort', 'ascending');
    expect(Number(await first())).toBe(lowest);
  });
});
