// The PnL leaderboard against the testbed: seeded traders by window, sorting, a name search into
// the trader's profile, and a username set on the profile shown in the name cells.
import { expect, test } from './fixtures';
import { TESTBED } from './test_wallet';

async function control(path: string, body: unknown): Promise<{ status: number; body: any }> {
  const r = await fetch(`${TESTBED}/__testbed${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
  return { status: r.status, body: await r.json() };
}

const addr = (n: number) => '0x' + n.toString(16).padStart(4, '0').repeat(10);

test.describe('PnL leaderboard', () => {
  test('window, sort, name search into the profile; an edited username shows in the cells', async ({ page }) => {
    const A = addr(0xa1);
    const B = addr(0xb2);
    const C = addr(0xc3);
    await control('/social/leaderboard', {
      entries: [
        { l1_address: A, pnl: 900_000, roi: 250.7, volume: 1_000, account_value: 2_000_000 },
        { l1_address: B, pnl: 800_000, roi: -12.345, volume: 90_000_000, account_value: 5_000_000 },
        { l1_address: C, pnl: 950_000, roi: 12.345, volume: 10, account_value: 100, time_window: '24h' },
      ],
    });
    await control('/accounts', { l1_address: B });
    await control('/social/profiles', { l1_address: B, username: 'whale_b', display_name_source: 'username' });
    await page.goto('/leaderboard');
    const rows = page.getByTestId('pnl-leaderboard-row');
    await expect(rows.first()).toContainText('0x00a1', { timeout: 30_000 });
    await expect(rows.first()).toContainText('+250%');
    await expect(rows.nth(1)).toContainText('whale_b');
    await expect(rows.nth(1)).toContainText('-12.35%');

    await page.getByTestId('leaderboard-window-24h').click();
    await expect(rows.first()).toContainText('0x00c3');
    await page.getByTestId('leaderboard-window-7d').click();
    await page.getByTestId('pnl-sort-volume').click();
    await expect(rows.first()).toContainText('whale_b');

    // a username set on the profile shows in the cells
    await control('/social/profiles', { l1_address: A, username: 'alpha_a', display_name_source: 'username' });
    await page.reload();
    await expect(rows.filter({ hasText: 'alpha_a' })).toHaveCount(1, { timeout: 30_000 });

    await page.getByTestId('leaderboard-search').fill('nobody_here');
    await page.getByTestId('leaderboard-search').press('Enter');
    await expect(page.getByTestId('leaderboard-no-results')).toBeVisible();
    await page.getByTestId('leaderboard-search').fill('whale_b');
    await page.getByTestId('leaderboard-search').press('Enter');
    await expect(rows).toHaveCount(1);
    await page.screenshot({ path: test.info().outputPath('leaderboard.png'), fullPage: true });
    await rows.first().click();
    await expect(page).toHaveURL(new RegExp(`/profile/${B}\\?period=7d`));
    await expect(page.getByTestId('profile-display-name')).toHaveText('whale_b');
  });
});
