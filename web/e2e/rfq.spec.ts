// The request for quote on the built page against the testbed: a standard account approves the
// advanced-order fee once (an integrator approval, kind 45), asks for a quote, two makers watch and
// one provides liquidity, and "Execute Quote" sends a market order carrying the integrator fees,
// after which the request is marked order_created. The makers' script is put back afterwards.
import { expect, test } from './fixtures';
import { control, createAccountAndSignIn } from './test_wallet';

const fieldsOf = (e: { fields: [string, string][] }) => Object.fromEntries(e.fields);

async function journalMark(): Promise<number> {
  const { entries } = await control('/journal');
  return entries.at(-1)?.seq ?? 0;
}

async function sent(path: string, mark: number): Promise<Record<string, string>[]> {
  return (await control(`/journal?path=${encodeURIComponent(path)}&method=POST&since=${mark}`)).entries.map(fieldsOf);
}

test.describe('request for quote', () => {
  test.beforeEach(() => test.setTimeout(180_000));
  test.afterEach(async () => {
    await control('/rfq', { acknowledge: 0, provide: 0, pass: 0, delay_ms: 200, expire_ms: 60_000 });
  });

  test('approve the fee, request, two makers watch and one provides: "Execute Quote" sends a market order with the integrator fees', async ({ page }) => {
    await control('/rfq', { acknowledge: 2, provide: 1, pass: 0, delay_ms: 300, expire_ms: 120_000 });
    const { accountIndex } = await createAccountAndSignIn(page, { path: '/trade/ETH' });
    const form = page.getByTestId('order-form');
    await expect(form).toBeVisible({ timeout: 30_000 });
    await form.getByTestId('order-type-tab-rfq').click();
    await form.getByTestId('order-form-size').fill('0.5');
    const mark = await journalMark();

    // a standard account approves the fee first
    await expect(page.getByTestId('rfq-request')).toBeEnabled({ timeout: 30_000 });
    await page.getByTestId('rfq-request').click();
    await page.getByTestId('advanced-fee-approve').click();
    await expect(page.getByTestId('advanced-fee-dialog')).toBeHidden({ timeout: 30_000 });
    const approvals = (await sent('/api/v1/sendTx', mark)).filter((f) => f.tx_type === '45');
    expect(approvals).toHaveLength(1);
    const integrator = Number(JSON.parse(approvals[0].tx_info).IntegratorAccountIndex);
    expect(integrator).toBeGreaterThan(0);

    await page.getByTestId('rfq-request').click();
    await expect(page.getByTestId('rfq-card-status')).toHaveText('Quotes Ready', { timeout: 30_000 });
    const beforeOrder = await journalMark();
    await page.getByTestId('rfq-execute').click();

    await expect.poll(async () => (await sent('/api/v1/sendTx', beforeOrder)).filter((f) => f.tx_type === '14').length, { timeout: 30_000 }).toBe(1);
    const [order] = (await sent('/api/v1/sendTx', beforeOrder)).filter((f) => f.tx_type === '14');
    const info = JSON.parse(order.tx_info.replace(/"(ClientOrderIndex|Index)":(\d+)/g, '"$1":"$2"'));
    expect([info.AccountIndex, info.OrderInfo.MarketIndex, info.OrderInfo.IsAsk, info.OrderInfo.Type, info.OrderInfo.TimeInForce]).toEqual([accountIndex, 0, 0, 1, 0]);
    // attribute 1 names the approved integrator that charges the fee; the order went through, so the
    // exchange accepted the approval
    expect(Number(info.L2TxAttributes['1'])).toBe(integrator);
    await expect.poll(async () => (await sent('/api/v1/rfq/update', beforeOrder)).map((f) => f.status), { timeout: 30_000 }).toEqual(['order_created']);
  });
});
