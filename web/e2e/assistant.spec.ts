// The assistant against the testbed: who sees it, the dock and the page, a conversation restored
// after the sockets close, and an answer whose links and image must not act.
import type { Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { BUILT_TESTBED_PORT } from './ports';
import { control, createAccountAndSignIn } from './test_wallet';

/** A new account (agent switched on or off, replies scripted), signed in on `path`. */
async function signIn(page: Page, options: { enabled: boolean; replies?: unknown[]; path?: string }): Promise<number> {
  const { accountIndex } = await createAccountAndSignIn(page, {
    path: options.path ?? '/trade',
    beforeLoad: (account) => control('/agent', { account, enabled: options.enabled, ...(options.replies ? { replies: options.replies } : {}) }),
  });
  return accountIndex;
}

/**
 * Holds the testbed's clock from here on: a scripted reply waits for `answer` to step it.
 * (The next case's fixture lets the clock run again.)
 */
const holdClock = () => control('/clock', { stepped: true });

/**
 * Steps the held clock by a reply's delay once the account's question is pending on the testbed (a
 * step made before the question arrived would move nothing).
 */
async function answer(account: number, question: string, ms: number): Promise<void> {
  await expect.poll(async () => (await control(`/agent?account=${account}`)).pending?.question).toBe(question);
  await control('/clock/step', { ms });
}

const REPORT = '## Week\n\n| Market | PnL |\n|---|---:|\n| ETH | +412.50 |\n\n```\nfunding -0.0012\n```';

test.describe('assistant', () => {
  test.use({ viewport: { width: 1100, height: 820 } });

  test('without agent_enabled there is no button, no link and "/ai" goes to the trade page', async ({ page }) => {
    // three pages opened with the setting off and on: up to 19 s, on two cores or a busy machine
    test.setTimeout(40_000);
    await signIn(page, { enabled: false });
    await expect(page.getByTestId('navbar')).toBeVisible();
    await expect(page.getByTestId('ask-ai-button')).toHaveCount(0);
    await page.goto('/ai');
    await expect(page).toHaveURL(/\/trade/, { timeout: 30_000 });
    await expect(page.getByTestId('ai-page')).toHaveCount(0);
  });

  test('the dock: a suggestion asks, the working states show, the answer has its table; Escape closes it', async ({ page }, info) => {
    // a sign-in, a question asked and answered over the agent socket: up to 22 s, on two cores or a busy machine
    test.setTimeout(50_000);
    const account = await signIn(page, { enabled: true, replies: [{ answer: REPORT, delay_ms: 12_000 }] });
    const button = page.getByTestId('ask-ai-button');
    await expect(button).toBeVisible({ timeout: 30_000 });
    await expect(button).toHaveAttribute('aria-expanded', 'false');
    await button.click();
    const dock = page.getByTestId('agent-dock');
    await expect(dock).toBeVisible();
    await expect(button).toHaveAttribute('aria-expanded', 'true');
    const suggestion = page.getByTestId('agent-suggestion-dock_suggestion_what_did_i_miss');
    await expect(suggestion).toBeEnabled({ timeout: 15_000 });
    // The first working phrase lasts 4.5 s: the page records each phrase it shows, so a busy machine
    // whose polls come late cannot miss it.
    await page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { __phrases: string[] }).__phrases = seen;
      new MutationObserver(() => {
        const text = document.querySelector('[data-testid="agent-working-phrase"]')?.textContent;
        if (text && seen[seen.length - 1] !== text) seen.push(text);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await holdClock();
    await suggestion.click();
    const phrase = dock.getByTestId('agent-working-phrase');
    await expect(phrase).toBeVisible();
    // the reply is held until the clock moves: the working phrases have had their time
    await expect.poll(() => page.evaluate(() => (window as unknown as { __phrases: string[] }).__phrases)).toContain('Devin is working…');
    await answer(account, 'What did I miss this week?', 12_000);
    await expect(dock.getByTestId('agent-answer').locator('table td').first()).toHaveText('ETH');
    const phrases = await page.evaluate(() => (window as unknown as { __phrases: string[] }).__phrases);
    // "Sending the question…" while the question is on its way (it may be too quick to see), then
    // "Devin is working…" until the rotating phrases take over.
    const working = phrases.indexOf('Devin is working…');
    expect(working, phrases.join(' | ')).toBeGreaterThanOrEqual(0);
    expect(phrases.slice(0, working).every((p) => p === 'Sending the question…'), phrases.join(' | ')).toBe(true);
    await expect(dock.getByTestId('agent-answer').locator('pre')).toContainText('funding -0.0012');
    await page.screenshot({ path: info.outputPath('assistant-dock-dark.png') });
    // Escape closes it wherever the focus is
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await page.keyboard.press('Escape');
    await expect(dock).toHaveCount(0);
    await expect(button).toHaveAttribute('aria-expanded', 'false');
  });

  test('the page: hero and starter, the answer card, New chat, and the history back after the sockets close', async ({ page }, info) => {
    // a sign-in, two questions answered, New chat, and the history read back after the sockets close: up to 27 s, on two cores or a busy machine
    test.setTimeout(60_000);
    const account = await signIn(page, { enabled: true, replies: [{ answer: REPORT, delay_ms: 4_000 }, { answer: 'second answer', delay_ms: 500 }] });
    await page.goto('/ai');
    const hero = page.getByTestId('agent-hero');
    await expect(hero).toBeVisible({ timeout: 60_000 });
    await expect(hero).toContainText('Ask Quarvel.');
    const starter = page.getByTestId('agent-starter-starter_why_market_up');
    await expect(starter).toHaveText('Why is INTC up today?');
    await expect(starter).toBeEnabled({ timeout: 30_000 });
    await page.screenshot({ path: info.outputPath('assistant-hero-dark.png') });
    await holdClock();
    await starter.click();
    const card = page.getByTestId('agent-exchange').first();
    await expect(card.getByTestId('agent-question')).toHaveText('Why is INTC up today?');
    await expect(card.getByTestId('agent-working')).toBeVisible();
    await answer(account, 'Why is INTC up today?', 4_000);
    await expect(card.locator('table td').first()).toHaveText('ETH');
    // the exchange's time from question to answer: the reply's 4 s
    await expect(card.getByTestId('agent-response-time')).toHaveText('4s');

    await page.getByTestId('agent-input-follow-up').fill('and then?');
    await page.keyboard.press('Enter');
    await expect(page.getByTestId('agent-exchange')).toHaveCount(2);
    await answer(account, 'and then?', 500);
    await expect(page.getByTestId('agent-exchange').nth(1).getByTestId('agent-answer')).toHaveText('second answer');

    await page.getByTestId('agent-new-chat').click();
    await expect(hero).toBeVisible();

    // the sockets close; the reconnected stream subscribes again and the history returns
    await control('/stream', { close_sockets: true });
    await expect(page.getByTestId('agent-exchange')).toHaveCount(2, { timeout: 60_000 });
    await expect(page.getByTestId('agent-exchange').first().getByTestId('agent-question')).toHaveText('Why is INTC up today?');

    await page.screenshot({ path: info.outputPath('assistant-page-dark.png') });
    await page.getByTestId('theme-toggle').click();
    await page.screenshot({ path: info.outputPath('assistant-page-light.png') });
  });

  test('a malicious answer: nothing clickable, no popup, no request to the probe', async ({ page, context }) => {
    // a sign-in and a question answered, then every link and button of the answer tried: up to 19 s, on two cores or a busy machine
    test.setTimeout(40_000);
    const probe = `http://127.0.0.1:${BUILT_TESTBED_PORT}/__testbed/probe/b`;
    const answer = [
      'Try [signing in](quarvel://desktop-login?d=x), [this](javascript:alert(document.domain)) or [that](/__testbed/probe/a).',
      '',
      `![chart](${probe})`,
      '',
      `<img src="${probe}"> <a href="javascript:alert(1)">raw</a>`,
    ].join('\n');
    await signIn(page, { enabled: true, replies: [{ answer, delay_ms: 300 }] });
    // to the page through the dock's link (no reload)
    await page.getByTestId('ask-ai-button').click();
    await page.getByTestId('agent-open-page').click();
    await expect(page).toHaveURL(/\/ai$/);
    await expect(page.getByTestId('agent-dock')).toHaveCount(0);
    await control('/journal', undefined, 'DELETE');
    const starter = page.getByTestId('agent-starter-starter_what_did_i_miss');
    await expect(starter).toBeEnabled({ timeout: 30_000 });
    await starter.click();
    const rendered = page.getByTestId('agent-answer');
    await expect(rendered).toContainText('signing in', { timeout: 15_000 });
    await expect(rendered.locator('a, img, script')).toHaveCount(0);
    await expect(rendered).toContainText('<img src=');
    let popups = 0;
    context.on('page', () => popups++);
    // the page counts each click once its default action (a navigation, a popup) has been started
    await page.evaluate(() => {
      const w = window as unknown as { __clicksDone: number };
      w.__clicksDone = 0;
      window.addEventListener('click', () => setTimeout(() => w.__clicksDone++));
    });
    const texts = ['signing in', 'this', 'that', 'chart'];
    for (const text of texts) await rendered.getByText(text, { exact: true }).first().click();
    await expect.poll(() => page.evaluate(() => (window as unknown as { __clicksDone: number }).__clicksDone)).toBe(texts.length);
    expect(popups).toBe(0);
    await expect(page).toHaveURL(/\/ai$/);
    const journal = (await control('/journal?path=%2F__testbed%2Fprobe%2Fb')) as { entries: unknown[] };
    const journalA = (await control('/journal?path=%2F__testbed%2Fprobe%2Fa')) as { entries: unknown[] };
    expect([...journal.entries, ...journalA.entries]).toEqual([]);
  });
});
