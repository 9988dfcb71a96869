// Strategies in the built app against the testbed: a running iceberg left by an earlier page life
// (its record in the strategy database) is resumed at start by the real worker and kind; the
// strategies tab shows it live in two tabs; abort, abort all, remove, a key refresh and the other
// tab's abort stop it, and its resting orders are cancelled on the exchange.
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { journalMark, sent, txInfo } from './journal';
import { storedStrategy as storedRecord, writeStrategyRecords as writeRecords } from './strategy_db';
import { accountState, connectTestWallet, createTestbedAccount, installTestWallet } from './test_wallet';

const RESUMED = 'Strategies resumed from your previous session.';

/** An iceberg buy of 0.5 ETH in chunks of 0.1, resting at 3,150 (below the testbed's 3,200). */
function icebergRecord(id: string, accountIndex: number, limitPrice = 3150) {
  const config = {
    accountIndex,
    marketId: 0,
    isAsk: 0,
    totalSize: 0.5,
    reduceOnly: false,
    postOnly: true,
    restingChunkBaseAmount: 0.1,
    repriceIntervalMs: 5_000,
    limitPrice,
    maxRestingOrders: 10,
  };
  return {
    id,
    kind: 'iceberg',
    config,
    createdAt: Date.now(),
    progress: { status: 'running', totalBaseAmount: 0.5, filledBaseAmount: 0, filledQuoteAmount: 0, makerBaseAmount: 0, makerBaseAmountV2: 0, takerBaseAmountV2: 0, nextActionAt: null },
    workingOrders: {},
  };
}

const openOrderCount = async (accountIndex: number): Promise<number> => ((await accountState(accountIndex)).open_orders ?? []).length;

const toast = (page: Page, text: string) => page.locator('[data-sonner-toast]').filter({ hasText: text });

/** Signs in on the trade page, leaves running icebergs (3,150, then 10 lower each) in the database and reloads. */
async function resumedIceberg(page: Page, ...ids: string[]): Promise<{ accountIndex: number; privateKey: `0x${string}` }> {
  const wallet = await installTestWallet(page);
  const accountIndex = await createTestbedAccount(wallet.address, '100000');
  await page.goto('/trade/ETH');
  await connectTestWallet(page);
  await expect(page.getByTestId('authentication-dialog')).toBeVisible({ timeout: 30_000 });
  await page.getByTestId('auth-main-button').click();
  await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 30_000 });
  await expect(page.getByTestId('authentication-dialog')).toBeHidden({ timeout: 15_000 });
  await writeRecords(page, ids.map((id, k) => icebergRecord(id, accountIndex, 3150 - 10 * k)));
  await page.reload();
  await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 90_000 });
  await expect(toast(page, RESUMED)).toBeVisible({ timeout: 30_000 });
  return { accountIndex, privateKey: wallet.privateKey };
}

/** The order indexes of a stored strategy's working orders. */
async function workingOrderIndexes(page: Page, id: string): Promise<string[]> {
  const orders = Object.values((await storedRecord(page, id))?.workingOrders ?? {}) as { order_index: number | string }[];
  return orders.map((o) => String(o.order_index)).sort();
}

/** The order indexes the account asked the exchange to cancel since the mark. */
async function cancelledSince(mark: number, accountIndex: number): Promise<string[]> {
  const infos = (await sent('/api/v1/sendTx', mark)).filter((f) => f.tx_type === '15').map((f) => txInfo(f.tx_info));
  return infos.filter((i) => i.AccountIndex === accountIndex).map((i) => String(i.Index));
}

async function strategiesTab(page: Page) {
  await page.getByTestId('tab-strategies').click();
  return page.getByTestId('strategies-table');
}

