// An invite code that arrives in the page address, against the testbed: the invite landing dialog
// applies it for a signed-in account (the exchange checks the signature over the address, the code
// and the build's fixed text), then the code leaves the address and the page's storage. The page is
// a light one (the changelog): the dialog belongs to every page.
import { expect, test } from './fixtures';
import { control, createAccountAndSignIn, createTestbedAccount, TESTBED } from './test_wallet';

test.describe('invite landing', () => {
  test('a referral link opened by a signed-in account applies its code once', async ({ page, abortedRequests }) => {
    // the inviting account and its code (unique on this testbed: it carries the account index)
    const referrerWallet = `0x${Date.now().toString(16).padStart(40, '7')}`.slice(0, 42);
    const referrer = await createTestbedAccount(referrerWallet);
    const code = `INV${referrer}`;
    await control('/social/referrals', { account_index: referrer, code });
    // the terms accepted and the new account's type chosen, so that the code can be applied at once
    await page.addInitScript(() => {
      if (localStorage.getItem('layoutPreferences') === null) localStorage.setItem('layoutPreferences', JSON.stringify({ acceptedToS: true, closedAccountTierSwitch: true }));
    });
    const { wallet } = await createAccountAndSignIn(page, { path: '/changelog' });
    await expect(page.getByTestId('invite-landing')).toHaveCount(0);

    await page.goto(`/changelog?referral=${code}&source=X`, { waitUntil: 'domcontentloaded' });
    const dialog = page.getByTestId('invite-landing');
    await expect(dialog).toBeVisible({ timeout: 60_000 });
    await expect(page.getByTestId('invite-landing-code')).toHaveText(code);
    const apply = page.getByTestId('invite-landing-apply');
    await expect(apply).toHaveText('Apply');
    await expect(apply).toBeEnabled({ timeout: 60_000 });
    await apply.click();
    await expect(page.getByText('Invite code applied')).toBeVisible();
    await expect(dialog).toHaveCount(0);

    // the exchange took it for this wallet, with the lower-cased source
    const used = await (await fetch(`${TESTBED}/api/v1/referral/userReferrals?l1_address=${wallet.address}`)).json();
    expect(used.used_code).toBe(code);
    const journal = (await (await fetch(`${TESTBED}/__testbed/journal?path=${encodeURIComponent('/api/v1/referral/use')}`)).json()).entries as { fields: [string, string][] | null }[];
    const uses = journal.map((e) => Object.fromEntries(e.fields ?? [])).filter((f) => f.l1_address?.toLowerCase() === wallet.address.toLowerCase());
    expect(uses).toHaveLength(1);
    expect(uses[0]).toMatchObject({ referral_code: code, source: 'x', discord: '', telegram: '', x: '' });
    // gone from the address and from storage
    expect(new URL(page.url()).search).toBe('');
    expect(await page.evaluate(() => [localStorage.getItem('referralCode'), localStorage.getItem('referralSource')])).toEqual([null, null]);
    expect(abortedRequests).toEqual([]);
  });
});
