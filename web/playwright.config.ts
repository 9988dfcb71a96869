import { defineConfig } from '@playwright/test';
import { TESTBED_PORTS, WEB, WORKERS, browserHostRules } from './e2e/ports';

// End-to-end tests drive Debian's headless Chromium (never a downloaded browser) against the production
// build (web/dist) served by e2e/page_server.ts, one process on a port per settings profile (the page
// as built, and the same page with the end-to-end, test-network or chart-library settings beside it).
// Ports and the number of workers come from e2e/ports.ts (see e2e/README.md); each worker has its own
// testbed.
export default defineConfig({
  testDir: './e2e',
  workers: WORKERS,
  // CI retries a failed case once, on a busy machine a case can lose a race with the clock; a case that
  // passes only on its retry is still named as flaky in the run's summary (scripts/test_summary.mjs)
  retries: process.env.CI ? Number(process.env.E2E_RETRIES ?? 1) : 0,
  // Playwright's own case limit; a case that needs more says so itself, with its measured time
  timeout: 30_000,
  // a wait ends as soon as its state is reached; 15 s bounds a page's first load, which compiles the
  // signer module, and a signed transaction's round trip on two cores
  expect: { timeout: 15_000 },
  forbidOnly: !!process.env.CI,
  reporter: [['list']],
  outputDir: 'test-results',
  use: {
    baseURL: WEB,
    browserName: 'chromium',
    headless: true,
    // The pages run as for a trader who asked for reduced motion: the endless animations of loading
    // marks and illustrations (the portfolio page's dots, the trade page's empty tables) otherwise
    // have the browser composite frames in software without end, half a processor per idle page
    // here. A case whose subject is motion asks for it itself (emulateMedia).
    reducedMotion: 'reduce',
    launchOptions: {
      // the headless shell: no browser window behind the page, about a tenth less work per case
      // than the full browser in its headless mode (context start 160 against 450 ms here)
      executablePath: '/usr/lib/chromium/chromium-headless-shell',
      args: ['--no-sandbox', '--disable-dev-shm-usage', '--disable-gpu', '--disable-background-networking',
             '--disable-component-update', '--disable-sync', '--no-first-run', ...browserHostRules()],
    },
    // A failed case keeps its trace (actions, page snapshots, network, console) and its screenshot,
    // not a screencast: recording frames through every case took a third of the processor time of
    // the cases (two spec files: 258 processor-seconds with it, 171 without).
    trace: { mode: 'retain-on-failure', screenshots: false },
    screenshot: 'only-on-failure',
  },
  webServer: [
    // web/dist on every profile's port; it answers on the default page's port once all listen
    { command: 'node --import tsx e2e/page_server.ts', url: WEB, reuseExistingServer: !process.env.CI, timeout: 60_000 },
    // the testbed exchanges the pages talk to, one per worker
    ...TESTBED_PORTS.map((port) => ({
      command: `cd .. && TESTBED_PORT=${port} npm -w testbed start --silent`,
      url: `http://127.0.0.1:${port}/`,
      reuseExistingServer: !process.env.CI,
      timeout: 120_000,
    })),
  ],
});
