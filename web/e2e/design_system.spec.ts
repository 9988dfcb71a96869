// The style guide in Chromium: both themes, the theme switch, the mobile disabled-button tooltip
// and the sound files. The navigation bar above the page has a theme switch of its own: the checks
// use the style guide's.
import { expect, test } from './fixtures';
import { WEB } from './ports';

const SOUND_FILES = [
  'closePositionSound.mp3',
  'reversePositionSound.mp3',
  'placeOrderSound.mp3',
  'cancelOrderSound.mp3',
  'liquidationSound.mp3',
  'velbo.mp3',
  'order-fill-neutral.mp3',
  'order-fill-chime.mp3',
  'order-fill-dark.mp3',
  'order-fill-palm-muted.mp3',
];

const themeOf = (page: import('@playwright/test').Page) =>
  page.evaluate(() => ({
    theme: document.documentElement.getAttribute('data-theme'),
    bg: getComputedStyle(document.documentElement).getPropertyValue('--color-bg').trim(),
    ink: getComputedStyle(document.documentElement).getPropertyValue('--color-ink').trim(),
    body: getComputedStyle(document.querySelector('[data-testid="design-system"]')!).backgroundColor,
  }));

test.describe('style guide', () => {
  test('draws every section in both themes without page errors; the toggle flips data-theme and the colours', async ({ page }, testInfo) => {
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.goto('/design-system');
    await expect(page.getByRole('heading', { name: 'Design system' })).toBeVisible();
    for (const id of ['colour', 'typography', 'motion', 'buttons', 'form-controls', 'tabs', 'indicators', 'iconography', 'data-display'])
      await expect(page.getByTestId(`ds-section-${id}`)).toBeVisible();
    await expect(page.locator('[data-testid="ds-icons"] [data-icon]')).toHaveCount(154);

    const dark = await themeOf(page);
    expect(dark.bg).toBe('#06060c');
    await page.screenshot({ path: testInfo.outputPath('design-system-dark.png'), fullPage: true });

    await page.getByTestId('design-system').getByTestId('theme-toggle').click();
    await expect.poll(async () => (await themeOf(page)).theme).toBe('light');
    await expect(page.locator('html')).not.toHaveClass(/mp-theming/);
    const light = await themeOf(page);
    expect(light.bg).not.toBe(dark.bg);
    expect(light.ink).not.toBe(dark.ink);
    expect(light.body).not.toBe(dark.body);
    await expect(page.getByTestId('design-system').getByTestId('theme-toggle')).toHaveAttribute('aria-label', 'Switch to dark mode');
    await page.screenshot({ path: testInfo.outputPath('design-system-light.png'), fullPage: true });
    await testInfo.attach('design-system-dark', { path: testInfo.outputPath('design-system-dark.png'), contentType: 'image/png' });
    await testInfo.attach('design-system-light', { path: testInfo.outputPath('design-system-light.png'), contentType: 'image/png' });
    expect(errors).toEqual([]);
  });

  test('two quick clicks: mp-theming stays while a switch runs and leaves once both have ended', async ({ page }) => {
    // the switch as drawn over time (the run's pages have reduced motion)
    await page.emulateMedia({ reducedMotion: 'no-preference' });
    await page.addInitScript(() => {
      const w = window as unknown as { transitions: ViewTransition[] };
      w.transitions = [];
      const start = document.startViewTransition?.bind(document);
      if (start)
        document.startViewTransition = ((update: () => void) => {
          const t = start(update);
          w.transitions.push(t);
          return t;
        }) as typeof document.startViewTransition;
    });
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto('/design-system');
    await expect(page.getByTestId('design-system').getByTestId('theme-toggle')).toBeVisible();
    // both clicks in one task, so a busy machine cannot space them out
    const seen = await page.evaluate(async () => {
      const toggle = () => document.querySelector<HTMLButtonElement>('[data-testid="design-system"] [data-testid="theme-toggle"]')!;
      const theming = () => document.documentElement.classList.contains('mp-theming');
      const w = window as unknown as { transitions: ViewTransition[] };
      toggle().click();
      // the second click while the first switch runs
      await w.transitions[0]!.ready;
      toggle().click();
      const afterClicks = theming();
      await w.transitions[0]!.finished;
      const afterFirst = theming();
      await w.transitions[1]!.finished;
      await new Promise((r) => setTimeout(r, 0));
      return { count: w.transitions.length, afterClicks, afterFirst, afterBoth: theming(), theme: document.documentElement.getAttribute('data-theme') };
    });
    expect(seen).toEqual({ count: 2, afterClicks: true, afterFirst: true, afterBoth: false, theme: 'dark' });
  });

  test('with reduced motion the theme changes at once, without a view transition', async ({ page }) => {
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await page.addInitScript(() => {
      const w = window as unknown as { transitions: number };
      w.transitions = 0;
      const start = document.startViewTransition?.bind(document);
      if (start)
        document.startViewTransition = ((update: () => void) => {
          w.transitions += 1;
          return start(update);
        }) as typeof document.startViewTransition;
    });
    await page.goto('/design-system');
    await expect(page.getByTestId('design-system').getByTestId('theme-toggle')).toBeVisible();
    // the attribute changes within the click's own task
    const theme = await page.evaluate(() => {
      (document.querySelector('[data-testid="design-system"] [data-testid="theme-toggle"]') as HTMLButtonElement).click();
      return document.documentElement.getAttribute('data-theme');
    });
    expect(theme).toBe('light');
    expect(await page.evaluate(() => (window as unknown as { transitions: number }).transitions)).toBe(0);
    await expect(page.locator('html')).not.toHaveClass(/mp-theming/);
  });

  test('at 390 px a disabled button with a disabled tooltip opens the tooltip on tap and runs no handler', async ({ browser }) => {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
    await context.route((u) => !['127.0.0.1', 'localhost'].includes(u.hostname), (r) => r.abort());
    const page = await context.newPage();
    const dialogs: string[] = [];
    page.on('dialog', (d) => {
      dialogs.push(d.message());
      void d.dismiss();
    });
    await page.goto(`${WEB}/design-system`);
    const button = page.getByTestId('ds-disabled-tooltip-button');
    await button.scrollIntoViewIfNeeded();
    // drawn disabled, but not natively so: a tap must reach it
    expect(await button.evaluate((b) => (b as HTMLButtonElement).disabled)).toBe(false);
    await expect(button).toHaveAttribute('aria-disabled', 'true');
    // aria-disabled makes Playwright call it not actionable; the touch itself is real
    await button.tap({ force: true });
    await expect(page.getByTestId('tooltip-content')).toHaveText('Deposit funds to place orders');
    expect(dialogs).toEqual([]);
    await context.close();
  });

  test('each sound decodes, lasts under 2 s and is not silent', async ({ page }) => {
    await page.goto('/design-system');
    const results = await page.evaluate(async (files) => {
      const context = new OfflineAudioContext(1, 44100, 44100);
      const out: { file: string; duration: number; peak: number }[] = [];
      for (const file of files) {
        const bytes = await (await fetch(`/sounds/${file}`)).arrayBuffer();
        const audio = await context.decodeAudioData(bytes);
        let peak = 0;
        for (let c = 0; c < audio.numberOfChannels; c++) for (const v of audio.getChannelData(c)) peak = Math.max(peak, Math.abs(v));
        out.push({ file, duration: audio.duration, peak });
      }
      return out;
    }, SOUND_FILES);
    expect(results.map((r) => r.file)).toEqual(SOUND_FILES);
    for (const r of results) {
      expect(r.duration, r.file).toBeGreaterThan(0.1);
      expect(r.duration, r.file).toBeLessThan(2);
      expect(r.peak, r.file).toBeGreaterThan(0.1);
    }
  });
});
