// The market news of the details panel and the ticker against the testbed's seeded news: web links
// open in a new window without handing it this one; the item whose link is not a web address is
// plain text. The harness page is built into a temporary folder.
import { expect, test } from './fixtures';
import { serveHarness } from './harness_server';
import { TESTBED } from './ports';

const harness = serveHarness(new URL('./market_harness/vite.config.ts', import.meta.url));

test('news links are followed only on the web, in the details panel and in the ticker', async ({ page }) => {
  await page.goto(`${harness.origin}/?rest=${encodeURIComponent(TESTBED)}`);
  const news = page.getByTestId('market-news');
  await expect(news.locator('[data-testid^="market-news-item-"]')).toHaveCount(3, { timeout: 15_000 });
  const headlines = news.locator('[data-testid^="market-news-headline-"]');
  const kinds = await headlines.evaluateAll((els) => els.map((el) => ({ tag: el.tagName, href: el.getAttribute('href'), rel: el.getAttribute('rel'), text: el.textContent })));
  const plain = kinds.filter((k) => k.tag !== 'A');
  expect(plain).toHaveLength(1);
  expect(plain[0].text).toContain('archive copy');
  for (const link of kinds.filter((k) => k.tag === 'A')) {
    expect(link.href).toMatch(/^https:\/\//);
    expect(link.rel).toContain('noopener');
  }
  // the ticker: every category, hosts shortened, the same non-web item as plain text
  const ticker = page.getByTestId('news-ticker');
  await expect(ticker.locator('[data-testid^="ticker-item-"]')).toHaveCount(10);
  const archive = ticker.locator('[data-testid^="ticker-item-"]', { hasText: 'archive copy' });
  await expect(archive).toHaveCount(1);
  expect(await archive.evaluate((el) => el.tagName)).toBe('SPAN');
  await expect(ticker.locator('[data-testid^="ticker-item-"]', { hasText: 'Ether holds above' })).toContainText('coindesk.example');
});
