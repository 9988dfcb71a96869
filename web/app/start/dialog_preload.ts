// The code of the dialogs the trade page opens lazily, fetched once the page has painted and the
// browser is idle: opening one later never waits for the network, and fetching them never delays
// the page's first rows.

type Importer = () => Promise<unknown>;

export interface PreloadScheduler {
  /** Runs after the next frame has been painted. */
  afterPaint(run: () => void): void;
  /** Runs when the browser is idle. */
  whenIdle(run: () => void): void;
}

const IDLE_TIMEOUT_MS = 2_000;

export const browserScheduler: PreloadScheduler = {
  // the callback of the next animation frame runs before that frame paints; the task it queues, after
  afterPaint: (run) => requestAnimationFrame(() => setTimeout(run, 0)),
  whenIdle: (run) => {
    if (typeof requestIdleCallback === 'function') requestIdleCallback(() => run(), { timeout: IDLE_TIMEOUT_MS });
    else setTimeout(run, 0);
  },
};

/** The trade page's lazily loaded dialogs and sections. */
export const TRADE_DIALOGS: readonly Importer[] = [
  () => import('../../portfolio/share/ShareDialogs'),
  () => import('../../wallet/tokens/LinkMobileDeviceDialog'),
  () => import('../../trade/markets/MarketDetails'),
];

let started = false;

/** Fetches each importer's module once per page life, after the first paint, when idle. */
export function preloadAfterFirstPaint(importers: readonly Importer[] = TRADE_DIALOGS, scheduler: PreloadScheduler = browserScheduler): void {
  if (started) return;
  started = true;
  scheduler.afterPaint(() =>
    scheduler.whenIdle(() => {
      for (const load of importers) {
        // a dialog whose code does not load now loads (or fails) when it is opened
        load().catch(() => undefined);
      }
    }),
  );
}

/** Lets a test start again as on a new page. */
export function resetPreloadForTests(): void {
  started = false;
}
