// Strategy tabs in Chromium: two pages of one browser profile share the strategy records through
// IndexedDB and broadcast channels and elect one leader through Web Locks. A harness page runs the
// page's store, tab coordinator and manager with a stand-in worker; it is built into a temporary
// folder and served on its own port.
import type { BrowserContext, Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { serveHarness } from './harness_server';

const OTHER_TAB = 'Strategies are running in another tab. Close it to launch one here.';

const served = serveHarness(new URL('./strategies_harness/vite.config.ts', import.meta.url));

interface Harness {
  loaded(): Promise<void>;
  start(id: string): Promise<string>;
  stop(id: string): Promise<string>;
  remove(id: string): Promise<string>;
  resume(): Promise<number>;
  isLeader(): boolean;
  status(id: string): string | null;
  ids(): string[];
  workers(): { received: string[]; terminated: boolean }[];
  toasts(): string[];
}

type H = { harness: Harness };

async function open(context: BrowserContext, query = ''): Promise<Page> {
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  page.on('dialog', (d) => void d.accept());
  await page.goto(`${served.origin}/${query}`);
  await page.waitForFunction(() => 'harness' in window);
  await page.evaluate(() => (window as unknown as H).harness.loaded());
  return page;
}

const harness = <T>(page: Page, fn: (h: Harness, arg: string) => T | Promise<T>, arg = '') =>
  page.evaluate(([source, a]) => new Function('h', 'a', `return (${source})(h, a)`)((window as unknown as H).harness, a) as T, [fn.toString(), arg] as const);

const engineLocks = (page: Page) =>
  page.evaluate(async () => (await navigator.locks.query()).held?.filter((l) => l.name === 'quarvel-strategy-engine').length ?? 0);

test.describe('strategies across tabs', () => {
  test('two tabs starting at once: one leads; the other gets the other-tab text, and its stop and remove reach the leader', async ({ context }) => {
    const [a, b] = await Promise.all([open(context), open(context)]);
    const [startA, startB] = await Promise.all([harness(a, (h) => h.start('a')), harness(b, (h) => h.start('b'))]);
    expect([startA, startB].sort()).toEqual(['ok', OTHER_TAB].sort());
    expect(await engineLocks(a)).toBe(1);
    const [leader, follower, id] = startA === 'ok' ? [a, b, 'a'] : [b, a, 'b'];
    await expect.poll(() => harness(follower, (h, i) => h.status(i), id)).toBe('running');

    expect(await harness(follower, (h, i) => h.start(`${i}-2`), id)).toBe(OTHER_TAB);
    expect(await harness(follower, (h, i) => h.stop(i), id)).toBe('ok');
    await expect.poll(() => harness(leader, (h) => h.workers()[0].received)).toContain(`stop:${id}`);
    await expect.poll(() => harness(follower, (h, i) => h.status(i), id)).toBe('aborted');

    // the leader's worker went idle: the leader let go, so the follower removes the record itself
    await expect.poll(() => engineLocks(a)).toBe(0);
    await harness(follower, (h, i) => h.remove(i), id);
    const removedAt = Date.now();
    await expect.poll(() => harness(leader, (h) => h.ids()), { timeout: 150, intervals: [10] }).toEqual([]);
    expect(Date.now() - removedAt).toBeLessThan(1_000);
  });

  test('the leader closes: focusing the follower resumes its strategy; records survive a reload', async ({ context }) => {
    const a = await open(context);
    expect(await harness(a, (h) => h.start('r'))).toBe('ok');
    const b = await open(context);
    await expect.poll(() => harness(b, (h) => h.status('r'))).toBe('running');
    await a.close();
    await b.evaluate(() => window.dispatchEvent(new Event('focus')));
    await expect.poll(() => harness(b, (h) => h.workers()[0]?.received ?? [])).toContain('start:r');
    expect(await harness(b, (h) => h.isLeader())).toBe(true);

    await b.reload();
    await b.waitForFunction(() => 'harness' in window);
    await b.evaluate(() => (window as unknown as H).harness.loaded());
    expect(await harness(b, (h) => h.status('r'))).toBe('running');
    expect(await harness(b, (h) => h.resume())).toBe(1);
  });

  test('a worker that never initialises is replaced after 150 s', async ({ context }) => {
    const page = await context.newPage();
    await page.clock.install();
    await page.goto(`${served.origin}/?worker=neverInit`);
    await page.waitForFunction(() => 'harness' in window);
    await page.evaluate(() => (window as unknown as H).harness.loaded());
    expect(await harness(page, (h) => h.start('x'))).toBe('ok');
    await page.clock.fastForward(149_000);
    expect(await harness(page, (h) => h.workers().length)).toBe(1);
    await page.clock.runFor(2_000);
    const workers = await harness(page, (h) => h.workers());
    expect(workers.length).toBe(2);
    expect(workers[0].terminated).toBe(true);
  });
});
