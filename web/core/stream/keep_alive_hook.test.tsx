// @vitest-environment happy-dom
import { renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { KeepAliveOptions } from './keep_alive';
import { useStreamKeepAliveOn } from './keep_alive_hook';
import { streamHarness, type StreamHarness } from './testing/fakes';

let h: StreamHarness;
beforeEach(() => {
  vi.useFakeTimers();
  h = streamHarness();
});
afterEach(() => {
  h.store.dispose();
  vi.useRealTimers();
});

describe('useStreamKeepAliveOn', () => {
  it('opens the stream on mount, follows the selected account and stops its timers on unmount', async () => {
    const options: KeepAliveOptions = {
      url: 'wss://x/stream',
      encoding: 'json',
      customServer: null,
      onNotification: () => {},
      getAuthToken: async (a) => `t${a}`,
      waitForWasm: async () => undefined,
    };
    const { rerender, unmount } = renderHook(({ account, exists }) => useStreamKeepAliveOn(h.store, options, account, exists), {
      initialProps: { account: 0, exists: false },
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(h.sockets).toHaveLength(1);
    h.socket().open();
    await vi.advanceTimersByTimeAsync(0);
    rerender({ account: 8, exists: true });
    await vi.advanceTimersByTimeAsync(0);
    expect(h.socket().subscribed()).toContain('account_tx/8');
    unmount();
    h.socket().drop();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(h.sockets).toHaveLength(1);
  });
});
