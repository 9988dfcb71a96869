// Competitions against the testbed: the list with its live prize pools, a card and the status
// filter; the team leagues' ranking with the viewer's row after the leagues; a competition by
// number whose description links only to safe addresses; an unknown number.
import { expect, test } from './fixtures';
import { createAccountAndSignIn, TESTBED } from './test_wallet';

async function control(path: string, body: unknown): Promise<{ status: number; body: any }> {
  const r = await fetch(`${TESTBED}/__testbed${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
  return { status: r.status, body: await r.json() };
}

const DAY = 86_400;
const trader = (n: number) => '0x' + n.toString(16).padStart(4, '0').repeat(10);

test.describe('competitions', () => {
  test.afterEach(async () => {
    await control('/social/competitions', { competitions: [], rankings: { leagues_key: [] } });
  });

  test('the list, the team leagues with the viewer after them, a competition by number and an unknown one', async ({ page }, testInfo) => {
    // four pages, each opened and checked, with a sign-in: up to 20 s, on two cores or a busy machine
    test.setTimeout(40_000);
    const { wallet } = await createAccountAndSignIn(page, { path: '/portfolio' });
    const now = Math.floor(Date.now() / 1000);
    const seeded = await control('/social/competitions', {
      competitions: [
        {
          competition_id: 501,
          leaderboard_key: 'leagues_key',
          start_time: now - 2 * DAY,
          end_time: now + 30 * DAY,
          metadata: "{'slug': 'team_2', 'name': 'Leagues', 'prize_pool': '50K QRV', 'score_columns': ['team_pnl', 'level']}",
        },
        {
          competition_id: 502,
          leaderboard_key: 'cup_key',
          start_time: now - 40 * DAY,
          end_time: now - 10 * DAY,
          metadata: {
            name: "Trader's cup",
            prize_pool: '5,000 USDC',
            score_columns: ['pnl'],
            description: 'Read <a href="javascript:alert(1)">this</a> and <a href="/trade/ETH">trade</a>',
          },
        },
      ],
      rankings: {
        // ten traders in league 1, the viewer eleventh; two in league 2; one in a league not shown
        leagues_key: [
          ...Array.from({ length: 10 }, (_, i) => ({ l1_address: trader(i + 1), points: 100 - i, metadata: `{'level': 'League 1', 'team_pnl': ${1000 - i}}` })),
          { l1_address: wallet.address, points: 50, metadata: "{'level': 'League 1', 'team_pnl': 12.5}" },
          { l1_address: trader(20), points: 40, metadata: "{'level': 'League 2', 'team_pnl': 5}" },
          { l1_address: trader(21), points: 30, metadata: "{'level': 'League 4', 'team_pnl': 1}" },
        ],
      },
    });
    expect(seeded.status).toBe(200);

    await page.goto('/competitions');
    await expect(page.getByTestId('competitions-active-count')).toHaveText('1', { timeout: 30_000 });
    // "5,000 USDC" counts nothing toward the prize pools
    await expect(page.getByTestId('competitions-live-prizes')).toHaveText('50K QRV');
    await expect(page.getByTestId('competition-row-502')).toContainText("Trader's cup");
    await page.getByTestId('competitions-filter-ended').click();
    await expect(page.getByTestId('competition-row-team_2')).toHaveCount(0);
    await expect(page.getByTestId('competition-row-502')).toBeVisible();
    await page.getByTestId('competitions-filter-all').click();
    for (const theme of ['dark', 'light']) {
      await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
      await page.screenshot({ path: testInfo.outputPath(`competitions-${theme}.png`), fullPage: true });
    }
    await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));

    await page.getByTestId('competition-live-card-team_2').getByRole('link').click();
    await expect(page).toHaveURL(/\/competitions\/team_2$/);
    const rows = page.getByTestId('competition-ranking-row');
    // nine of league 1, the one of league 2 (the page shows ten rows), then the viewer on page 2
    await expect(rows).toHaveCount(10, { timeout: 30_000 });
    await expect(rows.nth(9)).toContainText('League 2');
    await expect(page.getByTestId('competition-your-rank')).toHaveText('#11');
    await expect(page.getByTestId('competition-ends-in')).toHaveText(/^(29|30)d \d\dh \d\dm$/);
    await page.getByRole('button', { name: 'Next' }).click();
    await expect(rows).toHaveCount(1);
    await expect(rows.first()).toContainText('$12.50');
    await expect(rows.first()).not.toContainText('League 4');
    await page.screenshot({ path: testInfo.outputPath('competition-leagues.png'), fullPage: true });

    await page.goto('/competitions/502');
    await expect(page.getByTestId('competition-title')).toHaveText("Trader's cup", { timeout: 30_000 });
    await expect(page.getByTestId('competition-trade')).toHaveCount(0);
    await expect(page.getByRole('link', { name: 'trade', exact: true })).toHaveAttribute('href', '/trade/ETH');
    await expect(page.getByRole('link', { name: 'this', exact: true })).toHaveCount(0);

    await page.goto('/competitions/999');
    await expect(page.getByTestId('competition-not-found')).toBeVisible({ timeout: 30_000 });
  });
});
