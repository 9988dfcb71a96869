// How the trade page loads, on the built page against the testbed: what code its first load fetches
// (no outside-service library unless the build turns the service on), that each stream channel is
// subscribed once per connection, and that opening dialogs never sends a panel that has shown its
// content back to a loading state.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { E2E, WEB } from './ports';
import { accountState, createAccountAndSignIn, placeMarketOrder } from './test_wallet';

/** Texts found only in each outside service's library (a configuration host, a global carrier key). */
const LIBRARY_MARKERS = { analytics: 'api-js.mixpanel.com', errorReporting: '__SENTRY__' } as const;
type Library = keyof typeof LIBRARY_MARKERS;

const distDir = process.env.E2E_DIST_DIR ?? fileURLToPath(new URL('../dist', import.meta.url));

/** Records the address of every script the page requests from now on. */
function scriptsOf(page: Page): string[] {
  const urls: string[] = [];
  page.on('request', (request) => {
    if (request.resourceType() === 'script') urls.push(request.url());
  });
  return urls;
}

/** The libraries whose marker is in one of the scripts. */
async function librariesIn(page: Page, urls: readonly string[]): Promise<Library[]> {
  const bodies = await Promise.all([...new Set(urls)].map(async (url) => (await page.request.get(url)).text()));
  const found = (Object.entries(LIBRARY_MARKERS) as [Library, string][]).filter(([, marker]) => bodies.some((body) => body.includes(marker)));
  return found.map(([library]) => library).sort();
}

async function openTradePage(page: Page, origin: string) {
  await page.goto(`${origin}/trade/ETH`);
  await expect(page.getByTestId('ob-bid-row-0')).toBeVisible({ timeout: 30_000 });
  await expect(page.getByTestId('trade-chart-area')).toBeVisible();
}

interface SubscriptionWatch {
  /** Channels subscribed again on one connection while already subscribed and answered. */
  duplicates: string[];
  /** Whether some connection's subscribe of the channel has been answered. */
  answered(channel: string): boolean;
  /** Keep-alive pings sent so far. */
  pings(): number;
}

/**
 * Follows the subscribe and unsubscribe frames of every stream connection of the page. A subscribe
 * the exchange has not answered may be sent again on its resubscribe schedule; a subscribe of a
 * channel that is subscribed and answered on the same connection is a duplicate.
 */
function watchSubscriptions(page: Page): SubscriptionWatch {
  const duplicates: string[] = [];
  const answeredChannels = new Set<string>();
  let pings = 0;
  const key = (channel: string) => channel.replaceAll(':', '/');
  page.on('websocket', (socket) => {
    // channel -> answered
    const live = new Map<string, boolean>();
    socket.on('framesent', ({ payload }) => {
      if (typeof payload !== 'string') return;
      const frame = JSON.parse(payload) as { type?: string; channel?: string };
      if (frame.type === 'ping') pings += 1;
      if (typeof frame.channel !== 'string') return;
      const channel = key(frame.channel);
      if (frame.type === 'subscribe') {
        if (live.get(channel) === true) duplicates.push(channel);
        if (!live.has(channel)) live.set(channel, false);
      } else if (frame.type === 'unsubscribe') live.delete(channel);
    });
    socket.on('framereceived', ({ payload }) => {
      if (typeof payload !== 'string') return;
      const frame = JSON.parse(payload) as { type?: string; channel?: string };
      if (typeof frame.type !== 'string' || !frame.type.startsWith('subscribed') || typeof frame.channel !== 'string') return;
      const channel = key(frame.channel);
      if (live.has(channel)) live.set(channel, true);
      answeredChannels.add(channel);
    });
  });
  return { duplicates, answered: (channel) => answeredChannels.has(channel), pings: () => pings };
}

/** Waits for `count` more keep-alive pings: time for a stray second subscribe to show. */
async function waitForPings(watch: SubscriptionWatch, count: number) {
  const target = watch.pings() + count;
  await expect.poll(() => watch.pings(), { timeout: 20_000 }).toBeGreaterThanOrEqual(target);
}

/** Picks a market through the market selector (Ctrl+K), without leaving the page. */
async function switchMarket(page: Page, search: string, symbol: string) {
  await page.keyboard.press('Control+k');
  const selector = page.getByTestId('market-selector');
  await expect(selector.getByPlaceholder('Search markets')).toBeFocused();
  await page.keyboard.type(search);
  await expect(selector.locator('[data-testid^="market-row-"]').first()).toHaveAttribute('data-testid', `market-row-${symbol}`);
  await page.keyboard.press('Enter');
  await expect(page).toHaveURL(new RegExp(`/trade/${symbol}(\\?|$)`));
}

test.describe('first load', () => {
  test('the default build fetches neither the analytics nor the error-reporting library; a build with error reporting on fetches that one', async ({ page }) => {
    // both libraries are in the build, each in a chunk of its own, so their markers do name them
    const inBuild = new Set<Library>();
    for (const file of readdirSync(join(distDir, 'assets')).filter((f) => f.endsWith('.js'))) {
      const body = readFileSync(join(distDir, 'assets', file), 'utf8');
      for (const [library, marker] of Object.entries(LIBRARY_MARKERS) as [Library, string][]) if (body.includes(marker)) inBuild.add(library);
    }
    expect([...inBuild].sort()).toEqual(['analytics', 'errorReporting']);

    const scripts = scriptsOf(page);
    await openTradePage(page, WEB);
    // the entry's preloads are part of the first load's graph even where nothing ran them yet
    const preloads = await page.locator('link[rel="modulepreload"]').evaluateAll((links) => links.map((l) => (l as HTMLLinkElement).href));
    expect(await librariesIn(page, [...scripts, ...preloads])).toEqual([]);

    // the end-to-end profile turns error reporting on: then its library is fetched, and only then
    const reporting = await page.context().newPage();
    const reportingScripts = scriptsOf(reporting);
    await openTradePage(reporting, E2E);
    expect(await librariesIn(reporting, reportingScripts)).toEqual(['errorReporting']);
  });
});

