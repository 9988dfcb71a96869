// A free duel seen by the winning leader, from upcoming to a settled result. The testbed seeds both
// guilds and the accepted duel (challenge and acceptance through the pages are checked in
// guilds.spec.ts): the free duel is upcoming at once (timeline and the duels tab's upcoming section),
// goes live with the per-side roster tabs, totals and the breakdown, settles with the result card,
// and the winner's guild then shows its split-flap record and the leader's rank inside the guild.
import { randomBytes } from 'node:crypto';
import { expect, test } from './fixtures';
import { control, createAccountAndSignIn, createTestbedAccount } from './test_wallet';

/** Seeds a guild led by the account; answers its id. */
async function seedGuild(leader: number, name: string): Promise<number> {
  const { guild_ids } = await control('/social/guilds', { guilds: [{ leader_account_index: leader, name }] });
  return guild_ids[0];
}

test.describe('guild duels', () => {
  test('a free duel goes from upcoming to live to a settled result and the winner’s record', async ({ page: b }) => {
    // two sign-ins and a duel stepped from upcoming to settled: up to 33 s, on two cores or a busy machine
    test.setTimeout(70_000);
    const tag = randomBytes(3).toString('hex');
    const beta = `Beta ${tag}`;
    const addressA = `0x${randomBytes(20).toString('hex')}`;
    const leaderA = await createTestbedAccount(addressA);
    await seedGuild(leaderA, `Alpha ${tag}`);
    let betaId = 0;
    let duelId = 0;
    // the duel starts two hours ahead on the testbed's clock; it is seeded before the page loads
    const leaderB = await createAccountAndSignIn(b, {
      beforeLoad: async (index) => {
        betaId = await seedGuild(index, beta);
        duelId = (await control('/social/duels', { challenger_account_index: leaderA, challenged_account_index: index })).duel_id;
      },
    });

    await b.goto(`/guilds/duels/${duelId}`);
    await expect(b.getByTestId('duel-status')).toHaveText('Upcoming', { timeout: 60_000 });
    await expect(b.getByTestId('duel-timeline')).toContainText('Next up');
    await b.goto('/guilds?tab=duels');
    await expect(b.getByTestId('guild-duels-upcoming').getByTestId(`guild-duel-matchup-${duelId}`)).toBeVisible({ timeout: 60_000 });

    // live, Beta ahead: B's own side is the first roster tab; the other side's tab has its totals
    await control(`/social/duels/${duelId}/scores`, {
      scores: [
        { l1_address: leaderB.wallet.address, pnl: 50, capital: 1000, volume: 2500 },
        { l1_address: addressA, pnl: 10, capital: 1000, volume: 400 },
      ],
    });
    await control(`/social/duels/${duelId}/advance`, { to: 'live' });
    await b.goto(`/guilds/duels/${duelId}`);
    await expect(b.getByTestId('duel-status')).toHaveText('Live', { timeout: 60_000 });
    await expect(b.getByTestId('duel-standing-challenged')).toHaveText('Leading');
    await expect(b.getByTestId('duel-roster-table-challenged')).toBeVisible();
    await b.getByTestId('duel-roster-tab-challenger').click();
    await expect(b).toHaveURL(/roster=challenger/);
    await expect(b.getByTestId('duel-roster-totals')).toContainText('Total PnL: +$10.00');
    await b.getByTestId('duel-comparison-volume').click();
    await expect(b.getByTestId('duel-breakdown-challenged')).toContainText('$2.50K');
    await expect(b.getByTestId('duel-breakdown-challenger')).toContainText('$400');
    await b.keyboard.press('Escape');
    await expect(b.getByTestId('duel-breakdown-modal')).toBeHidden();

    // settled: the result, its share card, and Beta's record and ladder block
    await control(`/social/duels/${duelId}/advance`, { to: 'settled' });
    await b.reload();
    await expect(b.getByTestId('duel-status')).toHaveText('Settled', { timeout: 60_000 });
    await expect(b.getByTestId('duel-result')).toContainText(`${beta} wins`);
    await b.getByTestId('duel-share-result').click();
    await expect(b.getByTestId('share-card-dialog')).toBeVisible();
    await b.keyboard.press('Escape');
    await expect(b.getByTestId('share-card-dialog')).toBeHidden();
    await b.goto(`/guilds/${betaId}`);
    await b.getByTestId('guild-tab-duels').click();
    await expect(b.getByTestId('guild-duel-record-wins')).toHaveText('01', { timeout: 60_000 });
    await expect(b.getByTestId('guild-duel-record-losses')).toHaveText('00');
    await expect(b.getByTestId('guild-duel-recent')).toContainText('W');
    await b.goto('/guilds');
    await expect(b.getByTestId('guilds-your-rank-inside')).toContainText('#1', { timeout: 60_000 });
    await expect(b.getByTestId('guilds-your-rank-inside')).toContainText('/ 1');
    await expect(b.getByTestId('guilds-your-guild').getByTestId('guild-duel-opt-in')).toBeVisible();
  });
});
