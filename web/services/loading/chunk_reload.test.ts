import { describe, expect, it, vi } from 'vitest';
import {
  CHUNK_RELOAD_STORAGE_KEY,
  ChunkReloadGuard,
  ChunkReloadNeverLandedError,
  failureText,
  staleBuildReport,
  staleTag,
  storedReloadAt,
  type ChunkReloadEnvironment,
} from './chunk_reload';
import { loadPage } from './load_page';

const MINUTE = 60_000;

function setup(options: { stored?: string; deployed?: Promise<string> } = {}) {
  let now = 1_700_000_000_000;
  const session = new Map<string, string>();
  if (options.stored !== undefined) session.set(CHUNK_RELOAD_STORAGE_KEY, options.stored);
  let unload: ((event: Event) => void) | null = null;
  const sleeps: number[] = [];
  const env: ChunkReloadEnvironment = {
    now: () => now,
    storage: () => ({ getItem: (k) => session.get(k) ?? null, setItem: (k, v) => void session.set(k, v) }),
    reload: vi.fn(),
    fetchDeployedCommit: () => options.deployed ?? Promise.resolve('0123456789abcdef'),
    onBeforeUnload: (listener) => {
      unload = listener;
    },
    visibility: () => 'visible',
    online: () => true,
    pageStartedAt: now - 5_000,
    sleep: async (ms) => {
      sleeps.push(ms);
      now += ms;
    },
  };
  const guard = new ChunkReloadGuard(env);
  const fail = (payload: unknown) => {
    const event = new Event('vite:preloadError', { cancelable: true }) as Event & { payload?: unknown };
    event.payload = payload;
    guard.handle(event);
    return event.defaultPrevented;
  };
  return {
    guard,
    env,
    session,
    sleeps,
    fail,
    advance: (ms: number) => {
      now += ms;
    },
    now: () => now,
    unload: (cancelled: boolean) => {
      const event = new Event('beforeunload', { cancelable: true });
      if (cancelled) event.preventDefault();
      unload?.(event);
    },
  };
}

const chunkError = (n: number) => new TypeError(`Failed to fetch dynamically imported module: http://h/assets/Page${n}-abc.js?v=1#frag`);

describe('failure texts and stored times', () => {
  it.each([
    [chunkError(1), 'TypeError: Failed to fetch dynamically imported module: http://h/assets/Page1-abc.js'],
    ['plain text?token=secret here', 'plain text here'],
    [new Error('x'.repeat(400)), `Error: ${'x'.repeat(293)}`],
  ])('text of %s', (failure, text) => {
    expect(failureText(failure)).toBe(text);
  });

  it.each([
    [null, 0],
    ['1000', 1000],
    ['abc', 0],
    ['Infinity', 0],
    ['', 0],
    ['99999', 0], // in the future: a clock set back must not block recovery
  ])('stored %s counts as %s', (text, value) => {
    expect(storedReloadAt(text, 5000)).toBe(value);
  });

  it.each([
    ['abcdef123456', 'ABCDEF123', 'false'],
    ['abcdef1', 'abcdef123456', 'false'],
    ['abcdef123456', '123456abcdef', 'true'],
    ['unknown', 'abcdef123456', 'unknown'],
    ['abcdef123456', 'unavailable', 'unknown'],
    ['abcdef', 'abcdef', 'unknown'],
    [undefined, 'abcdef123456', 'unknown'],
  ])('stale tag of release %s and deployed %s is %s', (release, deployed, tag) => {
    expect(staleTag(release, deployed)).toBe(tag);
  });
});

