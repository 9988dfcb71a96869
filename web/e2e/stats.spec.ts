// The exchange statistics page in Chromium over the testbed: totals equal the seeded sums of both
// chains (partner fees halved), hiding the partner chain changes the cumulative line, buybacks
// list injected trades and the buyback chart adds today's trades to the daily figures, the partners tab sums the integrator's accounts on both chains,
// the active-accounts average and the revenue tooltip by chain and fee, and screenshots in both themes and widths.
import Decimal from 'decimal.js';
import { expect, test } from './fixtures';
import { TESTBED } from './test_wallet';


async function post(path: string, body: unknown) {
  const res = await fetch(`${TESTBED}/__testbed${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
  if (!res.ok) throw new Error(`testbed ${path}: ${res.status}`);
}

/** A kind's total on a chain, added in decimal as the page adds it. */
async function sum(kind: string, chain: '' | '/partner'): Promise<Decimal> {
  const res = await fetch(`${TESTBED}${chain}/api/v1/exchangeMetrics?kind=${kind}&period=all`);
  const body = (await res.json()) as { metrics: { data: number }[] };
  return body.metrics.reduce((s, m) => s.plus(m.data), new Decimal(0));
}

const usd = (v: number) => new Intl.NumberFormat('en-US', { style: 'currency', currency: 'USD', minimumFractionDigits: 2, maximumFractionDigits: 2, roundingMode: 'floor' } as Intl.NumberFormatOptions).format(v);

test.afterEach(async () => {
  await post('/reset', {});
});

test('exchange totals and the partner legend; screenshots in both themes and widths', async ({ page }, testInfo) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto('/stats');
  const volume = (await sum('volume', '')).plus(await sum('volume', '/partner'));
  await expect(page.getByTestId('stats-total-volume-value')).toHaveText(usd(volume.toNumber()), { timeout: 20_000 });
  let revenue = new Decimal(0);
  for (const kind of ['maker_fee', 'taker_fee', 'withdraw_fee', 'transfer_fee']) revenue = revenue.plus(await sum(kind, '')).plus((await sum(kind, '/partner')).div(2));
  for (const kind of ['attribution_maker_fee', 'attribution_taker_fee']) revenue = revenue.plus(await sum(kind, '')).plus(await sum(kind, '/partner'));
  await expect(page.getByTestId('stats-total-revenue-value')).toHaveText(usd(revenue.toNumber()));

  const cumulative = page.getByTestId('stats-volume-cumulative');
  await expect(cumulative).not.toHaveText('0');
  const before = await cumulative.textContent();
  await page.getByTestId('stats-volume-legend-partner').click();
  await expect(cumulative).not.toHaveText(before ?? '');
  for (const theme of ['dark', 'light']) {
    for (const width of [1440, 390]) {
      await page.setViewportSize({ width, height: 900 });
      await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
      await page.screenshot({ path: testInfo.outputPath(`stats-${theme}-${width}.png`), fullPage: true });
    }
  }
});

test('buybacks list the injected trades and the week chart adds today\'s to the daily figures', async ({ page }, testInfo) => {
  const now = Date.now();
  const trade = (hash: string, market: number, minutesAgo: number) => ({ hash, account_index: 0, pubdata_type: 'Trade', time: now - minutesAgo * 60_000, pubdata: { trade_pubdata: { market_index: market, price: '0.5', size: '1000' } } });
  await post('/explorer/logs', { logs: [trade('0xaaa1', 2049, 5), trade('0xaaa2', 2049, 10), trade('0xbbb1', 0, 15)] });
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto('/stats?tab=buybacks');
  await expect(page.getByTestId('buyback-row')).toHaveCount(2, { timeout: 20_000 });
  await expect(page.getByTestId('buybacks-last24')).toContainText('2.00K QRV');
  // the chart's week: the daily figures of the 7 days before today (UTC) and today's trades
  const daily = (await (await fetch(`${TESTBED}/api/v1/exchangeMetrics?kind=buyback&period=all`)).json()) as { metrics: { timestamp: number; data: number }[] };
  const today = Math.floor(now / 86_400_000) * 86_400;
  const week = daily.metrics.filter((m) => m.timestamp >= today - 7 * 86_400 && m.timestamp < today).reduce((s, m) => s + Number(m.data), 0);
  const todays = [5, 10].filter((minutes) => now - minutes * 60_000 >= today * 1000).length * 1000;
  const tokens = (v: number) => (v >= 1e6 ? `${(v / 1e6).toFixed(2)}M QRV` : v >= 1e3 ? `${(v / 1e3).toFixed(2)}K QRV` : `${v.toFixed(2)} QRV`);
  await page.getByTestId('buybacks-chart-period-1W').click();
  await expect(page.getByTestId('buybacks-chart-total')).toHaveText(tokens(week + todays));
  await page.getByTestId('buybacks-chart-tab-usd_spent').click();
  await expect(page.getByTestId('buybacks-chart-total')).toHaveText(/^\$[\d,]+\.\d{2}$/);
  await page.screenshot({ path: testInfo.outputPath('stats-buybacks-1440.png'), fullPage: true });
});

test('the partners tab sums the testbed integrator\'s account on both chains', async ({ page }, testInfo) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto('/stats');
  const partner = async (chain: '' | '/partner') => (await fetch(`${TESTBED}${chain}/api/v1/partnerStats?account_index=7`)).json();
  const [main, other] = await Promise.all([partner(''), partner('/partner')]);
  await page.getByTestId('stats-tab-partners').click();
  await expect(page.getByTestId('partners-total-trades-value')).toHaveText(String(main.total_trades + other.total_trades), { timeout: 20_000 });
  await expect(page.getByTestId('partners-total-volume-value')).toHaveText(usd(new Decimal(main.total_volume).plus(other.total_volume).toNumber()));
  await page.screenshot({ path: testInfo.outputPath('stats-partners-1440.png'), fullPage: true });
});

test('the active-accounts average, the account axis and the revenue tooltip by chain and fee', async ({ page }) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto('/stats');
  // the average of the daily totals of both chains over the default three months
  const series = async (chain: '' | '/partner') =>
    ((await (await fetch(`${TESTBED}${chain}/api/v1/exchangeMetrics?kind=active_account_count&period=q`)).json()) as { metrics: { timestamp: number; data: number }[] }).metrics;
  const days = new Map<number, Decimal>();
  for (const m of [...(await series('')), ...(await series('/partner'))]) days.set(m.timestamp, (days.get(m.timestamp) ?? new Decimal(0)).plus(m.data));
  const average = [...days.values()].reduce((s, v) => s.plus(v), new Decimal(0)).div(days.size).toNumber();
  const accounts = (v: number) => (Math.abs(v) >= 1e6 ? `${(v / 1e6).toFixed(2)}M` : Math.abs(v) >= 1e3 ? `${(v / 1e3).toFixed(2)}K` : String(v));
  await expect(page.getByTestId('stats-active_accounts-average')).toHaveText(accounts(average), { timeout: 20_000 });
  await expect(page.getByTestId('stats-total_accounts-total')).toHaveText(/^\d+(\.\d{2}[KM])?$/);

  const revenue = page.getByTestId('stats-chart-revenue');
  await expect(page.getByTestId('stats-revenue-total')).not.toHaveText('0');
  const chart = revenue.locator('svg').first();
  await chart.scrollIntoViewIfNeeded();
  const box = (await chart.boundingBox())!;
  await page.mouse.move(box.x + box.width * 0.9, box.y + box.height / 2);
  const tooltip = page.getByTestId('stats-revenue-tooltip');
  await expect(tooltip).toBeVisible();
  await expect(tooltip).toContainText('Quarvel Core');
  await expect(tooltip).toContainText(/Maker Fee|Taker Fee|Withdraw Fee|Transfer fee/);
  await expect(tooltip).toContainText('Total');
  await expect(tooltip).toContainText('Cumulative');
});
