import { beforeEach, describe, expect, it } from 'vitest';
import { preloadAfterFirstPaint, resetPreloadForTests, type PreloadScheduler } from './dialog_preload';

/** A scheduler whose paint and idle moments the test brings about. */
function steppedScheduler() {
  const painted: (() => void)[] = [];
  const idle: (() => void)[] = [];
  const scheduler: PreloadScheduler = { afterPaint: (run) => painted.push(run), whenIdle: (run) => idle.push(run) };
  const drain = (queue: (() => void)[]) => queue.splice(0).forEach((run) => run());
  return { scheduler, paint: () => drain(painted), becomeIdle: () => drain(idle) };
}

beforeEach(() => resetPreloadForTests());

describe('preloadAfterFirstPaint', () => {
  it('fetches nothing before the page has painted and the browser is idle, then each module once', async () => {
    const loaded: string[] = [];
    const clock = steppedScheduler();
    const importers = ['share', 'details'].map((name) => () => Promise.resolve(loaded.push(name)));
    preloadAfterFirstPaint(importers, clock.scheduler);
    // a second trade page mount in the same page life asks again: nothing more is fetched
    preloadAfterFirstPaint(importers, clock.scheduler);
    clock.becomeIdle();
    expect(loaded).toEqual([]);
    clock.paint();
    expect(loaded).toEqual([]);
    clock.becomeIdle();
    await Promise.resolve();
    expect(loaded).toEqual(['share', 'details']);
  });

  it('a module that fails to load leaves the others loading and raises nothing', async () => {
    const loaded: string[] = [];
    const clock = steppedScheduler();
    const failing = () => Promise.reject(new Error('Failed to fetch dynamically imported module'));
    preloadAfterFirstPaint([failing, () => Promise.resolve(loaded.push('details'))], clock.scheduler);
    clock.paint();
    clock.becomeIdle();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(loaded).toEqual(['details']);
  });
});
