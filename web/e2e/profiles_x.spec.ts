// The X account link in the end-to-end build: an authorisation address on another origin is not
// followed; on the X origin a route plays the consent page, the callback links the handle and the
// profile shows it; disconnect removes it.
import { expect, test } from './fixtures';
import { E2E } from './ports';
import { control, createAccountAndSignIn, TESTBED } from './test_wallet';

// the build's X origin (QUARVEL_X_AUTH_ORIGIN of the end-to-end build) and one it does not allow
const X_ORIGIN = 'https://x-auth.testbed.invalid';
const EVIL = 'https://evil-x.testbed.invalid';

test.describe('X account link', () => {
  test.afterEach(async () => {
    await control('/social/profiles', { x_auth_origin: X_ORIGIN });
  });

  test('refuses an address off the X origin, then links X through the consent page and disconnects', async ({ page }) => {
    // a sign-in, the consent page and back, a link and a disconnect, each signed: up to 23 s, on two cores or a busy machine
    test.setTimeout(50_000);
    const { wallet, accountIndex } = await createAccountAndSignIn(page, { path: `${E2E}/portfolio` });
    const evilVisits: string[] = [];
    await page.route(`${EVIL}/**`, (route) => {
      evilVisits.push(route.request().url());
      return route.fulfill({ status: 200, body: 'not here' });
    });
    // the consent page: straight back to the callback with the code issued for the state
    await page.route(`${X_ORIGIN}/**`, (route) => {
      const asked = new URL(route.request().url());
      const back = new URL(asked.searchParams.get('redirect_uri')!);
      back.searchParams.set('code', asked.searchParams.get('testbed_code')!);
      back.searchParams.set('state', asked.searchParams.get('state')!);
      return route.fulfill({ status: 302, headers: { location: back.href } });
    });

    await control('/social/profiles', { x_auth_origin: EVIL });
    await page.goto(`${E2E}/profile/${wallet.address}`);
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 30_000 });
    await page.getByTestId('profile-edit-button').click();
    const connect = page.getByTestId('profile-x-connect');
    // the request-failure path: the page stays and the button can be pressed again
    await Promise.all([page.waitForResponse((r) => r.url().includes('/api/v1/connectX')), connect.click()]);
    await expect(connect).toBeEnabled({ timeout: 30_000 });
    expect(page.url()).toContain(`/profile/${wallet.address}`);
    expect(evilVisits).toEqual([]);

    await control('/social/profiles', { x_auth_origin: X_ORIGIN });
    await connect.click();
    // back on the profile: the code never stays in the address
    await expect(page).toHaveURL(new RegExp(`/profile/${wallet.address}$`), { timeout: 60_000 });
    const handle = `@trader_${accountIndex}`;
    await expect(page.getByTestId('profile-guild-social')).toContainText(handle, { timeout: 30_000 });
    await expect(page.getByTestId('profile-guild-social').getByRole('link', { name: handle })).toHaveAttribute('href', `https://x-profile.testbed.invalid/trader_${accountIndex}`);

    await page.getByTestId('profile-edit-button').click();
    await expect(page.getByTestId('profile-x-handle')).toHaveText(handle);
    await page.getByTestId('profile-x-disconnect').click();
    await expect(connect).toBeVisible({ timeout: 30_000 });
    const saved = await (await fetch(`${TESTBED}/api/v1/publicProfiles?l1_addresses=${wallet.address}`)).json();
    expect(saved.profiles[0]?.x_handle).toBeUndefined();
  });
});
