// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { startKeepAlive, type KeepAlive, type KeepAliveOptions } from '../../core/stream/keep_alive';
import { streamHarness, type StreamHarness } from '../../core/stream/testing/fakes';

const ACCOUNT = 7;
const ACCOUNT_CHANNELS = [
  `account_tx/${ACCOUNT}`,
  `account_all_orders/${ACCOUNT}`,
  `account_all_positions_fe/${ACCOUNT}`,
  `account_all_trades/${ACCOUNT}`,
  `notification/${ACCOUNT}`,
  `account_all_assets/${ACCOUNT}`,
  `account_spot_avg_entry_prices/${ACCOUNT}`,
  'rfq',
];

// the session's views are not under test here: without them each case's fresh load of the page
// modules stays small
vi.mock('../../wallet', () => ({ WalletSessionHooks: () => null }));
vi.mock('../../strategies', () => ({ StrategySession: () => null }));

let h: StreamHarness;
let k: KeepAlive | undefined;
const fetchModule = vi.fn(async (): Promise<Response> => {
  throw new TypeError('Failed to fetch');
});

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal('fetch', fetchModule);
  fetchModule.mockClear();
  localStorage.clear();
  h = streamHarness();
});
afterEach(() => {
  k?.stop();
  k = undefined;
  h.store.dispose();
  localStorage.clear();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

// each case gets fresh page signing services (their module load, once failed, stays failed)
async function pageModules() {
  vi.resetModules();
  const [{ pageSigning }, { streamOptions }] = await Promise.all([import('../../services/signing/page_signing'), import('./SessionHooks')]);
  return { pageSigning, streamOptions };
}

/** starts the page's stream for the account with the page's own signer wait */
async function startStream(streamOptions: () => KeepAliveOptions): Promise<void> {
  const options = streamOptions();
  k = startKeepAlive(h.store, { ...options, getAuthToken: async () => 'read-only-token' }, ACCOUNT, true);
  await vi.advanceTimersByTimeAsync(0);
  h.socket().open();
  await vi.advanceTimersByTimeAsync(0);
}

describe('the page stream and the signer module', () => {
  it('a read-only session subscribes its account channels though the module failed to load', async () => {
    const { pageSigning, streamOptions } = await pageModules();
    localStorage.setItem('auth_token', 'read-only-token');
    await expect(pageSigning.loadSignerModule()).rejects.toThrow();
    await startStream(streamOptions);
    const frames = h.socket().sent.filter((m) => ACCOUNT_CHANNELS.includes(m.channel as string));
    expect(frames.map((m) => m.channel)).toEqual(ACCOUNT_CHANNELS);
    expect(frames.every((m) => m.auth === 'read-only-token')).toBe(true);
  });

  it('starting the stream never loads the module, and without a read-only token waits for whoever does', async () => {
    const { streamOptions } = await pageModules();
    await startStream(streamOptions);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(fetchModule).not.toHaveBeenCalled();
    expect(h.socket().sent.filter((m) => ACCOUNT_CHANNELS.includes(m.channel as string))).toEqual([]);
  });
});
