// Page frames, the top banner and the global prompts on the built page against the testbed; the
// end-to-end build for the mobile app banner; a harness page for the terms dialog (the default
// build links no terms page).
import type { Page } from '@playwright/test';
import { expect as baseExpect, test } from './fixtures';
import { serveHarness } from './harness_server';
import { createAccountAndSignIn, TESTBED } from './test_wallet';
import { E2E } from './ports';

const SHOTS = 'test-results/screenshots';
const THEMES = ['dark', 'light'] as const;
// pages load slowly on a busy machine
const expect = baseExpect.configure({ timeout: 15_000 });

async function control(method: string, path: string, body?: unknown): Promise<Record<string, unknown>> {
  const response = await fetch(`${TESTBED}/__testbed${path}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  expect(response.ok).toBe(true);
  return (await response.json()) as Record<string, unknown>;
}

/** Seeds storage once per tab (a reload keeps what the page stored since). */
async function seed(page: Page, layout: Record<string, unknown>, local: Record<string, string> = {}) {
  await page.addInitScript(
    ([prefs, more]) => {
      if (sessionStorage.getItem('frames-seeded')) return;
      sessionStorage.setItem('frames-seeded', '1');
      localStorage.setItem('layoutPreferences', JSON.stringify(prefs));
      for (const [k, v] of Object.entries(more)) localStorage.setItem(k, v);
    },
    [layout, local] as const,
  );
}

const cssVar = (page: Page, name: string) => page.locator('[data-trade-frame]').evaluate((el, n) => getComputedStyle(el).getPropertyValue(n).trim(), name);
const height = (page: Page, testId: string) => page.getByTestId(testId).evaluate((el) => Math.round(el.getBoundingClientRect().height));

test.beforeEach(async () => {
  await control('DELETE', '/faults');
  await control('DELETE', '/journal');
  await control('POST', '/announcements', { announcements: [] });
});

test('trade page: the footer setting sets the bottom padding; the glass spans the banner once the grid scrolls past 4 px', async ({ page }) => {
  await page.setViewportSize({ width: 1400, height: 560 });
  // a danger item of the banner that changes nothing else
  await seed(page, { theme: 'dark' }, { ignore_scheduled_maintenance: 'true' });
  await page.goto('/trade');
  await expect(page.getByTestId('billboard-item-ignore-scheduled-maintenance')).toBeVisible();
  expect(await cssVar(page, '--trade-pad-bottom')).toBe('32px');
  const bar = await height(page, 'trade-topbar');
  const nav = await height(page, 'navbar');
  expect(bar).toBeGreaterThanOrEqual(nav + 32);
  const exactBar = await page.getByTestId('trade-topbar').evaluate((el) => el.getBoundingClientRect().height);
  expect(await cssVar(page, '--trade-pad-top')).toBe(`${Math.ceil(exactBar) + 4}px`);
  await expect.poll(() => height(page, 'trade-glass')).toBe(nav);

  const grid = page.getByTestId('trade-grid-scroll');
  // the page has taken the scroll once its event has been handled and two frames drawn
  await grid.evaluate(
    (el) =>
      new Promise<void>((done) => {
        el.addEventListener('scroll', () => requestAnimationFrame(() => requestAnimationFrame(() => done())), { once: true });
        el.scrollTo(0, 3);
      }),
  );
  expect(await height(page, 'trade-glass')).toBe(nav);
  expect(await grid.evaluate((el) => el.scrollHeight - el.clientHeight)).toBeGreaterThan(40);
  await grid.evaluate((el) => el.scrollTo(0, 40));
  await expect.poll(() => height(page, 'trade-glass'), { timeout: 15_000 }).toBe(bar);
  await page.screenshot({ path: `${SHOTS}/frames-trade-scrolled-dark.png` });
  await grid.evaluate((el) => el.scrollTo(0, 0));
  await expect.poll(() => height(page, 'trade-glass'), { timeout: 15_000 }).toBe(nav);

  await page.evaluate(() => {
    const prefs = JSON.parse(localStorage.getItem('layoutPreferences') ?? '{}') as Record<string, unknown>;
    localStorage.setItem('layoutPreferences', JSON.stringify({ ...prefs, showFooter: false }));
  });
  await page.reload();
  await expect(page.getByTestId('trade-topbar')).toBeVisible();
  expect(await cssVar(page, '--trade-pad-bottom')).toBe('0px');
  await expect(page.getByTestId('app-footer')).toHaveCount(0);
});

test('a PageShell page has no footer and no version toast, and is 64 px shorter under the mobile app banner', async ({ browser, page }) => {
  await page.goto('/changelog');
  await expect(page.getByTestId('page-shell')).toBeVisible();
  const viewport = page.viewportSize()!;
  expect(await height(page, 'page-shell')).toBe(viewport.height);
  await expect(page.getByTestId('app-footer')).toHaveCount(0);
  await expect(page.getByTestId('sub-page-scroll-region')).toBeVisible();

  const android = await browser.newContext({
    userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Mobile Safari/537.36',
    viewport,
  });
  await android.route((u) => !['127.0.0.1', 'localhost'].includes(u.hostname), (r) => r.abort());
  const tab = await android.newPage();
  await tab.goto(`${E2E}/changelog`);
  await expect(tab.locator('.smartbanner')).toBeVisible({ timeout: 15_000 });
  await expect.poll(() => height(tab, 'page-shell')).toBe(viewport.height - 64);
  const top = await tab.getByTestId('navbar').evaluate((el) => Math.round(el.getBoundingClientRect().top));
  expect(top).toBe(64);
  await expect(tab.getByTestId('app-footer')).toHaveCount(0);
  await expect(tab.getByTestId('toast-version')).toHaveCount(0);
  // closing the banner gives the height back
  await tab.locator('.smartbanner__exit').click();
  await expect.poll(() => height(tab, 'page-shell')).toBe(viewport.height);
  await android.close();
});

test('the top banner moves to the next item every 6 s and holds still while pointed at', async ({ page }) => {
  // the banner turns only where motion is welcome (the run's pages have reduced motion)
  await page.emulateMedia({ reducedMotion: 'no-preference' });
  // two banner texts from the remote settings (both key spellings, whatever the build's prefix), no
  // geographic block, and a page without market items: the two texts are the only items
  await control('POST', '/location', { country: null });
  const texts = { announcement: 'First banner text', announcement_2: 'Second banner text' };
  const settings = { ...texts, test_announcement: texts.announcement, test_announcement_2: texts.announcement_2 };
  await page.route((u) => u.pathname.includes('/i18n-cdn/') && u.pathname.endsWith('/settings'), (route) => route.fulfill({ json: settings }));
  await page.clock.install();
  await page.goto(`${E2E}/changelog`);
  const banner = page.getByTestId('billboard');
  await expect(banner).toHaveAttribute('data-count', '2');
  // stop the page's time a second ahead, and let a slide that was under way end (its clock runs on
  // while this reads it: on a loaded machine that second may be gone first, so read it again)
  await expect(async () => page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1_000)).toPass();
  await page.clock.runFor(600);
  const shownText = async () => (await banner.locator('.billboard-track > :first-child').textContent()) ?? '';
  const first = Number(await banner.getAttribute('data-index'));
  const order = [texts.announcement, texts.announcement_2];
  expect(await shownText()).toContain(order[first]);

  // within any 6 s exactly one turn is due; its slide takes 500 ms more
  await page.clock.runFor(6_000);
  await page.clock.runFor(500);
  await expect(banner).toHaveAttribute('data-index', String(1 - first));
  expect(await shownText()).toContain(order[1 - first]);

  // the same span again while pointed at: the turn that falls due is skipped
  await banner.hover();
  await page.clock.runFor(6_000);
  await page.clock.runFor(500);
  await expect(banner).toHaveAttribute('data-index', String(1 - first));
  await expect(banner.locator('.billboard-track')).not.toHaveAttribute('data-sliding', /.*/);
});

test('two notification announcements are shown and acknowledged one after the other', async ({ page }) => {
  const { accountIndex } = await createAccountAndSignIn(page, { path: '/trade' });
  const notify = async (id: string, title: string, message: string) =>
    (await control('POST', '/notifications', { account_index: accountIndex, id, title, message })).sent as number;
  // the first one is published until the page's notification channel has it
  await expect.poll(() => notify('notice-1', 'Scheduled upgrade', 'Read more at https://status.example/upgrade today'), { timeout: 20_000 }).toBeGreaterThan(0);
  await notify('notice-2', 'New markets', 'Three new markets are live.');
  const dialog = page.getByTestId('notification-announcement');
  await expect(dialog).toContainText('Scheduled upgrade');
  await expect(dialog.getByRole('link', { name: 'https://status.example/upgrade' })).toBeVisible();
  await page.getByTestId('notification-announcement-confirm').click();
  await expect(dialog).toContainText('New markets');
  await page.getByTestId('notification-announcement-confirm').click();
  await expect(dialog).toHaveCount(0);
  await expect
    .poll(async () => {
      const { entries } = (await control('GET', `/journal?path=${encodeURIComponent('/api/v1/notification/ack')}`)) as { entries: { fields?: [string, string][] }[] };
      return entries.map((e) => Object.fromEntries(e.fields ?? []).notif_id);
    })
    .toEqual(['notice-1', 'notice-2']);
});

test('changelog and announcements pages, both themes', async ({ page }) => {
  const now = Math.floor(Date.now() / 1000);
  await control('POST', '/announcements', {
    announcements: [
      { title: 'New listing: PEPE perpetual', content: 'Trade $PEPE with up to 10x\nMaker rebates apply', created_at: now - 3_600 },
      { title: 'Weekly update', content: 'Faster fills', created_at: now - 86_400 * 3 },
    ],
  });
  for (const theme of THEMES) {
    const tab = await page.context().newPage();
    await seed(tab, { theme }, { preferences: '{}' });
    await tab.goto('/changelog');
    await expect(tab.getByTestId('changelog-latest')).toHaveText('v6.0.75');
    await expect(tab.getByTestId('release-v1.0.0')).toContainText('First release');
    await tab.screenshot({ path: `${SHOTS}/frames-changelog-${theme}.png` });
    // instant scrolling: the smooth one is the same jump drawn over time
    await tab.emulateMedia({ reducedMotion: 'reduce' });
    await tab.getByTestId('changelog-month-2025-07').click();
    await expect(tab.getByTestId('release-v1.0.3')).toBeInViewport();
    await tab.emulateMedia({ reducedMotion: 'no-preference' });

    await tab.goto('/announcements');
    await expect(tab.getByTestId('announcement-card')).toHaveCount(2);
    await expect(tab.getByTestId('announcement-card').first()).toContainText('New listing: PEPE perpetual');
    // the feed toast shows the current entries with a pager; "$PEPE" links after "listing"
    const toast = tab.getByTestId('toast-announcements');
    await expect(toast).toBeVisible();
    await expect(toast.getByTestId('feed-symbol-PEPE')).toBeVisible();
    await expect(toast.getByTestId('feed-pager')).toContainText('1 / 2');
    await tab.screenshot({ path: `${SHOTS}/frames-announcements-${theme}.png` });
    await toast.getByTestId('feed-confirm').click();
    await expect(toast).toHaveCount(0);
    const stored = await tab.evaluate(() => JSON.parse(localStorage.getItem('preferences') ?? '{}') as { preferences?: { lastAnnouncementDismissed?: number } });
    expect(stored.preferences?.lastAnnouncementDismissed).toBe(now - 3_600);
    await tab.close();
  }
});

test.describe('terms of service', () => {
  const harness = serveHarness(new URL('./frame_harness/vite.config.ts', import.meta.url));

  test('cannot be closed; "Accept and Continue" stores the acceptance', async ({ page }) => {
    for (const theme of THEMES) {
      await page.goto(`${harness.origin}/?theme=${theme}`);
      const dialog = page.getByTestId('tos-modal');
      await expect(dialog).toBeVisible();
      await expect(dialog.getByRole('link', { name: 'Read the Terms of Service' })).toHaveAttribute('href', 'https://terms.example/');
      await page.screenshot({ path: `${SHOTS}/frames-terms-dialog-${theme}.png` });
      await page.keyboard.press('Escape');
      await page.mouse.click(10, 10);
      await expect(dialog).toBeVisible();
      await expect(page.getByTestId('modal-close-button')).toHaveCount(0);
      await page.getByRole('button', { name: 'Accept and Continue' }).click();
      await expect(dialog).toHaveCount(0);
      const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('layoutPreferences') ?? '{}') as { acceptedToS?: boolean });
      expect(stored.acceptedToS).toBe(true);
      await page.reload();
      await expect(page.getByTestId('harness-page')).toBeVisible();
      await expect(page.getByTestId('tos-modal')).toHaveCount(0);
      await page.evaluate(() => localStorage.clear());
    }
  });
});