describe('stale-build recovery', () => {
  it('reloads once and swallows the failures during the window, listing at most five', () => {
    const t = setup();
    expect(t.fail(chunkError(0))).toBe(true);
    expect(t.env.reload).toHaveBeenCalledTimes(1);
    expect(t.session.get(CHUNK_RELOAD_STORAGE_KEY)).toBe(String(t.now()));
    for (let n = 1; n <= 7; n++) expect(t.fail(chunkError(n))).toBe(true);
    expect(t.env.reload).toHaveBeenCalledTimes(1);
    expect(t.guard.swallowed).toHaveLength(5);
    expect(t.guard.reason).toBe(failureText(chunkError(0)));
  });

  it.each([
    ['5 minutes after a reload: no reload, the failure reaches the page', 5 * MINUTE, false],
    ['11 minutes after a reload: one reload', 11 * MINUTE, true],
  ])('%s', (_, since, reloads) => {
    const t = setup();
    t.session.set(CHUNK_RELOAD_STORAGE_KEY, String(t.now() - since));
    expect(t.fail(chunkError(1))).toBe(reloads);
    expect(t.env.reload).toHaveBeenCalledTimes(reloads ? 1 : 0);
  });

  it('treats a stored time in the future as absent', () => {
    const t = setup();
    t.session.set(CHUNK_RELOAD_STORAGE_KEY, String(t.now() + 3 * 24 * 60 * MINUTE));
    expect(t.fail(chunkError(1))).toBe(true);
  });

  it('after the window a failure reaches the page while the reload interval of the tab runs', () => {
    const t = setup();
    t.fail(chunkError(1));
    t.advance(10_000);
    expect(t.fail(chunkError(2))).toBe(false);
    expect(t.env.reload).toHaveBeenCalledTimes(1);
  });
});

describe('a kept page', () => {
  async function keptPage(unload: 'none' | 'passed' | 'prompted', deployed?: Promise<string>) {
    const t = setup({ deployed });
    t.fail(chunkError(1));
    await Promise.resolve();
    if (unload !== 'none') t.unload(unload === 'prompted');
    const start = t.now();
    const failure = await loadPage(async () => undefined, t.guard).catch((e: unknown) => e);
    return { t, failure: failure as ChunkReloadNeverLandedError, waited: t.now() - start };
  }

  it.each([
    ['no beforeunload', 'none', 10_000, 'not_fired'],
    ['an uncancelled beforeunload', 'passed', 60_000, 'passed'],
    ['a cancelled beforeunload (the user stayed)', 'prompted', 10_000, 'prompted'],
  ] as const)('with %s fails after %i ms, tagged %s', async (_, unload, waited, tag) => {
    const { failure, waited: took } = await keptPage(unload);
    expect(took).toBe(waited);
    expect(failure).toBeInstanceOf(ChunkReloadNeverLandedError);
    expect(failure.message).toBe('Reload for a failed chunk never landed');
    expect(failure.report.tags['chunk_reload.beforeunload']).toBe(tag);
  });

  it('carries the report context; the stale tag is computed against the release when sent', async () => {
    const { failure } = await keptPage('none');
    expect(failure.report.context).toMatchObject({
      reason: failureText(chunkError(1)),
      swallowed_errors: [],
      reload_requested: true,
      since_reload_ms: 10_000,
      document_age_ms: 15_000,
      beforeunload: 'not_fired',
      visibility: 'visible',
      online: 'true',
      deployed_version: '0123456789abcdef',
    });
    expect(failure.report.tags['chunk_reload.deployed_version']).toBe('012345678');
    expect(staleBuildReport(failure, '0123456789ff')?.tags['chunk_reload.stale']).toBe('false');
    expect(staleBuildReport(failure, 'fedcba9876')?.tags['chunk_reload.stale']).toBe('true');
    expect(staleBuildReport(failure, 'unknown')?.tags['chunk_reload.stale']).toBe('unknown');
    expect(staleBuildReport(new Error('other'), 'abc')).toBeNull();
  });

  it('reports an unavailable deployed version when the build record cannot be read', async () => {
    const { failure } = await keptPage('none', Promise.reject(new Error('offline')));
    expect(failure.report.context.deployed_version).toBe('unavailable');
  });

  it('returns a module that loads', async () => {
    const t = setup();
    await expect(loadPage(async () => ({ default: 1 }), t.guard)).resolves.toEqual({ default: 1 });
  });
});
