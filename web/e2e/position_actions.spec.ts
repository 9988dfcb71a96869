// A position's actions on the built page against the testbed: a market buy fills into a long; the
// leverage goes to 12.5x (one update-leverage of fraction 800); the margin mode is locked while the
// position is open; half the position is closed at market from its row; the rest is reversed into a
// short of the same size; a take-profit and a stop-loss go as one grouped transaction of two orders
// tied to the position.
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { journalMark, sentSince } from './journal';
import { createAccountAndSignIn, placeMarketOrder, TESTBED } from './test_wallet';

const ETH = 0;

async function control(path: string): Promise<any> {
  const res = await fetch(`${TESTBED}/__testbed${path}`);
  return res.json();
}

async function accountState(accountIndex: number): Promise<any> {
  return control(`/accounts/state?index=${accountIndex}`);
}

/** The ETH position as signed size (0 without one). */
async function ethPosition(accountIndex: number): Promise<number> {
  const p = (await accountState(accountIndex)).positions.find((x: any) => x.market_id === ETH);
  return p ? Number(p.position) * p.sign : 0;
}

async function bestPrices(page: Page): Promise<{ ask: number; bid: number }> {
  return {
    ask: Number(await page.getByTestId('ob-ask-row-0').getAttribute('data-price')),
    bid: Number(await page.getByTestId('ob-bid-row-0').getAttribute('data-price')),
  };
}

const ethRow = (page: Page) => page.getByTestId('positions-table').locator('tbody tr[data-index]').filter({ hasText: 'ETH' });

test.describe('position actions', () => {
  test('buy into a long, 12.5x, margin mode locked, close half, reverse, then TP/SL tied to the position', async ({ page }) => {
    const { accountIndex } = await createAccountAndSignIn(page, { collateral: '20000', path: '/trade/ETH' });
    await expect(page.getByTestId('ob-bid-row-0')).toBeVisible({ timeout: 30_000 });

    // a market buy of 0.5 ETH fills into a long
    await placeMarketOrder(page, 'long', '0.5');
    await expect.poll(() => ethPosition(accountIndex), { timeout: 20_000 }).toBe(0.5);
    await page.getByTestId('tab-positions').click();
    await expect(ethRow(page)).toHaveCount(1, { timeout: 20_000 });

    // leverage 12.5x: one update-leverage with fraction 800 in the market's (cross) mode
    let mark = await journalMark();
    await page.getByTestId('leverage-button').click();
    await page.getByTestId('leverage-input').fill('12.5');
    await page.getByTestId('leverage-confirm').click();
    await expect.poll(async () => (await sentSince(mark)).map((t) => [t.type, t.info.InitialMarginFraction, t.info.MarginMode]), { timeout: 20_000 }).toEqual([[20, 800, 0]]);
    await expect(page.getByTestId('leverage-dialog')).toBeHidden();
    await expect(page.getByTestId('leverage-button')).toHaveText('12.5x', { timeout: 20_000 });

    // the margin mode cannot change while the position is open
    await page.getByTestId('margin-mode-button').click();
    await expect(page.getByTestId('margin-mode-blocked')).toHaveText('Close your ETH position to switch margin mode.');
    await expect(page.getByTestId('margin-mode-isolated')).toBeDisabled();
    await page.keyboard.press('Escape');
    await expect(page.getByTestId('margin-mode-dialog')).toBeHidden();

    // close half at market from the row: a reduce-only sell of 0.25
    mark = await journalMark();
    await ethRow(page).getByTestId('close-position-button').click();
    const closeDialog = page.getByTestId('position-form-dialog');
    await expect(closeDialog.getByTestId('order-form-size')).toHaveValue('0.5000');
    await closeDialog.getByTestId('order-form-size').fill('0.25');
    await closeDialog.getByTestId('close-position-submit').click();
    await expect.poll(() => ethPosition(accountIndex), { timeout: 20_000 }).toBe(0.25);
    const [close] = await sentSince(mark);
    const c = close.info.OrderInfo;
    expect([close.type, c.IsAsk, c.ReduceOnly, c.Type]).toEqual([14, 1, 1, 1]);
    await expect(closeDialog).toBeHidden();

    // reverse: a market sell of twice the position flips it into a short of the same size
    await expect(ethRow(page)).toContainText('0.25', { timeout: 20_000 });
    mark = await journalMark();
    await ethRow(page).getByTestId('reverse-position-button').click();
    const reverse = page.getByTestId('reverse-position-dialog');
    await expect(reverse.getByTestId('reverse-order-size')).toHaveText('0.5000 ETH');
    await reverse.getByTestId('reverse-position-submit').click();
    await expect.poll(() => ethPosition(accountIndex), { timeout: 20_000 }).toBe(-0.25);
    const [flip] = await sentSince(mark);
    const f = flip.info.OrderInfo;
    expect([flip.type, f.IsAsk, f.ReduceOnly, f.Type, f.TimeInForce]).toEqual([14, 1, 0, 1, 0]);

    // TP/SL of the short: both triggers go as one grouped (OCO) transaction of two tied orders
    const { ask, bid } = await bestPrices(page);
    const mid = (ask + bid) / 2;
    mark = await journalMark();
    await ethRow(page).getByTestId('modify-sltp-button').click();
    const form = page.getByTestId('position-tpsl-form');
    await form.getByTestId('position-tp-trigger').fill((mid * 0.9).toFixed(2));
    await form.getByTestId('position-sl-trigger').fill((mid * 1.1).toFixed(2));
    // above a short's entry the stop loses and below it the take-profit gains, in amount and ROI alike
    await expect(form.getByTestId('position-sl-pnl')).toHaveText(/^-\$\d+\.\d{2} \| -\d+\.\d{2}% ROI$/);
    await expect(form.getByTestId('position-tp-pnl')).toHaveText(/^\$\d+\.\d{2} \| \+\d+\.\d{2}% ROI$/);
    await form.getByTestId('position-tpsl-submit').click();
    await expect.poll(async () => (await sentSince(mark)).map((t) => [t.type, t.info.GroupingType, t.info.Orders?.length]), { timeout: 20_000 }).toEqual([[28, 2, 2]]);
    await expect
      .poll(
        async () =>
          (await accountState(accountIndex)).open_orders
            .filter((o: any) => o.market_index === ETH && o.trigger_status === 'mark-price' && Number(o.initial_base_amount) === 0)
            .map((o: any) => o.type)
            .sort(),
        { timeout: 20_000 },
      )
      .toEqual(['stop-loss-limit', 'take-profit-limit']);
    await expect.poll(async () => (await accountState(accountIndex)).positions.find((p: any) => p.market_id === ETH)?.position_tied_order_count, { timeout: 10_000 }).toBe(2);
  });
});
