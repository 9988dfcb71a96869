// Profiles against the testbed: the owner's username saved through the account metadata and shown
// as the name, the activity tabs kept in the address, an ENS name set on the testbed chain, and
// the unavailable page of malformed addresses.
import { expect, test } from './fixtures';
import { createAccountAndSignIn, TESTBED } from './test_wallet';

async function control(path: string, body: unknown): Promise<{ status: number; body: any }> {
  const r = await fetch(`${TESTBED}/__testbed${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
  return { status: r.status, body: await r.json() };
}

test.describe('profiles', () => {
  test('the owner edits the username; tabs and period stay in the address; a taken username stays in the dialog', async ({ page, context }) => {
    // a sign-in, two signed username edits and the profile read back in a second page: up to 24 s, on two cores or a busy machine
    test.setTimeout(50_000);
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const { wallet } = await createAccountAndSignIn(page, { path: '/portfolio' });
    await control('/social/profiles', { l1_address: '0x' + '77'.repeat(20), username: 'taken_name' });
    await page.goto(`/profile/${wallet.address}`);
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 60_000 });
    // a name of this wallet's own: an earlier run on the same testbed keeps the names it saved
    const username = `joe_${wallet.address.slice(2, 10).toLowerCase()}`;
    const shown = page.getByTestId('profile-display-name');
    await expect(shown).toHaveText(`${wallet.address.slice(0, 6)}...${wallet.address.slice(-4)}`);

    await page.getByTestId('profile-edit-button').click();
    const dialog = page.getByTestId('profile-edit-modal');
    await expect(dialog).toBeVisible();
    await page.getByTestId('profile-source-username').click();
    await page.getByTestId('profile-username-input').fill('taken_name');
    await page.getByTestId('profile-save').click();
    await expect(page.getByTestId('profile-username-line')).toContainText(/taken/i);
    await expect(dialog).toBeVisible();
    await page.getByTestId('profile-username-input').fill(`  ${username} `);
    await expect(page.getByTestId('profile-edit-preview')).toHaveText(username);
    await page.getByTestId('profile-save').click();
    await expect(dialog).toBeHidden({ timeout: 30_000 });
    await expect(shown).toHaveText(username);
    const saved = await (await fetch(`${TESTBED}/api/v1/publicProfiles?l1_addresses=${wallet.address}`)).json();
    expect(saved.profiles[0]).toMatchObject({ username, display_name_source: 'username' });
    // the wallet line's menu copies the username or the address
    await page.getByTestId('profile-copy-menu').click();
    await page.getByTestId('profile-copy-username').click();
    await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toBe(username);
    await page.getByTestId('profile-copy-menu').click();
    await page.getByTestId('profile-copy-l1-address').click();
    await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toBe(wallet.address);

    await page.getByTestId('profile-tab-assets').click();
    await page.getByTestId('profile-period-7d').click();
    await expect(page).toHaveURL(/tab=assets/);
    await expect(page).toHaveURL(/period=7d/);
    await expect(page.getByTestId('profile-accounts-table')).toContainText('Main account');

    // the period's figures come from the wallet's ranking entry; share PnL opens its card
    await control('/social/leaderboard', { entries: [{ l1_address: wallet.address, time_window: '7d', pnl: 1234.4, roi: 12.345, volume: 5000, account_value: 250, streak: 3, longest_streak: 5 }] });
    await page.reload();
    await expect(page.getByTestId('profile-period-pnl')).toHaveText('+$1,234', { timeout: 30_000 });
    await expect(page.getByTestId('profile-period-roi')).toHaveText('+12.34%');
    await expect(page.getByTestId('profile-trading-activity')).toContainText('3 d');
    await page.getByTestId('profile-chart-equity').click();
    await expect(page).toHaveURL(/chart=equity/);
    await page.getByTestId('profile-tab-trades').click();
    await expect(page.getByTestId('profile-activity')).toContainText(/No trades yet|Recent trades are unavailable/);
    for (const theme of ['dark', 'light']) {
      await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
      await page.screenshot({ path: test.info().outputPath(`profile-page-${theme}.png`), fullPage: true });
    }
    await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
    await page.getByTestId('profile-share-pnl').click();
    await expect(page.getByTestId('share-card-dialog')).toBeVisible();
    await control('/social/leaderboard', { entries: [] });
  });

  test('an ENS name set on the testbed chain is shown for an address without a profile; malformed addresses are unavailable', async ({ page }) => {
    // a name registered on the testbed chain and read back, and four addresses opened: up to 17 s, on two cores or a busy machine
    test.setTimeout(40_000);
    const other = '0x' + '5a'.repeat(20);
    await createAccountAndSignIn(page, { path: '/portfolio' });
    await control('/accounts', { l1_address: other });
    await control('/l1/names', { name: 'trader.eth', address: other });
    await page.goto(`/profile/${other}`);
    await expect(page.getByTestId('profile-display-name')).toHaveText('trader.eth', { timeout: 30_000 });
    await expect(page.getByTestId('profile-edit-button')).toHaveCount(0);
    for (const bad of ['0x123', '0x' + '0'.repeat(40)]) {
      await page.goto(`/profile/${bad}`);
      await expect(page.getByTestId('profile-unavailable')).toBeVisible();
    }
  });
});
