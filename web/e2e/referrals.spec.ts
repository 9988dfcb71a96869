// The referrals page against the testbed: statistics, payouts and referred accounts seeded through
// the social control, the code created on first visit, copy link, the custom code, both themes and
// the phone's cards, the invite dialog and the team-access button (earned by referral volume) from
// the bar, and an affiliate console address the build does not allow.
import { expect, test } from './fixtures';
import { createAccountAndSignIn, TESTBED } from './test_wallet';

const CUTOFF = 1_785_196_800;

async function control(path: string, body: unknown): Promise<{ status: number; body: any }> {
  const r = await fetch(`${TESTBED}/__testbed${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
  return { status: r.status, body: await r.json() };
}

/** Journal entries of a path; with an account index only those that name it. */
async function journal(path: string, account?: number): Promise<unknown[]> {
  const entries: unknown[] = (await (await fetch(`${TESTBED}/__testbed/journal?path=${encodeURIComponent(path)}`)).json()).entries;
  return account === undefined ? entries : entries.filter((e) => JSON.stringify(e).includes(`"${account}"`));
}

/** Monday 00:00 UTC of this week, in seconds. */
function weekStart(nowMs: number): number {
  const d = new Date(nowMs);
  return Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate() - ((d.getUTCDay() + 6) % 7)) / 1000;
}

const address = (n: number) => '0x' + n.toString(16).padStart(40, '0');
const fees = (maker: string, taker: string, volume: string) => ({ maker_fees_paid: maker, taker_fees_paid: taker, volume, web_volume: volume });

test.describe('referrals', () => {
  test('statistics, payouts and referred accounts; the code is created, its link copied and a custom code saved', async ({ page, context }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const { accountIndex } = await createAccountAndSignIn(page, { path: '/portfolio' });
    const start = weekStart(Date.now());
    await control('/social/referrals', {
      account_index: accountIndex,
      used_code: 'FRIEND7',
      referees: [
        { l1_address: address(1), used_at: CUTOFF - 1, tier: 'premium', source: 'x', trade_stats: fees('1', '1', '1000') },
        { l1_address: address(2), used_at: CUTOFF, tier: 'standard', source: '', trade_stats: fees('2', '3', '2500') },
        { l1_address: address(3), used_at: CUTOFF + 86_400 },
      ],
      stats: [
        { start_timestamp: start - 604_800, end_timestamp: start, trade_stats: fees('10', '10', '40000') },
        { start_timestamp: start * 1000, end_timestamp: (start + 604_800) * 1000, trade_stats: fees('3', '2', '5000') },
      ],
      payouts: [
        { asset_id: 3, amount: '1.5', timestamp: (start - 604_800 + 3600) * 1000 },
        { asset_id: 2, amount: '12.5', timestamp: (start - 604_800 + 7200) * 1000 },
      ],
    });

    await page.getByRole('link', { name: 'Referrals' }).first().click();
    await expect(page.getByTestId('referrals-page')).toBeVisible();
    // the account had no code: the bar's invite button and the page together create one, once
    const code = page.getByTestId('referral-code-value');
    await expect(code).toHaveText(/^[A-Z0-9]{8}$/, { timeout: 20_000 });
    expect((await journal('/api/v1/referral/create', accountIndex)).length).toBe(1);
    const created = (await code.textContent()) ?? '';

    await expect(page.getByTestId('stat-referred')).toHaveText('3');
    await expect(page.getByTestId('stat-referral-volume')).toHaveText('$3,500.00');
    // paid 1.5 USDC and 12.5 QRV; accrued: the week ending after the newest payout (20 x 0.1) and this week (5 x 0.1)
    await expect(page.getByTestId('stat-kickback-earned')).toHaveText('$4.00 + 12.50\u00a0QRV');
    await expect(page.getByText('Joined with code FRIEND7')).toBeVisible();
    await expect(page.getByTestId('payout-row')).toHaveCount(2);
    await expect(page.getByTestId('payout-stat-kickback-rate')).toContainText('10%');
    await expect(page.getByTestId('payout-stat-next')).toContainText('$0.50');
    await expect(page.getByTestId('payout-stat-referral-count')).toContainText('1 of 3');
    const table = page.getByTestId('referrals-table');
    await expect(table.getByText(address(2))).toBeVisible();
    // kickbacks: only from the cut-off; the referral one second before it shows "—"
    await expect(table.getByTestId('row-kickback')).toHaveText(['—', '$0.50', '—']);

    await page.getByTestId('referral-copy-link').click();
    await expect(page.getByTestId('referral-copy-link')).toHaveText('Copied');
    const origin = new URL(page.url()).origin;
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(`${origin}/?referral=${created}&source=none`);

    await page.getByTestId('referral-customize').click();
    // a code of this account's own: codes saved by an earlier run on the same testbed are taken
    await page.getByTestId('custom-code-input').fill(` m y${accountIndex} `);
    await page.getByTestId('custom-code-save').click();
    await expect(page.getByTestId('custom-code-dialog')).toBeHidden();
    await expect(code).toHaveText(`MY${accountIndex}`);
    expect((await journal('/api/v1/referral/update', accountIndex)).length).toBe(1);
    const read = await (await fetch(`${TESTBED}/api/v1/referral/get?account_index=${accountIndex}`)).json();
    expect(read).toMatchObject({ referral_code: `MY${accountIndex}`, code_updated: true });
    for (const theme of ['dark', 'light']) {
      await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
      await page.screenshot({ path: test.info().outputPath(`referrals-page-${theme}.png`), fullPage: true });
    }

    // on a phone the referred accounts are cards: account and volume, the rest inside
    await page.setViewportSize({ width: 390, height: 844 });
    const cards = page.getByTestId('mobile-collapsible-cards').locator(':scope > [data-state]');
    await expect(cards).toHaveCount(3);
    await expect(cards.nth(1)).toContainText('$2,500.00');
    await cards.nth(1).getByText('$2,500.00').click();
    await expect(cards.nth(1).getByTestId('row-kickback')).toHaveText('$0.50');
    await page.screenshot({ path: test.info().outputPath('referrals-page-390-light.png'), fullPage: true });
  });

  test('the invite dialog from the bar; team access earned by referral volume; a referrals address the build does not allow leaves the normal page and asks no token', async ({ page, context }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    // referred accounts that traded $200,000,000: the team-access rule of referral volume
    const seedVolume = (account: number) => control('/social/referrals', { account_index: account, referees: [{ l1_address: address(4), used_at: CUTOFF, trade_stats: fees('0', '0', '200000000') }] });
    const { wallet, accountIndex } = await createAccountAndSignIn(page, { path: '/portfolio', beforeLoad: seedVolume });
    await control('/social/l1-metadata', { l1_address: wallet.address, referrals_url: 'https://evil.test/console' });

    const team = page.getByTestId('team-access-button');
    await expect(team).toBeVisible({ timeout: 30_000 });
    await expect(team).toHaveAttribute('data-kind', 'vip');
    await team.click();
    await expect(page.getByTestId('team-access-modal')).toContainText('Reach Out');
    // this build names no support bot: the dialog offers no chat button that would do nothing
    await expect(page.getByTestId('team-access-telegram')).toHaveCount(0);
    await page.keyboard.press('Escape');
    await expect(page.getByTestId('team-access-modal')).toBeHidden();

    await page.getByTestId('invite-button').click();
    const dialog = page.getByTestId('invite-dialog');
    await expect(dialog).toBeVisible();
    await expect(dialog).toContainText('Invite to Quarvel');
    await expect(page.getByTestId('invite-code')).toHaveText(/^[A-Z0-9]{8}$/);
    const invite = (await page.getByTestId('invite-code').textContent()) ?? '';
    const host = new URL(page.url()).host;
    await expect(page.getByTestId('invite-link')).toHaveText(`${host}/?referral=${invite}`);
    await page.getByTestId('invite-custom-input').fill('abc');
    await expect(page.getByTestId('invite-custom-save')).toBeDisabled();
    await page.getByTestId('invite-custom-input').fill('abcd');
    await expect(page.getByTestId('invite-custom-save')).toBeEnabled();
    await page.screenshot({ path: test.info().outputPath('invite-dialog.png') });
    await page.getByTestId('invite-view-referrals').click();
    await expect(dialog).toBeHidden();
    await expect(page).toHaveURL(/\/referrals$/);

    await expect(page.getByTestId('referral-code-value')).toHaveText(invite);
    await expect(page.getByTestId('affiliate-console-notice')).toHaveCount(0);
    expect(await journal('/api/v1/tokens/create', accountIndex)).toEqual([]);
  });
});
