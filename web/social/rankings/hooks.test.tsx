// @vitest-environment happy-dom
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useWebSocketState } from '../../core/stream/page_store';
import { useLivePointsChannel } from './hooks';

const initial = useWebSocketState.getState();
afterEach(() => {
  cleanup();
  useWebSocketState.setState(initial, true);
});

describe('live points channel', () => {
  it('subscribes once the stream connects (not before), again on a new connection, and leaves on unmount', () => {
    const subscribe = vi.fn();
    const unsubscribe = vi.fn();
    useWebSocketState.setState({ ws: null, subscribeLivePoints: subscribe, unsubscribeLivePoints: unsubscribe });
    const { unmount } = renderHook(() => useLivePointsChannel(7, 'tok'));
    expect(subscribe).not.toHaveBeenCalled();

    act(() => useWebSocketState.setState({ ws: {} as never }));
    expect(subscribe.mock.calls).toEqual([[7, 'tok']]);
    act(() => useWebSocketState.setState({ ws: {} as never }));
    expect(subscribe).toHaveBeenCalledTimes(2);
    expect(unsubscribe).toHaveBeenCalledTimes(1);
    unmount();
    expect(unsubscribe.mock.calls).toEqual([[7], [7]]);
  });

  it('asks nothing without a token or an account', () => {
    const subscribe = vi.fn();
    useWebSocketState.setState({ ws: {} as never, subscribeLivePoints: subscribe, unsubscribeLivePoints: vi.fn() });
    renderHook(() => useLivePointsChannel(7, null));
    renderHook(() => useLivePointsChannel(null, 'tok'));
    expect(subscribe).not.toHaveBeenCalled();
  });
});
