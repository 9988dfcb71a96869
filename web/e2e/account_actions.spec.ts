// The account tables' actions on the built page against the testbed: a signed-in account with
// resting orders set through the control API extends an order's expiry. The testbed's journal shows what the page sent; its state shows the effect.
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { createAccountAndSignIn, TESTBED } from './test_wallet';

async function control(path: string, body?: unknown): Promise<any> {
  const res = await fetch(`${TESTBED}/__testbed${path}`, {
    method: body === undefined ? 'GET' : 'POST',
    ...(body !== undefined ? { headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) } : {}),
  });
  const answer = await res.json();
  if (!res.ok) throw new Error(`${path}: ${JSON.stringify(answer)}`);
  return answer;
}

async function journalMark(): Promise<number> {
  const { entries } = await control('/journal');
  return entries.at(-1)?.seq ?? 0;
}

/** The transaction types the page posted since the mark, single and batched. */
async function sentTypes(mark: number): Promise<number[]> {
  const single = (await control(`/journal?path=${encodeURIComponent('/api/v1/sendTx')}&method=POST&since=${mark}`)).entries;
  const batch = (await control(`/journal?path=${encodeURIComponent('/api/v1/sendTxBatch')}&method=POST&since=${mark}`)).entries;
  const types: { seq: number; types: number[] }[] = [];
  for (const e of single) types.push({ seq: e.seq, types: [Number(Object.fromEntries(e.fields).tx_type)] });
  for (const e of batch) types.push({ seq: e.seq, types: JSON.parse(Object.fromEntries(e.fields).tx_types) as number[] });
  return types.sort((a, b) => a.seq - b.seq).flatMap((x) => x.types);
}

const state = (index: number) => control(`/accounts/state?index=${index}`);

async function openTrade(page: Page): Promise<void> {
  await page.goto('/trade/ETH');
  await expect(page.getByTestId('user-orders-table')).toBeVisible({ timeout: 30_000 });
}

test.describe('account table actions on the testbed', () => {
  test.beforeEach(() => test.setTimeout(180_000));

  test('extend an order expiry (premium session): cancelled and placed again 28 days out', async ({ page }) => {
    const { accountIndex } = await createAccountAndSignIn(page, { collateral: '100000' });
    await control('/accounts/state', { index: accountIndex, tier: 1 });
    const soon = Date.now() + 2 * 86_400_000;
    const [orderId] = (await control('/accounts/orders', { index: accountIndex, orders: [{ market_id: 0, side: 'buy', price: 100_000, size: 100, expiry_ms: soon }] })).order_ids;
    await openTrade(page);
    await page.getByTestId('tab-open_orders').click();
    const extend = page.getByTestId('extend-order-button');
    await expect(extend).toBeEnabled({ timeout: 30_000 });
    // within 3 days of expiry: the warning colour
    await expect(extend).toHaveClass(/text-warn/);

    const mark = await journalMark();
    await extend.click();
    await page.getByTestId('extend-order-modal').getByTestId('extend-order-confirm').click();
    await expect.poll(() => sentTypes(mark), { timeout: 30_000 }).toEqual([15, 14]);
    await expect(page.getByText('Order extended')).toBeVisible({ timeout: 30_000 });
    const open = (await state(accountIndex)).open_orders;
    expect(open).toHaveLength(1);
    expect(open[0].order_id).not.toBe(orderId);
    expect(open[0].order_expiry).toBeGreaterThan(Date.now() + 27 * 86_400_000);
  });
});
