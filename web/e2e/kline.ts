// The trade page's built-in chart in the browser checks: a price for a resting order read from its
// crosshair with the price axis held still, and the geometry of its order pills.
import { expect, type Page } from '@playwright/test';

/**
 * Holds the built-in chart still (its price axis no longer follows new candles, which would rescale
 * it and move a pill away from where the pointer placed it) and reads a price well clear of the book
 * from its crosshair's "+" button into the order form: near the bottom of the candle pane (above the
 * 100 px volume pane and the time axis) for a resting buy, else near its top for a resting sell,
 * leaving a quarter of the pane between the line and the pane's edge so a pill dragged away from
 * the book stays in the pane (the pane is shorter when the page shows more under the chart). The
 * order's line is drawn at `y`; `x` is the chart's left edge.
 */
export async function chartPrice(page: Page): Promise<{ price: string; side: 'long' | 'short'; y: number; x: number }> {
  const chart = page.getByTestId('kline-chart');
  await expect(chart).toHaveAttribute('data-loading', 'false', { timeout: 60_000 });
  const auto = page.getByTestId('kline-axis-auto');
  await auto.click();
  await expect(auto).toHaveAttribute('aria-pressed', 'false');
  const box = (await chart.boundingBox())!;
  const plus = page.getByTestId('kline-quick-limit-button');
  const form = page.getByTestId('order-form-limit-price');
  const priceAt = async (y: number) => {
    await page.mouse.move(box.x + box.width / 2, y);
    await expect(plus).toBeVisible();
    await plus.click();
    await expect(form).toHaveValue(/^\d+\.\d\d$/);
    return form.inputValue();
  };
  const book = async (side: 'bid' | 'ask') => Number(await page.getByTestId(`ob-${side}-row-0`).getAttribute('data-price'));
  const pane = box.height - 132;
  let y = box.y + pane * 0.75;
  let price = await priceAt(y);
  if (Number(price) < (await book('bid')) * 0.9995) return { price, side: 'long', y, x: box.x };
  y = box.y + pane * 0.25;
  price = await priceAt(y);
  expect(Number(price)).toBeGreaterThan((await book('ask')) * 1.0005);
  return { price, side: 'short', y, x: box.x };
}

/**
 * The width of a pill segment holding the text: 5 px per character (10 at least) and 6 px padding
 * each side. A lone order pill starts 12 px from the chart's left edge, its cancel button after the
 * label and size segments.
 */
export const pillSegment = (text: string) => Math.max(10, text.length * 5) + 12;
