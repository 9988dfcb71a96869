import { test, expect } from './fixtures';

test('the built page opens with the product title and its build record', async ({ page }) => {
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto('/');
  await expect(page).toHaveTitle('Quarvel');
  await expect(page.getByTestId('app-root')).toBeVisible();
  await expect(page).toHaveURL(/\/trade\/\w+$/);
  const record = await page.evaluate(async () => (await fetch('/version.json', { cache: 'no-store' })).json());
  expect(record.version).toBe('v6.0.75');
  expect(record.breakingVersion).toBe('v6.0.50');
  expect(record.commitHash).toMatch(/^([0-9a-f]{40}|unknown)$/);
  expect(errors).toEqual([]);
});
