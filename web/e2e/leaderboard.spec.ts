// The PnL leaderboard against the testbed: seeded traders by window, sorting, a name search into
// the trader's profile, a username set on the profile shown in the name cells, the eleven columns,
// the viewer's standing with volume and streak, the update line and the guilds view.
import { expect, test } from './fixtures';
import { createAccountAndSignIn, TESTBED } from './test_wallet';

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

  test('eleven columns, the standing with volume and streak, the update line, a name search sent as typed and the guilds view', async ({ page }) => {
    // a sign-in (two wallet signatures) before the board: up to 21 s on a busy machine
    test.setTimeout(50_000);
    const { wallet } = await createAccountAndSignIn(page, { path: '/leaderboard' });
    const D = addr(0xd4);
    await control('/social/leaderboard', {
      entries: [
        { l1_address: D, pnl: 700_000, roi: 20, volume: 3_000_000, account_value: 900_000, net_position: -52_000, biggest_position_asset: 'ETH', biggest_position_value: 980_000, long_percentage: 30, short_percentage: 70, streak: 4, longest_streak: 11 },
        // second by a margin no account an earlier case traded in this testbed reaches
        { l1_address: wallet.address, pnl: 600_000, roi: 5, volume: 2_500_000, account_value: 20_000, streak: 6, longest_streak: 6 },
      ],
    });
    await control('/social/profiles', { l1_address: D, username: 'delta.d-4', display_name_source: 'username' });
    await page.goto('/leaderboard');
    const header = page.getByTestId('pnl-leaderboard-table').locator('> div').first();
    await expect(header.locator('> *')).toHaveCount(11, { timeout: 30_000 });
    const row = page.getByTestId('pnl-leaderboard-row').filter({ hasText: 'delta.d-4' });
    await expect(row.getByTestId('pnl-cell-exposure')).toHaveText('-$52.00K');
    await expect(row.getByTestId('pnl-cell-largest')).toHaveText('ETH · $980.00K');
    await expect(row.getByTestId('pnl-cell-split')).toHaveText('30% / 70%');
    await expect(row.getByTestId('pnl-cell-streak')).toContainText('4 d');
    await expect(row.getByTestId('pnl-cell-streak')).toContainText('Best 11 d');

    const standing = page.getByTestId('pnl-leaderboard-standing');
    await expect(standing).toContainText('#2');
    await expect(page.getByTestId('pnl-leaderboard-standing-volume')).toHaveText('$2.50M');
    await expect(page.getByTestId('pnl-leaderboard-standing-streak')).toHaveText('6 days');
    await expect(page.getByTestId('pnl-leaderboard-updated')).toContainText('Last updated at');
    await expect(page.getByTestId('pnl-leaderboard-updated')).toContainText('Updates hourly');

    // "@name" asks for the name itself, encoded in the address of the request
    const searchOf = (url: string) => new URL(url).searchParams.get('search');
    const asked = page.waitForRequest((r) => r.url().includes('/api/v1/pnlLeaderboard') && searchOf(r.url()) !== null && searchOf(r.url())!.toLowerCase() !== wallet.address.toLowerCase());
    await page.getByTestId('leaderboard-search').fill(' @delta.d-4 ');
    await page.getByTestId('leaderboard-search').press('Enter');
    expect(searchOf((await asked).url())).toBe('delta.d-4');
    await expect(page.getByTestId('pnl-leaderboard-row')).toHaveCount(1);

    await page.getByTestId('leaderboard-window-24h').click();
    await page.getByTestId('leaderboard-view-guilds').click();
    await expect(page.getByTestId('leaderboard-guilds-table')).toBeVisible();
    await expect(page.getByTestId('leaderboard-window-24h')).toHaveCount(0);
    await expect(page.getByTestId('leaderboard-window-7d')).toHaveAttribute('aria-selected', 'true');
    await expect(page.getByTestId('pnl-leaderboard-table')).toHaveCount(0);
    await page.getByTestId('leaderboard-view-traders').click();
    await expect(page.getByTestId('leaderboard-search')).toHaveValue('');
    await expect(page.getByTestId('pnl-leaderboard-row').filter({ hasText: 'delta.d-4' })).toHaveCount(1);
  });
});
