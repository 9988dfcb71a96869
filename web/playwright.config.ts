import { defineConfig } from '@playwright/test';
import { CHARTLIB, CHARTLIB_BUILD_PORT, E2E, E2E_BUILD_PORT, TESTBED_PORTS, TESTNET, TESTNET_BUILD_PORT, WEB, WEB_PORT, WORKERS, testbedMappingArgs } from './e2e/ports';

// End-to-end tests drive Debian's Chromium (never a downloaded browser) against the production
// build served by `vite preview`. Ports and the number of workers come from e2e/ports.ts (see
// e2e/README.md); each worker has its own testbed.
export default defineConfig({
  testDir: './e2e',
  workers: WORKERS,
  // CI retries a failed case once, on a busy machine a case can lose a race with the clock; a case that
  // passes only on its retry is still named as flaky in the run's summary (scripts/test_summary.mjs)
  retries: process.env.CI ? Number(process.env.E2E_RETRIES ?? 1) : 0,
  // room for a machine busy with other builds; a sign-in alone may take most of a minute; a case that needs more says so itself
  timeout: 90_000,
  expect: { timeout: 15_000 },
  forbidOnly: !!process.env.CI,
  reporter: [['list']],
  outputDir: 'test-results',
  use: {
    baseURL: WEB,
    browserName: 'chromium',
    headless: true,
    launchOptions: {
      executablePath: '/usr/bin/chromium',
      args: ['--no-sandbox', '--disable-dev-shm-usage', '--disable-gpu', '--disable-background-networking',
             '--disable-component-update', '--disable-sync', '--no-first-run', ...testbedMappingArgs()],
    },
    trace: 'retain-on-failure',
    screenshot: 'only-on-failure',
  },
  webServer: [
    {
      command: `../node_modules/.bin/vite preview --port ${WEB_PORT}`,
      url: WEB,
      reuseExistingServer: !process.env.CI,
      timeout: 60_000,
    },
    {
      // the end-to-end build beside it: outside services pointed at the testbed's stand-ins
      command: `../node_modules/.bin/vite preview --mode e2e --outDir dist-e2e --port ${E2E_BUILD_PORT}`,
      url: E2E,
      reuseExistingServer: !process.env.CI,
      timeout: 60_000,
    },
    {
      // the test-network build: the network is fixed when the page is built; the specs of what only
      // a test network offers open this one (their baseURL), every other spec never reaches it
      command: `../node_modules/.bin/vite preview --mode testnet --outDir dist-testnet --port ${TESTNET_BUILD_PORT}`,
      url: TESTNET,
      reuseExistingServer: !process.env.CI,
      timeout: 60_000,
    },
    {
      // the chart-library build: the trade page's advanced chart, its library from the testbed
      command: `../node_modules/.bin/vite preview --mode chartlib --outDir dist-chartlib --port ${CHARTLIB_BUILD_PORT}`,
      url: CHARTLIB,
      reuseExistingServer: !process.env.CI,
      timeout: 60_000,
    },
    // the testbed exchanges the pages talk to, one per worker
    ...TESTBED_PORTS.map((port) => ({
      command: `cd .. && TESTBED_PORT=${port} npm -w testbed start --silent`,
      url: `http://127.0.0.1:${port}/`,
      reuseExistingServer: !process.env.CI,
      timeout: 120_000,
    })),
  ],
});
