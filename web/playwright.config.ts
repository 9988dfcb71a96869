import { defineConfig } from '@playwright/test';

// End-to-end tests drive Debian's Chromium (never a downloaded browser) against the production
// build served by `vite preview`.
export default defineConfig({
  testDir: './e2e',
  workers: 1,
  retries: 0,
  forbidOnly: !!process.env.CI,
  reporter: [['list']],
  outputDir: 'test-results',
  use: {
    baseURL: 'http://127.0.0.1:4173',
    browserName: 'chromium',
    headless: true,
    launchOptions: {
      executablePath: '/usr/bin/chromium',
      args: ['--no-sandbox', '--disable-dev-shm-usage', '--disable-gpu', '--disable-background-networking',
             '--disable-component-update', '--disable-sync', '--no-first-run'],
    },
    trace: 'retain-on-failure',
    screenshot: 'only-on-failure',
  },
  webServer: [
    {
      command: '../node_modules/.bin/vite preview',
      url: 'http://127.0.0.1:4173',
      reuseExistingServer: !process.env.CI,
      timeout: 60_000,
    },
    {
      // the end-to-end build beside it: outside services pointed at the testbed's stand-ins
      command: '../node_modules/.bin/vite preview --mode e2e --outDir dist-e2e --port 4174',
      url: 'http://127.0.0.1:4174',
      reuseExistingServer: !process.env.CI,
      timeout: 60_000,
    },
    {
      // the testbed exchange the page talks to
      command: 'cd .. && TESTBED_PORT=8790 npm -w testbed start --silent',
      url: 'http://127.0.0.1:8790/',
      reuseExistingServer: !process.env.CI,
      timeout: 60_000,
    },
  ],
});
