// @vitest-environment happy-dom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppState } from '../state/app_state';
import { useStreamKeepAlive, useWebSocketState } from './index';
import { FakeSocket } from './testing/fakes';

const sockets: FakeSocket[] = [];

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal(
    'WebSocket',
    class extends FakeSocket {
      constructor(url: string) {
        super(url);
        sockets.push(this);
      }
    },
  );
});
afterEach(() => {
  useWebSocketState.getState().forceClose();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('the page keep-alive', () => {
  it('follows the global store\'s selected account and its existence', async () => {
    useAppState.setState({ accountIndex: 5, accountExistence: 'Exists' });
    const options = {
      url: 'wss://x/stream',
      encoding: 'json' as const,
      customServer: null,
      onNotification: () => {},
      getAuthToken: async (a: number) => `t${a}`,
      waitForWasm: async () => undefined,
    };
    const { unmount } = renderHook(() => useStreamKeepAlive(options));
    await vi.advanceTimersByTimeAsync(0);
    const s = sockets.at(-1)!;
    expect(s.url).toBe('wss://x/stream?encoding=json&readonly=true&auth=t5&server=auth');
    s.open();
    await vi.advanceTimersByTimeAsync(0);
    expect(s.subscribed()).toContain('account_tx/5');
    act(() => useAppState.setState({ accountIndex: 6 }));
    await vi.advanceTimersByTimeAsync(0);
    expect(s.unsubscribed()).toContain('account_tx/5');
    expect(s.subscribed()).toContain('account_tx/6');
    act(() => useAppState.setState({ accountExistence: 'KeysDontMatch' }));
    await vi.advanceTimersByTimeAsync(0);
    expect(s.unsubscribed()).toContain('account_tx/6');
    unmount();
  });
});
