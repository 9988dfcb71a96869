// Guilds and a paid duel against the testbed, a behaviour a case, each case setting up what it
// starts from through the testbed's control (guilds, members, an accepted duel): a leader creates a
// guild and a trader joins by invite code; two leaders agree a $100 duel through a counteroffer
// while the challenged leader's notice stays dismissed after a reload; three hostile stake answers
// are refused without a transfer; both stakes are paid by wallet-signed transfers and the winner is
// paid 198. The cases share nothing, so they run side by side on the workers' own testbeds.
import { randomBytes } from 'node:crypto';
import type { Browser, BrowserContext, Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { journalMark, sentSince } from './journal';
import { accountState, control, createAccountAndSignIn, createTestbedAccount } from './test_wallet';

/** $100 in USDC units. */
const STAKE = '100000000';

const LOOPBACK = new Set(['127.0.0.1', 'localhost']);

async function loopbackContext(browser: Browser): Promise<BrowserContext> {
  const context = await browser.newContext();
  await context.route((u) => !LOOPBACK.has(u.hostname), (r) => r.abort());
  await context.routeWebSocket((u) => !LOOPBACK.has(u.hostname), (ws) => void ws.close());
  return context;
}

async function shots(page: Page, name: string) {
  for (const theme of ['dark', 'light'] as const) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    await page.screenshot({ path: test.info().outputPath(`${name}-${theme}.png`), fullPage: true });
  }
  await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
}

/** Transfers (kind 12) the pages sent since the mark. */
async function transfersSince(mark: number): Promise<number> {
  return (await sentSince(mark)).filter((t) => t.type === 12).length;
}

/** Seeds a guild led by the account, with members; answers its id. */
async function seedGuild(leader: number, name: string, members: number[] = []): Promise<number> {
  const { guild_ids } = await control('/social/guilds', { guilds: [{ leader_account_index: leader, name, member_account_indexes: members }] });
  return guild_ids[0];
}

/** A trader's account that is in no page. */
const trader = () => createTestbedAccount(`0x${randomBytes(20).toString('hex')}`);

async function createGuild(page: Page, name: string) {
  await page.goto('/guilds');
  await page.getByTestId('guilds-create-button').click();
  const field = page.getByTestId('guilds-create-name');
  await field.fill('ab');
  await expect(page.getByTestId('guilds-create-name-short')).toBeVisible();
  await expect(page.getByTestId('guilds-create-submit')).toBeDisabled();
  await field.fill(name);
  await page.getByTestId('guilds-create-submit').click();
  await expect(page.getByTestId('guild-name')).toHaveText(name, { timeout: 30_000 });
  return Number(/\/guilds\/(\d+)/.exec(page.url())![1]);
}

