// Strategies launched from the order panel of the built app against the testbed: an iceberg, a
// chase-limit and an advanced TWAP each go from the place button to a running strategy (its toast
// and its row); with three running on the standard tier the fourth launch is refused on the
// button; the orders they rest refuse manual cancel and modify (in the open orders and on the
// built-in chart's order line); a switch to another account stops
// them all and their orders leave the book. A TWAP reloaded in its middle is resumed and goes on
// to its end. The strategy worker's clock moves only when a case steps it (strategy_clock.ts), so
// that a TWAP's slices come as fast as the case asks for them.
import type { Locator, Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { journalMark, sent, sentSince } from './journal';
import { chartPrice, pillSegment } from './kline';
import { stepToNextAction, useSteppedStrategyClock } from './strategy_clock';
import { storedStrategies } from './strategy_db';
import { accountState, createAccountAndSignIn } from './test_wallet';

const RESUMED = 'Strategies resumed from your previous session.';
const TWAP = 'advanced-twap';
const LIMIT_TEXT = 'You can run at most 3 strategies on Standard Account.';
const MANAGED = 'This order is managed by a strategy and cannot be modified manually';

const toast = (page: Page, text: string) => page.locator('[data-sonner-toast]').filter({ hasText: text });


/** The account's order creates accepted by the testbed since the mark. */
async function createsSince(mark: number, accountIndex: number): Promise<number> {
  return (await sentSince(mark)).filter((t) => t.type === 14 && t.info.AccountIndex === accountIndex).length;
}

const openOrders = async (accountIndex: number): Promise<unknown[]> => (await accountState(accountIndex)).open_orders ?? [];

/** Presses the place button, confirming when the confirmation asks. */
async function press(page: Page): Promise<void> {
  const button = page.getByTestId('place-order-button');
  await expect(button).toBeEnabled({ timeout: 30_000 });
  await button.click();
  const confirm = page.getByTestId('confirm-order-modal');
  if (await confirm.isVisible({ timeout: 1_500 }).catch(() => false)) await confirm.getByTestId('confirm-order-button').click();
}

async function chooseType(page: Page, option: string): Promise<void> {
  await page.getByTestId('order-type-menu').click();
  await page.getByTestId(`order-type-option-${option}`).click();
}

async function fill(field: Locator, text: string): Promise<void> {
  await field.fill(text);
  await expect(field).toHaveValue(text);
}

/** The trade page's book is live: its best bid. */
async function bestBid(page: Page): Promise<number> {
  await expect(page.getByTestId('ob-bid-row-0')).toBeVisible({ timeout: 30_000 });
  return Number(await page.getByTestId('ob-bid-row-0').getAttribute('data-price'));
}

/** An iceberg of 0.5 ETH in chunks of 0.1 at the given price, else a buy resting 5 % under the book. */
async function launchIceberg(page: Page, at?: { price: string; side: 'long' | 'short' }): Promise<void> {
  const price = at?.price ?? String(Math.floor((await bestBid(page)) * 0.95));
  if (at) await page.getByTestId(`order-form-side-${at.side}`).click();
  await chooseType(page, 'iceberg');
  // the tab sits on the limit form and names itself in the type menu
  await expect(page.getByTestId('order-type-menu')).toHaveText('Iceberg');
  await expect(page.getByTestId('iceberg-fields')).toBeVisible();
  await fill(page.getByTestId('order-form-limit-price'), price);
  await fill(page.getByTestId('order-form-size'), '0.5');
  await fill(page.getByTestId('iceberg-chunk'), '0.1');
  // a unit change converts the typed chunk: 0.1 of 0.5 is 20 %, and back
  await page.getByTestId('iceberg-chunk-unit-percent').click();
  await expect(page.getByTestId('iceberg-chunk')).toHaveValue('20');
  await page.getByTestId('iceberg-chunk-unit-base').click();
  await expect(page.getByTestId('iceberg-chunk')).toHaveValue('0.1');
  await press(page);
}

/** A chase-limit buy of 2 ETH chasing the best bid within 1 %, 0.1 at a time. */
async function launchChase(page: Page): Promise<void> {
  await chooseType(page, 'chase-limit');
  await fill(page.getByTestId('order-form-size'), '2');
  await fill(page.getByTestId('chase-distance'), '1');
  await fill(page.getByTestId('chase-chunk'), '0.1');
  await press(page);
}

/** An advanced TWAP buy of `size` ETH over `minutes` minutes at one slice every 5 s. */
async function launchTwap(page: Page, size: string, minutes: string): Promise<void> {
  await chooseType(page, 'twap');
  const advanced = page.getByTestId('advanced-twap-switch');
  if ((await advanced.getAttribute('aria-checked')) !== 'true') await advanced.click();
  await expect(advanced).toHaveAttribute('aria-checked', 'true');
  await fill(page.getByTestId('order-form-runtime-hours'), '0');
  await fill(page.getByTestId('order-form-runtime-minutes'), minutes);
  await fill(page.getByTestId('order-form-size'), size);
  await press(page);
}

/** The strategy toast of a kind, with its market and side, in the running state. */
async function expectRunningToast(page: Page, title: string, rows: RegExp[], side = 'LONG'): Promise<void> {
  const card = toast(page, title).filter({ hasText: `ETH ${side}` });
  await expect(card.filter({ hasText: 'Running' })).toBeVisible({ timeout: 30_000 });
  for (const row of rows) await expect(card).toContainText(row);
}

const strategiesTable = async (page: Page) => {
  await page.getByTestId('tab-strategies').click();
  return page.getByTestId('strategies-table');
};

const rowOf = (table: Locator, kind: string) => table.locator('tr').filter({ hasText: kind });

test.describe('strategies launched from the order panel', () => {

  test('iceberg, chase-limit and TWAP run; the fourth is refused on the standard tier; their orders refuse manual cancel and modify; an account switch stops them', async ({ page }) => {
    // a sign-in and three strategies launched and followed, then an account switch: up to 42 s, on two cores or a busy machine
    test.setTimeout(90_000);
    page.on('dialog', (d) => void d.accept());
    await useSteppedStrategyClock(page);
    await page.setViewportSize({ width: 1440, height: 900 });
    const { accountIndex, subAccountIndex } = await createAccountAndSignIn(page, { collateral: '100000', path: '/trade/ETH', subAccountCollateral: '250' });

    // the iceberg rests its chunk at a price picked on the built-in chart, so that its line is at a known height
    const at = await chartPrice(page);
    await launchIceberg(page, at);
    await expectRunningToast(page, 'Iceberg', [/Size\s*0\.5/], at.side === 'long' ? 'LONG' : 'SHORT');
    // it adds a chunk at a time, each at that price (their lines drawn one over another)
    const prices = async () => [...new Set((await openOrders(accountIndex)).map((o) => Number((o as { price: string }).price)))];
    await expect.poll(prices, { timeout: 30_000 }).toEqual([Number(at.price)]);
    // the page counts the orders, so their lines are drawn
    await expect(page.getByTestId('tab-count-open_orders')).toHaveText(/\([1-9]\d*\)/, { timeout: 30_000 });

    // the cancel button of the iceberg's order line: refused with the error toast, nothing sent
    const mark = await journalMark();
    const cancelX = at.x + 12 + pillSegment(`Limit ${Number(at.price).toFixed(2)}`) + pillSegment('0.1000') + 11;
    await page.mouse.move(cancelX, at.y);
    await page.mouse.click(cancelX, at.y);
    await expect(toast(page, MANAGED)).toBeVisible({ timeout: 15_000 });
    expect((await sent('/api/v1/sendTx', mark)).filter((f) => f.tx_type === '15')).toEqual([]);
    expect(await prices()).toEqual([Number(at.price)]);
    await page.getByTestId('order-form-side-long').click();

    await launchChase(page);
    await expectRunningToast(page, 'Chase', [/Distance from/, /1%/]);

    // ten minutes at 5 s: 121 slices of 0.006 (each above the market's minimum order)
    await launchTwap(page, '0.726', '10');
    await expectRunningToast(page, 'TWAP', [/10m/, /5s/]);

    await expect(page.getByTestId('tab-count-strategies')).toHaveText('(3)', { timeout: 20_000 });
    const table = await strategiesTable(page);
    for (const kind of ['Iceberg', 'Chase', 'TWAP']) await expect(rowOf(table, kind)).toContainText('Running');
    // the TWAP's progress and its next slice move once its next slice is due
    const twap = rowOf(table, 'TWAP');
    const first = await twap.textContent();
    expect(await stepToNextAction(page, TWAP)).toBe('running');
    await expect.poll(async () => await twap.textContent(), { timeout: 30_000 }).not.toBe(first);

    // a fourth launch on the standard tier: disabled, saying why
    await chooseType(page, 'iceberg');
    await fill(page.getByTestId('order-form-limit-price'), String(Math.floor((await bestBid(page)) * 0.95)));
    await fill(page.getByTestId('order-form-size'), '0.5');
    await fill(page.getByTestId('iceberg-chunk'), '0.1');
    await expect(page.getByTestId('place-order-button')).toBeDisabled();
    await expect(page.getByTestId('place-order-reason')).toContainText(LIMIT_TEXT);
    await expect(page.getByTestId('place-order-tier-switch')).toBeVisible();

    // the strategies' resting orders: cancel and modify refused, saying why
    await page.getByTestId('tab-open_orders').click();
    const cancels = page.getByTestId('cancel-order-button');
    await expect(cancels.first()).toBeVisible({ timeout: 20_000 });
    for (const button of [...(await cancels.all()), ...(await page.getByTestId('modify-order-button').all())]) {
      await expect(button).toBeDisabled();
      await expect(button).toHaveAttribute('title', /managed by a strategy|strategy/i);
    }

    // switching to the wallet's sub-account stops every strategy of the main account
    const sub = subAccountIndex!;
    await page.getByTestId('wallet-menu-button').click();
    await page.getByTestId('wallet-menu-sub-accounts').click();
    await page.getByTestId(`account-row-switch-${sub}`).click();
    await expect(page.getByTestId('account-index')).toHaveText(`#${sub}`);
    await expect
      .poll(async () => Object.values(await storedStrategies(page)).map((r) => `${r.progress.status}: ${r.progress.reason ?? ''}`), { timeout: 30_000 })
      .toEqual(Array(3).fill('aborted: Stopped by account switch'));
    await expect.poll(async () => (await openOrders(accountIndex)).length, { timeout: 30_000 }).toBe(0);
  });

  test('a TWAP reloaded in its middle is resumed and goes on to its end', async ({ page }) => {
    // a sign-in and a TWAP stepped slice by slice, with a reload in its middle: up to 33 s, on two cores or a busy machine
    test.setTimeout(70_000);
    page.on('dialog', (d) => void d.accept());
    await useSteppedStrategyClock(page);
    const { accountIndex } = await createAccountAndSignIn(page, { collateral: '100000', path: '/trade/ETH' });
    const mark = await journalMark();
    // one minute at 5 s: 13 slices of 0.01, sent a slice a step
    await launchTwap(page, '0.13', '1');
    await expectRunningToast(page, 'TWAP', [/1m/, /5s/]);
    for (let k = 0; k < 13 && (await createsSince(mark, accountIndex)) < 3; k++) expect(await stepToNextAction(page, TWAP)).toBe('running');
    expect(await createsSince(mark, accountIndex)).toBeGreaterThanOrEqual(3);

    await page.reload();
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 60_000 });
    await expect(toast(page, RESUMED)).toBeVisible({ timeout: 30_000 });
    const resumedAt = await journalMark();
    const table = await strategiesTable(page);
    await expect(rowOf(table, 'TWAP')).toContainText(/Running|Completed/);
    // the resumed TWAP sends its later slices and completes
    let status = 'running';
    for (let k = 0; k < 30 && status === 'running'; k++) status = await stepToNextAction(page, TWAP);
    expect(status).toBe('completed');
    expect(await createsSince(resumedAt, accountIndex)).toBeGreaterThan(0);
    await expect(rowOf(table, 'TWAP')).toContainText('Completed', { timeout: 30_000 });
    const [record] = Object.values(await storedStrategies(page));
    expect(record.progress.status).toBe('completed');
    expect(record.progress.filledBaseAmount).toBeGreaterThan(0);
  });
});
