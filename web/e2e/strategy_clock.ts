// The strategy worker's stepped clock in the built app (strategies/worker/test_clock.ts): a case
// lays QUARVEL_STRATEGY_CLOCK=stepped over its page's test settings, and the worker that page starts
// runs its strategies on a clock the case moves on, instead of waiting out a TWAP's intervals.
import { expect, type Page } from '@playwright/test';
import { STEPPED, STRATEGY_CLOCK_SETTING, TEST_CLOCK_CHANNEL, type StepMessage, type SteppedMessage } from '../strategies/worker/test_clock_channel';
import { storedStrategies } from './strategy_db';

// a step's work is a few requests: look again soon
const POLL = [50, 100, 200];

/** From now on the page's test settings (every load) ask its strategy worker for the stepped clock. */
export async function useSteppedStrategyClock(page: Page): Promise<void> {
  await page.route('**/test-settings.json', async (route) => {
    let profile: Record<string, string> = {};
    const answer = await route.fetch();
    if (answer.ok() && /^application\/json\b/i.test(answer.headers()['content-type'] ?? '')) profile = (await answer.json()) as Record<string, string>;
    await route.fulfill({ json: { ...profile, [STRATEGY_CLOCK_SETTING]: STEPPED } });
  });
}

/**
 * Moves the worker's strategy clock on by `ms`; resolves with its time once the timers due within
 * the step have fired. A page without a strategy worker never answers: that fails after 15 s.
 */
export function stepStrategyClock(page: Page, ms: number): Promise<number> {
  return page.evaluate(
    ([channelName, step]) =>
      new Promise<number>((resolve, reject) => {
        const channel = new BroadcastChannel(channelName);
        const id = `${Date.now()}-${Math.random()}`;
        const noAnswer = setTimeout(() => {
          channel.close();
          reject(new Error('no strategy worker answered the step'));
        }, 15_000);
        channel.onmessage = (event: MessageEvent) => {
          const data = event.data as Partial<SteppedMessage> | null;
          if (data?.kind !== 'stepped' || data.id !== id) return;
          clearTimeout(noAnswer);
          channel.close();
          resolve(data.now as number);
        };
        channel.postMessage({ kind: 'step', id, ms: step } satisfies StepMessage);
      }),
    [TEST_CLOCK_CHANNEL, ms] as const,
  );
}

/**
 * Steps the worker's strategy clock to the next action of the page's one strategy of `kind` and
 * waits until the worker has taken it: the stored record names a later action, or the strategy is
 * over. Answers the record's status.
 */
export async function stepToNextAction(page: Page, kind: string): Promise<string> {
  const ofKind = async () => Object.values(await storedStrategies(page)).filter((r) => r.kind === kind);
  // a strategy's record is stored a moment after its launch shows
  await expect.poll(async () => (await ofKind()).length, { intervals: POLL }).toBe(1);
  const progress = async () => (await ofKind())[0].progress;
  // a running strategy names its next action once its engine has started
  await expect.poll(async () => {
    const p = await progress();
    return p.status !== 'running' || p.nextActionAt !== null;
  }, { timeout: 30_000, intervals: POLL }).toBe(true);
  const before = await progress();
  if (before.status !== 'running' || before.nextActionAt === null) return before.status;
  const at = before.nextActionAt;
  const now = await stepStrategyClock(page, 0);
  await stepStrategyClock(page, Math.max(0, at - now));
  await expect
    .poll(async () => {
      const p = await progress();
      return p.status !== 'running' || (p.nextActionAt ?? 0) > at;
    }, { timeout: 30_000, intervals: POLL })
    .toBe(true);
  return (await progress()).status;
}
