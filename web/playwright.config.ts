import { defineConfig } from '@playwright/test';
import { CHARTLIB, CHARTLIB_BUILD_PORT, E2E, E2E_BUILD_PORT, TESTBED_PORTS, TESTNET, TESTNET_BUILD_PORT, WEB, WEB_PORT, WORKERS, testbedMappingArgs } from './e2e/ports';

// End-to-end tests drive Debian's Chromium (never a downloaded browser) against the production
// build served by `vite preview`. Ports and the number of workers come from e2e/ports.ts (see
// e2e/README.md); each worker has its own testbed.
/** `vite preview` of a build: the default one (`dist`), or the mode's own (`dist-<mode>`). */
function preview(mode: string, port: number, url: string) {
  const build = mode === '' ? '' : ` --mode ${mode} --outDir dist-${mode}`;
  return { command: `../node_modules/.bin/vite preview${build} --port ${port}`, url, reuseExistingServer: !process.env.CI, timeout: 60_000 };
}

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
    preview('', WEB_PORT, WEB),
    // the end-to-end build beside it: outside services pointed at the testbed's stand-ins
    preview('e2e', E2E_BUILD_PORT, E2E),
    // the test-network build: the network is fixed when the page is built; the specs of what only
    // a test network offers open this one (their baseURL), every other spec never reaches it
    preview('testnet', TESTNET_BUILD_PORT, TESTNET),
    // the chart-library build: the trade page's advanced chart, its library from the testbed
    preview('chartlib', CHARTLIB_BUILD_PORT, CHARTLIB),
    // the testbed exchanges the pages talk to, one per worker
    ...TESTBED_PORTS.map((port) => ({
      command: `cd .. && TESTBED_PORT=${port} npm -w testbed start --silent`,
      url: `http://127.0.0.1:${port}/`,
      reuseExistingServer: !process.env.CI,
      timeout: 120_000,
    })),
  ],
});