test.describe('guilds and duels', () => {
  // each case signs in two or three wallets and follows signed transfers: 12-23 s one at a time on a busy machine
  test.describe.configure({ mode: 'parallel', timeout: 60_000 });

  test('a leader creates a guild and a trader joins it by invite code', async ({ page: a, browser }) => {
    const alpha = `Alpha ${Math.random().toString(36).slice(2, 7)}`;
    const context = await loopbackContext(browser);
    try {
      const c = await context.newPage();
      await createAccountAndSignIn(a, { path: '/guilds' });
      await createGuild(a, alpha);

      await a.getByTestId('guild-tab-manage').click();
      await a.getByTestId('guild-generate-code').click();
      const code = (await a.getByTestId('guild-code-pending').getByTestId('guild-code-value').first().textContent())!.trim();
      await createAccountAndSignIn(c, { path: `/guilds/join/${encodeURIComponent(code)}` });
      await expect(c.getByTestId('guild-name')).toHaveText(alpha, { timeout: 30_000 });
      await expect(c.getByTestId('guild-member-count')).toContainText('2');
      await shots(c, 'guild-page');
    } finally {
      await context.close();
    }
  });

  test("two leaders agree a $100 duel through a counteroffer; the challenged leader's notice stays dismissed after a reload", async ({ page: a, browser }) => {
    const tag = Math.random().toString(36).slice(2, 7);
    const alpha = `Alpha ${tag}`;
    const beta = `Beta ${tag}`;
    const context = await loopbackContext(browser);
    try {
      const b = await context.newPage();
      // Alpha: its leader and a trader who joined; Beta: its leader
      const member = await trader();
      await createAccountAndSignIn(a, { path: '/guilds', beforeLoad: async (index) => void (await seedGuild(index, alpha, [member])) });
      let betaId = 0;
      await createAccountAndSignIn(b, { path: '/guilds', beforeLoad: async (index) => void (betaId = await seedGuild(index, beta)) });

      // A challenges Beta for $100, with a minimum roster of 1
      await a.goto(`/guilds/${betaId}`);
      await a.getByTestId('guild-tab-duels').click();
      await a.getByTestId('guild-duel-challenge-guild').click();
      const modal = a.getByTestId('guild-duel-challenge-modal');
      await modal.getByTestId('guild-duel-stake').fill('100');
      await modal.getByTestId('guild-duel-min-members').fill('1');
      await modal.getByTestId('guild-duel-next').click();
      await expect(modal.getByTestId('guild-duel-roster-picker')).toBeVisible();
      await modal.getByTestId('guild-duel-submit').click();
      await expect(a).toHaveURL(/\/guilds\/duels\/\d+/, { timeout: 30_000 });
      const duelId = Number(/\/guilds\/duels\/(\d+)/.exec(a.url())![1]);
      await expect(a.getByTestId('duel-status')).toHaveText('Pending offer');
      await shots(a, 'duel-proposed');

      // the challenged leader's notice shows on another page and stays dismissed after a reload
      await b.goto('/portfolio');
      const notice = b.getByTestId('guild-duel-notice');
      await expect(notice).toBeVisible();
      await expect(b.getByTestId('guild-duel-notice-headline')).toHaveText(`${alpha} challenged your guild`);
      await b.getByTestId('guild-duel-notice-later').click();
      await expect(notice).toBeHidden();
      // the notice's duels are asked for once the page knows the leader's guild; hidden is checked once
      // they have reached the page and it has drawn them (two frames on), not before they could show
      const duelsLoaded = b.waitForResponse((r) => new URL(r.url()).pathname === '/api/v1/guild/myDuels' && r.ok());
      await b.reload();
      await expect(b.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists');
      await expect.poll(() => b.evaluate(() => JSON.parse(localStorage.getItem('guild-duel-notices-dismissed') ?? '[]').length)).toBe(1);
      await (await duelsLoaded).finished();
      await b.evaluate(() => new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve()))));
      await expect(notice).toBeHidden();

      // B counters with a 3-day duration, keeping the $100 stake; an unchanged counter is refused
      await b.goto(`/guilds/duels/${duelId}`);
      await b.getByTestId('duel-action-counter').click();
      const counter = b.getByTestId('guild-duel-counter-modal');
      await counter.getByTestId('guild-duel-next').click();
      await expect(counter.getByTestId('guild-duel-error-guild_duel_counter_unchanged')).toBeVisible();
      await counter.getByTestId('guild-duel-duration').selectOption('259200');
      await counter.getByTestId('guild-duel-next').click();
      await counter.getByTestId('guild-duel-submit').click();
      await expect(counter).toBeHidden({ timeout: 30_000 });

      // A accepts with a roster of its two members
      await a.goto(`/guilds/duels/${duelId}?action=accept`);
      const roster = a.getByTestId('guild-duel-roster-modal');
      await expect(roster).toBeVisible({ timeout: 30_000 });
      await expect(roster.getByTestId('guild-duel-roster-count')).toContainText('2 selected');
      await roster.getByTestId('guild-duel-roster-continue').click();
      await a.getByTestId('guild-duel-confirm-accept-button').click();
      await expect(a.getByTestId('duel-status')).toHaveText('Awaiting stakes', { timeout: 30_000 });
      await shots(a, 'duel-accepted');
    } finally {
      await context.close();
    }
  });

  test('hostile stake answers are refused without a transfer: ten times the stake, another escrow, terms changed after the dialog opened', async ({ page: a }) => {
    const tag = Math.random().toString(36).slice(2, 7);
    // an accepted $100 duel of A's Alpha against Beta, awaiting stakes
    let duelId = 0;
    let leaderB = 0;
    await createAccountAndSignIn(a, {
      path: '/guilds',
      beforeLoad: async (index) => {
        leaderB = await trader();
        await seedGuild(index, `Alpha ${tag}`);
        await seedGuild(leaderB, `Beta ${tag}`);
        duelId = (await control('/social/duels', { challenger_account_index: index, challenged_account_index: leaderB, stake_amount: STAKE })).duel_id;
      },
    });
    await a.goto(`/guilds/duels/${duelId}`);
    await expect(a.getByTestId('duel-status')).toHaveText('Awaiting stakes', { timeout: 30_000 });

    const mark = await journalMark();
    const refused = a.getByText('Guild duel invalid terms').first();
    await control(`/social/duels/${duelId}/tamper`, { stake_info: { amount: '1000000000' } });
    await a.reload();
    await a.getByTestId('duel-action-stake').click();
    await expect(refused).toBeVisible();
    await expect(a.getByTestId('guild-duel-confirm-stake')).toHaveCount(0);
    await control(`/social/duels/${duelId}/tamper`, { stake_info: { escrow_account_index: leaderB } });
    await a.reload();
    await a.getByTestId('duel-action-stake').click();
    await expect(a.getByTestId('guild-duel-confirm-stake')).toHaveCount(0);
    await control(`/social/duels/${duelId}/tamper`, {});
    await a.reload();
    await a.getByTestId('duel-action-stake').click();
    await expect(a.getByTestId('guild-duel-stake-fee')).not.toContainText('…');
    await control(`/social/duels/${duelId}/tamper`, { terms: { stake_amount: '1000000000' } });
    await a.getByTestId('guild-duel-confirm-stake-button').click();
    await expect(refused).toBeVisible();
    expect(await transfersSince(mark)).toBe(0);
  });

  test('both leaders stake by wallet-signed transfers to the escrow, and the winner of the settled duel receives 198', async ({ page: a, browser }) => {
    const tag = Math.random().toString(36).slice(2, 7);
    const beta = `Beta ${tag}`;
    const context = await loopbackContext(browser);
    try {
      const b = await context.newPage();
      const leaderA = await createAccountAndSignIn(a, { path: '/guilds', beforeLoad: async (index) => void (await seedGuild(index, `Alpha ${tag}`)) });
      // an accepted $100 duel of Alpha against B's Beta, awaiting stakes
      let duelId = 0;
      const leaderB = await createAccountAndSignIn(b, {
        path: '/guilds',
        beforeLoad: async (index) => {
          await seedGuild(index, beta);
          duelId = (await control('/social/duels', { challenger_account_index: leaderA.accountIndex, challenged_account_index: index, stake_amount: STAKE })).duel_id;
        },
      });

      const mark = await journalMark();
      const escrowBefore = Number((await accountState(900)).collateral);
      for (const [page, who] of [
        [a, leaderA],
        [b, leaderB],
      ] as const) {
        await page.goto(`/guilds/duels/${duelId}`);
        await page.getByTestId('duel-action-stake').click();
        await expect(page.getByTestId('guild-duel-confirm-stake')).toContainText('#900');
        await expect(page.getByTestId('guild-duel-stake-fee')).not.toContainText('…');
        const signed = who.wallet.signedTexts().length;
        await page.getByTestId('guild-duel-confirm-stake-button').click();
        await expect(page.getByTestId('guild-duel-confirm-stake')).toBeHidden({ timeout: 60_000 });
        expect(who.wallet.signedTexts().length).toBe(signed + 1);
      }
      expect(await transfersSince(mark)).toBe(2);
      await a.reload();
      await expect(a.getByTestId('duel-status')).toHaveText('Upcoming', { timeout: 30_000 });
      await expect(a.getByTestId('duel-stake-challenger')).toContainText('Staked');
      await expect(a.getByTestId('duel-stake-challenged')).toContainText('Staked');
      expect(Number((await accountState(900)).collateral) - escrowBefore).toBeCloseTo(200, 6);
      await shots(a, 'duel-funded');

      // start, scores (Beta ahead), end and settlement
      await control(`/social/duels/${duelId}/scores`, { scores: [{ l1_address: leaderB.wallet.address, pnl: 50 }, { l1_address: leaderA.wallet.address, pnl: 10 }] });
      await control(`/social/duels/${duelId}/advance`, { to: 'live' });
      await a.reload();
      await expect(a.getByTestId('duel-status')).toHaveText('Live', { timeout: 30_000 });
      await expect(a.getByTestId('duel-standing-challenged')).toHaveText('Leading');
      await shots(a, 'duel-live');
      const before = Number((await accountState(leaderB.accountIndex)).collateral);
      await control(`/social/duels/${duelId}/advance`, { to: 'settled' });
      await b.reload();
      await expect(b.getByTestId('duel-status')).toHaveText('Settled', { timeout: 30_000 });
      await expect(b.getByTestId('duel-result')).toContainText(`${beta} wins`);
      await expect(b.getByTestId('duel-result-payout')).toHaveText('Payout $198');
      await expect(b.getByTestId('duel-score-challenged')).toHaveText('$50.00');
      await expect(b.getByTestId('duel-payouts')).toContainText(`#${leaderB.accountIndex}`);
      expect(Number((await accountState(leaderB.accountIndex)).collateral) - before).toBeCloseTo(198, 6);
      await shots(b, 'duel-settled');
    } finally {
      await context.close();
    }
  });
});