test.describe('strategies in the app', () => {

  test('two running icebergs resume at start, rest their chunks, show in the tab; abort stops one and abort all the other, each cancelling its orders; remove drops the rows', async ({ page }) => {
    // a sign-in, two icebergs resumed and their chunks followed until both are stopped: up to 23 s, on two cores or a busy machine
    test.setTimeout(60_000);
    page.on('dialog', (d) => void d.accept());
    const { accountIndex } = await resumedIceberg(page, 'ice-1', 'ice-1b');
    await expect(page.getByTestId('tab-count-strategies')).toHaveText('(2)');
    const table = await strategiesTab(page);
    await expect(table).toContainText('Iceberg');
    await expect(page.getByTestId('abort-strategy')).toHaveCount(2);
    // the leading tab says so while its strategies run
    const runningBanner = page.getByTestId('billboard-item-running-strategy');
    await expect(runningBanner).toContainText('Strategies are running in this browser. Keep this tab open for them to continue.');
    await expect.poll(() => openOrderCount(accountIndex), { timeout: 30_000 }).toBeGreaterThan(1);
    for (const id of ['ice-1', 'ice-1b']) await expect.poll(async () => (await workingOrderIndexes(page, id)).length, { timeout: 15_000 }).toBeGreaterThan(0);
    const statuses = async () => Object.fromEntries(await Promise.all(['ice-1', 'ice-1b'].map(async (id) => [id, (await storedRecord(page, id))?.progress.status])));

    // abort on one row: that strategy alone stops, and its working orders (as they stood) are cancelled
    const working = { 'ice-1': await workingOrderIndexes(page, 'ice-1'), 'ice-1b': await workingOrderIndexes(page, 'ice-1b') };
    let mark = await journalMark();
    await page.getByTestId('abort-strategy').first().click();
    await expect.poll(async () => Object.values(await statuses()).sort(), { timeout: 20_000 }).toEqual(['aborted', 'running']);
    const now = await statuses();
    const aborted = now['ice-1'] === 'aborted' ? 'ice-1' : 'ice-1b';
    const other = aborted === 'ice-1' ? 'ice-1b' : 'ice-1';
    expect((await storedRecord(page, aborted))?.progress).toMatchObject({ status: 'aborted', reason: 'Stopped by user' });
    await expect(page.getByTestId('tab-count-strategies')).toHaveText('(1)');
    await expect.poll(() => cancelledSince(mark, accountIndex), { timeout: 30_000 }).toEqual(expect.arrayContaining(working[aborted]));
    expect((await cancelledSince(mark, accountIndex)).filter((i) => working[other].includes(i))).toEqual([]);
    expect(await openOrderCount(accountIndex)).toBeGreaterThan(0);

    // abort all: the other one stops too, its working orders are cancelled and nothing rests
    mark = await journalMark();
    await page.getByTestId('abort-all-strategies').click();
    await expect.poll(async () => (await storedRecord(page, other))?.progress, { timeout: 20_000 }).toMatchObject({ status: 'aborted', reason: 'Stopped by user' });
    await expect(table).not.toContainText('Running', { timeout: 10_000 });
    await expect.poll(() => cancelledSince(mark, accountIndex), { timeout: 30_000 }).toEqual(expect.arrayContaining(working[other]));
    await expect.poll(() => openOrderCount(accountIndex), { timeout: 30_000 }).toBe(0);
    await expect(page.getByTestId('tab-count-strategies')).toBeHidden();
    await expect(page.getByTestId('abort-all-strategies')).toBeHidden();
    await expect(runningBanner).toBeHidden();

    await page.getByTestId('remove-strategy').first().click();
    await expect(page.getByTestId('remove-strategy')).toHaveCount(1, { timeout: 10_000 });
    await page.getByTestId('remove-strategy').click();
    await expect(page.getByTestId('table-empty')).toBeVisible({ timeout: 10_000 });
    for (const id of ['ice-1', 'ice-1b']) await expect.poll(() => storedRecord(page, id)).toBeNull();
  });

  test('a second tab shows the same row live; its abort stops the strategy run by the first', async ({ page, context }) => {
    // a sign-in, a strategy in one tab followed and stopped from a second: up to 28 s, on two cores or a busy machine
    test.setTimeout(60_000);
    page.on('dialog', (d) => void d.accept());
    const { accountIndex, privateKey } = await resumedIceberg(page, 'ice-2');
    await expect.poll(() => openOrderCount(accountIndex), { timeout: 30_000 }).toBeGreaterThan(0);

    const second = await context.newPage();
    second.on('dialog', (d) => void d.accept());
    // the same wallet, remembered key and strategy database in a second tab
    await installTestWallet(second, { privateKey });
    await second.goto('/trade/ETH');
    // connecting again asks for no signature: the remembered key signs in
    await connectTestWallet(second);
    await expect(second.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 60_000 });
    const table = await strategiesTab(second);
    await expect(table).toContainText('Running', { timeout: 20_000 });
    await second.getByTestId('abort-strategy').click();

    await expect(await strategiesTab(page)).toContainText('Aborted', { timeout: 30_000 });
    await expect(table).toContainText('Aborted', { timeout: 10_000 });
    await expect.poll(() => openOrderCount(accountIndex), { timeout: 30_000 }).toBe(0);
  });

  test('a key refresh on the API keys page stops the running strategy before it signs', async ({ page }) => {
    // a sign-in, a strategy started and a key refreshed and signed: up to 19 s, on two cores or a busy machine
    test.setTimeout(60_000);
    page.on('dialog', (d) => void d.accept());
    const { accountIndex } = await resumedIceberg(page, 'ice-3');
    await expect.poll(() => openOrderCount(accountIndex), { timeout: 30_000 }).toBeGreaterThan(0);
    const before = (await accountState(accountIndex)).api_keys[0].public_key as string;

    // inside the page, so that the strategy keeps running
    await page.evaluate(() => {
      history.pushState({}, '', '/apikeys');
      dispatchEvent(new PopStateEvent('popstate'));
    });
    await page.getByTestId('refresh-key-0').click();
    await page.getByTestId('generate-key-confirm').click();
    await expect(page.getByTestId('generate-key-dialog')).toBeHidden({ timeout: 60_000 });
    await expect.poll(async () => (await accountState(accountIndex)).api_keys[0].public_key, { timeout: 20_000 }).not.toBe(before);
    expect((await storedRecord(page, 'ice-3'))?.progress).toMatchObject({ status: 'aborted', reason: 'Stopped for a signing operation' });
    expect(await openOrderCount(accountIndex)).toBe(0);
  });
});
