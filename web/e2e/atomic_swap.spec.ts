// The atomic basket and the spot swap on the built page against the testbed: a basket of two longs
// and a short goes out as one batch of three market orders, each fills, the status panel closes by
// itself and the saved basket comes back from the saved-order menu; a swap buy sends one
// immediate-or-cancel market order and empties its "From" field.
// Each case makes its own account and leaves the testbed's markets as they were.
import { expect, test } from './fixtures';
import { journalMark, sent, txInfo } from './journal';
import { control, createAccountAndSignIn } from './test_wallet';

test.describe('atomic basket and swap', () => {

  test('two longs and a short: one batch of three market orders, all filled, the status closes by itself', async ({ page }) => {
    // a sign-in, then three market orders signed as one batch and followed until the status closes: up to 24 s, on two cores or a busy machine
    test.setTimeout(60_000);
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

    // the basket was saved beside the placement: the saved-order menu brings it back after a change
    await page.getByTestId('atomic-leg-2-remove').click();
    await expect(page.getByTestId('atomic-leg-2')).toBeHidden();
    await page.getByTestId('atomic-saved').click();
    const saved = page.getByTestId('atomic-saved-menu').getByRole('menuitem');
    await expect(saved).toHaveCount(1, { timeout: 30_000 });
    await saved.first().click();
    await expect(page.getByTestId('atomic-leg-2-percentage')).toHaveText('50.00%');
    await expect(page.getByTestId('atomic-leg-0-percentage')).toHaveText('25.00%');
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
