// The atomic basket and the spot swap on the built page against the testbed: a basket of two longs
// and a short goes out as one batch of three market orders, each fills, and the status panel closes
// by itself; a swap buy sends one immediate-or-cancel market order and empties its "From" field.
// Each case makes its own account and leaves the testbed's markets as they were.
import { expect, test } from './fixtures';
import { control, createAccountAndSignIn } from './test_wallet';

async function journalMark(): Promise<number> {
  const { entries } = await control('/journal');
  return entries.at(-1)?.seq ?? 0;
}

const fieldsOf = (e: { fields: [string, string][] }) => Object.fromEntries(e.fields);
// order indexes pass 2^53: read them as text
const txInfo = (text: string) => JSON.parse(text.replace(/"(ClientOrderIndex|Index)":(\d+)/g, '"$1":"$2"'));

async function sent(path: string, mark: number): Promise<Record<string, string>[]> {
  return (await control(`/journal?path=${encodeURIComponent(path)}&method=POST&since=${mark}`)).entries.map(fieldsOf);
}

test.describe('atomic basket and swap', () => {
  test.beforeEach(() => test.setTimeout(180_000));

  test('two longs and a short: one batch of three market orders, all filled, the status closes by itself', async ({ page }) => {
    const { accountIndex } = await createAccountAndSignIn(page, { path: '/trade/ETH' });
    await expect(page.getByTestId('order-form')).toBeVisible({ timeout: 30_000 });
    await page.getByTestId('order-type-menu').click();
    await page.getByTestId('order-type-option-atomic').click();
    await expect(page.getByTestId('atomic-panel')).toBeVisible();

    await page.getByTestId('atomic-group-longs-open').click();
    const picker = page.getByTestId('atomic-picker');
    await picker.getByTestId('atomic-picker-long-0').click();
    await picker.getByTestId('atomic-picker-long-1').click();
    await picker.getByTestId('atomic-picker-short-2').click();
    await page.keyboard.press('Escape');
    await expect(picker).toBeHidden();
    await expect(page.getByTestId('atomic-leg-2-percentage')).toHaveText('50.00%');

    await page.getByTestId('atomic-amount').fill('600');
    // the stream's prices and the account's margin arrive before the button opens
    await expect(page.getByTestId('atomic-place')).toBeEnabled({ timeout: 30_000 });
    const mark = await journalMark();
    await page.getByTestId('atomic-place').click();
    await page.getByTestId('atomic-confirm-button').click();

    // every leg filled: the panel counts down, then the form is back
    await expect(page.getByTestId('atomic-status-countdown')).toBeVisible({ timeout: 60_000 });
    await expect(page.getByTestId('atomic-panel')).toBeVisible({ timeout: 15_000 });

    const batches = await sent('/api/v1/sendTxBatch', mark);
    expect(batches).toHaveLength(1);
    const types = JSON.parse(batches[0].tx_types) as number[];
    const infos = (JSON.parse(batches[0].tx_infos) as string[]).map((t) => txInfo(t).OrderInfo);
    expect(types).toHaveLength(3);
    // market orders, immediate-or-cancel, longs on ETH and BTC and a short on SOL
    expect(infos.map((i) => [i.MarketIndex, i.IsAsk, i.Type, i.TimeInForce])).toEqual([
      [0, 0, 1, 0],
      [1, 0, 1, 0],
      [2, 1, 1, 0],
    ]);
    const state = await control(`/accounts/state?index=${accountIndex}`);
    const sides = Object.fromEntries((state.positions as { market_id: number; sign: number; position: string }[]).filter((p) => Number(p.position) !== 0).map((p) => [p.market_id, p.sign]));
    expect(sides).toEqual({ 0: 1, 1: 1, 2: -1 });
  });

  test('a swap buy sends one immediate-or-cancel market order and empties "From"', async ({ page }) => {
    await createAccountAndSignIn(page, { path: '/trade/ETH_USDC' });
    await expect(page.getByTestId('order-form')).toBeVisible({ timeout: 30_000 });
    await page.getByTestId('order-type-tab-market').click();
    await page.getByTestId('order-form-side-long').click();
    await page.getByTestId('spot-view-link').click();
    await expect(page.getByTestId('swap-panel')).toBeVisible();

    const from = page.getByTestId('swap-from-input');
    await from.fill('50');
    await expect(page.getByTestId('swap-button')).toBeEnabled({ timeout: 30_000 });
    const mark = await journalMark();
    await page.getByTestId('swap-button').click();
    await page.getByTestId('swap-confirm-button').click();

    await expect(from).toHaveValue('', { timeout: 60_000 });
    await expect.poll(async () => (await sent('/api/v1/sendTx', mark)).length, { timeout: 30_000 }).toBe(1);
    const [tx] = await sent('/api/v1/sendTx', mark);
    const info = txInfo(tx.tx_info).OrderInfo;
    expect([info.MarketIndex, info.IsAsk, info.Type, info.TimeInForce]).toEqual([2048, 0, 1, 0]);
  });
});
