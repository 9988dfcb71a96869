// What the testbed's stand-in for the advanced charting library offers the browser checks on the
// page (window.__chartStandIn): its journal of calls, the user's own interval and symbol changes,
// line handlers fired as the library would, and the height of a price on the active chart; and the
// drag of the page's "+ SL" handle over it.
import { expect, type Page } from '@playwright/test';

export interface StandIn {
  calls(name: string): { call: string; args: unknown[] }[];
  userSetSymbol(symbol: string): void;
  userSetResolution(resolution: string): void;
  fireLine(n: number, handler: string, price?: number, kind?: string): void;
  yOf(price: number): number;
}

declare global {
  interface Window {
    __chartStandIn: StandIn;
    __chartStandInHold?: boolean;
  }
}

/** The y of a price on the stand-in's active chart, in px from the chart's top. */
export const standInY = (page: Page, price: number) => page.evaluate((p) => window.__chartStandIn.yOf(p), price);

/**
 * Drags the widget's "+ SL" handle dy px down: the pointer first goes near the position's entry
 * line (where the handles show), then presses on the handle and drops dy px lower. Gives the drop's
 * y in px from the chart's top.
 */
export async function dragStopLossHandle(page: Page, entry: number, dy: number): Promise<number> {
  const box = (await page.getByTestId('tv-price-chart').boundingBox())!;
  const sl = page.getByTestId('tpsl-handle-sl');
  await page.mouse.move(box.x + box.width * 0.25, box.y + (await standInY(page, entry)) + 4);
  await expect(sl).toBeVisible();
  const b = (await sl.boundingBox())!;
  const x = b.x + b.width / 2;
  const y = b.y + b.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let k = 1; k <= 4; k++) await page.mouse.move(x, y + (dy * k) / 4);
  await page.mouse.up();
  return y + dy - box.y;
}