test.describe('stream subscriptions', () => {
  test('each channel is subscribed once per connection, through start-up, a signed-in account and a market switch', async ({ page }) => {
    // an account created and signed in, the book, the account's channels and a market switch: up to 22 s, on two cores or a busy machine
    test.setTimeout(50_000);
    const watch = watchSubscriptions(page);
    // JSON frames both ways, so that the exchange's answers can be read here
    const { accountIndex } = await createAccountAndSignIn(page, { path: '/trade/ETH?encoding=json' });
    await expect(page.getByTestId('ob-bid-row-0')).toBeVisible({ timeout: 30_000 });
    await expect.poll(() => watch.answered(`account_all_orders/${accountIndex}`), { timeout: 30_000 }).toBe(true);
    await expect.poll(() => watch.answered('order_book@tier2/0')).toBe(true);

    // to another market and back on the same page: each switch unsubscribes the old market's channels first
    await switchMarket(page, 'btc', 'BTC');
    await expect.poll(() => watch.answered('order_book@tier2/1'), { timeout: 30_000 }).toBe(true);
    await switchMarket(page, 'eth', 'ETH');
    await expect(page.getByTestId('ob-bid-row-0')).toBeVisible({ timeout: 30_000 });
    await waitForPings(watch, 3);
    expect(watch.duplicates).toEqual([]);
  });
});

test.describe('dialogs over the trade page', () => {
  test('Modify and Close Position leave the chart and the order panel in place, never showing a loading state', async ({ page }) => {
    const watch = watchSubscriptions(page);
    const { accountIndex } = await createAccountAndSignIn(page, { collateral: '20000', path: '/trade/ETH?encoding=json' });
    await expect(page.getByTestId('ob-bid-row-0')).toBeVisible({ timeout: 30_000 });
    await placeMarketOrder(page, 'long', '0.5');
    await page.getByTestId('tab-positions').click();
    const ethRow = page.getByTestId('positions-table').locator('tbody tr[data-index]').filter({ hasText: 'ETH' });
    await expect(ethRow).toHaveCount(1, { timeout: 20_000 });
    await expect(page.getByTestId('trade-chart-area').locator('canvas').first()).toBeVisible({ timeout: 20_000 });

    // the chart and the order panel's content as they are now; every loading state shown from now on is counted
    await page.evaluate(() => {
      const w = window as unknown as { keptNodes: Element[]; loadingSeen: string[] };
      const chart = document.querySelector('[data-testid="trade-chart-area"]');
      const leverage = document.querySelector('[data-testid="leverage-button"]');
      if (!chart || !leverage) throw new Error('the chart or the order panel is missing');
      w.keptNodes = [chart, leverage];
      w.loadingSeen = [];
      const loading = (node: Element) => node.matches('[data-skeleton], [role="status"]') || node.querySelector('[data-skeleton], [role="status"]') !== null;
      new MutationObserver((records) => {
        for (const record of records)
          for (const node of record.addedNodes) {
            if (!(node instanceof Element) || !loading(node)) continue;
            const panel = node.closest('[data-testid^="grid-item-"]')?.getAttribute('data-testid') ?? 'page';
            if (panel === 'grid-item-TvAndCharts' || panel === 'grid-item-PlaceOrder' || panel === 'page') w.loadingSeen.push(panel);
          }
      }).observe(document.body, { childList: true, subtree: true });
    });
    const inPlace = () =>
      page.evaluate(() => {
        const w = window as unknown as { keptNodes: Element[]; loadingSeen: string[] };
        return { kept: w.keptNodes.map((n) => n.isConnected), loadingSeen: w.loadingSeen };
      });

    await ethRow.getByTestId('modify-sltp-button').click();
    await expect(page.getByTestId('position-tpsl-form')).toBeVisible();
    expect(await inPlace()).toEqual({ kept: [true, true], loadingSeen: [] });
    await page.keyboard.press('Escape');
    await expect(page.getByTestId('position-form-dialog')).toBeHidden();

    // Close Position: behind its dialog the order panel shows the inert form, then the order form again
    await ethRow.getByTestId('close-position-button').click();
    const closeDialog = page.getByTestId('position-form-dialog');
    await expect(closeDialog.getByTestId('order-form-size')).toHaveValue('0.5000');
    await expect(page.getByTestId('order-form-placeholder')).toBeVisible();
    await closeDialog.getByTestId('close-position-submit').click();
    await expect(closeDialog).toBeHidden({ timeout: 20_000 });
    await expect.poll(async () => (await accountState(accountIndex)).positions.filter((p: { position: string }) => Number(p.position) !== 0).length, { timeout: 20_000 }).toBe(0);
    await expect(page.getByTestId('order-form-placeholder')).toBeHidden();
    expect(await inPlace()).toEqual({ kept: [true, true], loadingSeen: [] });
    expect(watch.duplicates).toEqual([]);
  });
});
