// The request for quote on the built page against the testbed: a standard account approves the
// advanced-order fee once (an integrator approval, kind 45), asks for a quote, two makers watch and
// one provides liquidity, and "Execute Quote" sends a market order carrying the integrator fees,
// after which the request is marked order_created. A second quote for selling the long is then
// executed from the position's close form, whose close button reads "Execute Quote": a reduce-only
// sell with the same fees. The makers' script is put back afterwards.
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { journalMark, sent, sentSince } from './journal';
import { control, createAccountAndSignIn } from './test_wallet';

/** The create-order transactions sent since `mark`, their info read with big indices as text. */
async function ordersSince(mark: number): Promise<any[]> {
  return (await sentSince(mark)).filter((t) => t.type === 14).map((t) => t.info);
}

async function ethPosition(accountIndex: number): Promise<number> {
  const p = (await control(`/accounts/state?index=${accountIndex}`)).positions.find((x: { market_id: number }) => x.market_id === 0);
  return p ? Number(p.position) * p.sign : 0;
}

const ethRow = (page: Page) => page.getByTestId('positions-table').locator('tbody tr[data-index]').filter({ hasText: 'ETH' });

test.describe('request for quote', () => {
  test.afterEach(async () => {
    await control('/rfq', { acknowledge: 0, provide: 0, pass: 0, delay_ms: 200, expire_ms: 60_000 });
  });

  test('approve the fee, request, two makers watch and one provides: "Execute Quote" buys with the integrator fees; the close form executes a second quote', async ({ page }) => {
    // a fee approval, two quotes requested, provided and executed, each signed: up to 21 s, on two cores or a busy machine
    test.setTimeout(50_000);
    await control('/rfq', { acknowledge: 2, provide: 1, pass: 0, delay_ms: 300, expire_ms: 120_000 });
    const { accountIndex } = await createAccountAndSignIn(page, { path: '/trade/ETH' });
    const form = page.getByTestId('order-form');
    await expect(form).toBeVisible({ timeout: 30_000 });
    await form.getByTestId('order-type-tab-rfq').click();
    await form.getByTestId('order-form-side-long').click();
    await form.getByTestId('order-form-size').fill('0.5');
    const mark = await journalMark();

    // a standard account approves the fee first (once its tier is known)
    await expect(page.getByTestId('rfq-panel')).toHaveAttribute('data-fee-requirement', 'required', { timeout: 30_000 });
    await expect(page.getByTestId('rfq-request')).toBeEnabled({ timeout: 30_000 });
    await page.getByTestId('rfq-request').click();
    await page.getByTestId('advanced-fee-approve').click();
    await expect(page.getByTestId('advanced-fee-dialog')).toBeHidden({ timeout: 30_000 });
    const approvals = (await sent('/api/v1/sendTx', mark)).filter((f) => f.tx_type === '45');
    expect(approvals).toHaveLength(1);
    const integrator = Number(JSON.parse(approvals[0].tx_info).IntegratorAccountIndex);
    expect(integrator).toBeGreaterThan(0);

    await expect(page.getByTestId('rfq-panel')).toHaveAttribute('data-fee-requirement', 'notRequired', { timeout: 30_000 });
    await page.getByTestId('rfq-request').click();
    await expect(page.getByTestId('rfq-card-status')).toHaveText('Quotes Ready', { timeout: 30_000 });
    const beforeOrder = await journalMark();
    await page.getByTestId('rfq-execute').click();

    await expect.poll(async () => (await ordersSince(beforeOrder)).length, { timeout: 30_000 }).toBe(1);
    const [order] = await ordersSince(beforeOrder);
    expect([order.AccountIndex, order.OrderInfo.MarketIndex, order.OrderInfo.IsAsk, order.OrderInfo.Type, order.OrderInfo.TimeInForce]).toEqual([accountIndex, 0, 0, 1, 0]);
    // attribute 1 names the approved integrator that charges the fee; the order went through, so the
    // exchange accepted the approval
    expect(Number(order.L2TxAttributes['1'])).toBe(integrator);
    await expect.poll(async () => (await sent('/api/v1/rfq/update', beforeOrder)).map((f) => f.status), { timeout: 30_000 }).toEqual(['order_created']);
    await expect.poll(() => ethPosition(accountIndex), { timeout: 30_000 }).toBe(0.5);

    // a quote for selling the whole long follows the close form, whose button executes it
    await expect(page.getByTestId('rfq-card-status')).toBeHidden({ timeout: 30_000 });
    await form.getByTestId('order-form-side-short').click();
    await form.getByTestId('order-form-size').fill('0.5');
    await page.getByTestId('rfq-request').click();
    await expect(page.getByTestId('rfq-card-status')).toHaveText('Quotes Ready', { timeout: 30_000 });
    await page.getByTestId('tab-positions').click();
    await ethRow(page).getByTestId('close-position-button').click();
    const closeForm = page.getByTestId('close-position-form');
    await expect(closeForm.getByTestId('order-form-size')).toHaveValue('0.5000');
    await expect(closeForm.getByTestId('close-rfq-panel').getByTestId('rfq-status')).toContainText('Quotes Ready');
    await expect(closeForm.getByTestId('close-position-submit')).toHaveText('Execute Quote');
    const beforeClose = await journalMark();
    await closeForm.getByTestId('close-position-submit').click();
    await expect.poll(async () => (await ordersSince(beforeClose)).length, { timeout: 30_000 }).toBe(1);
    const [close] = await ordersSince(beforeClose);
    expect([close.OrderInfo.IsAsk, close.OrderInfo.ReduceOnly, close.OrderInfo.Type, Number(close.L2TxAttributes['1'])]).toEqual([1, 1, 1, integrator]);
    await expect.poll(() => ethPosition(accountIndex), { timeout: 30_000 }).toBe(0);
    await expect.poll(async () => (await sent('/api/v1/rfq/update', beforeClose)).map((f) => f.status), { timeout: 30_000 }).toEqual(['order_created']);
  });
});
