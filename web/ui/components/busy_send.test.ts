// @vitest-environment happy-dom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { useBusySend, useBusyWhile } from './busy_send';

/** An action that settles when the test says so. */
function deferred() {
  let settle!: (ok: boolean) => void;
  const promise = new Promise<void>((resolve, reject) => (settle = (ok) => (ok ? resolve() : reject(new Error('refused')))));
  return { action: () => promise, settle };
}

describe('busy send', () => {
  it.each([
    ['succeeds', true, 1, 0],
    ['fails', false, 0, 1],
  ])('is busy until the action %s, then closes or shows the error', async (_name, ok, closes, errors) => {
    const showError = vi.fn();
    const onDone = vi.fn();
    const { result } = renderHook(() => useBusySend(showError, onDone));
    const { action, settle } = deferred();
    let sent!: Promise<boolean>;
    act(() => void (sent = result.current.send(action)));
    expect(result.current.busy).toBe(true);
    expect(onDone).not.toHaveBeenCalled();
    await act(async () => {
      settle(ok);
      await expect(sent).resolves.toBe(ok);
    });
    expect(result.current.busy).toBe(false);
    expect(onDone).toHaveBeenCalledTimes(closes);
    expect(showError).toHaveBeenCalledTimes(errors);
    if (errors) expect(showError).toHaveBeenCalledWith(new Error('refused'));
  });

  it('shows an error thrown by what follows the success, and never rejects', async () => {
    const showError = vi.fn();
    const { result } = renderHook(() =>
      useBusySend(showError, () => {
        throw new Error('close failed');
      }),
    );
    await act(async () => {
      await expect(result.current.send(() => Promise.resolve())).resolves.toBe(false);
    });
    expect(showError).toHaveBeenCalledWith(new Error('close failed'));
    expect(result.current.busy).toBe(false);
  });
});

describe('busy while', () => {
  it.each([
    ['answers', true],
    ['throws', false],
  ])('is busy until the action settles and, when it %s, passes that on', async (_name, ok) => {
    const { result } = renderHook(() => useBusyWhile());
    const { action, settle } = deferred();
    let ran!: Promise<void>;
    act(() => void (ran = result.current.during(action)));
    expect(result.current.busy).toBe(true);
    await act(async () => {
      settle(ok);
      if (ok) await expect(ran).resolves.toBeUndefined();
      else await expect(ran).rejects.toThrow('refused');
    });
    expect(result.current.busy).toBe(false);
  });
});
