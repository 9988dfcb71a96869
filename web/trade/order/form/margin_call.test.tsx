// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppState } from '../../../core/state/app_state';
import { MarginCallCard } from './margin_call';
import { NoticeToaster, useMarginCallState, useMarginCallToast } from '../../../app/notices/notices';

// the usage comes from a test field of the store instead of the account's positions
vi.mock('../../../core/state/account_selectors', () => ({ selectCrossMaintenanceMarginUsage: (s: { testUsage?: number | null }) => s.testUsage ?? null }));

function Probe() {
  useMarginCallToast();
  return null;
}

const setUsage = (u: number) => act(() => useAppState.setState({ testUsage: u } as never));
const shown = () => toast.getToasts().some((t) => t.id === 'margin-call');
/** lets the host draw (and remove, 200 ms after the removal's frame) what was asked of it */
async function settle() {
  for (let i = 0; i < 4; i++) await act(() => vi.advanceTimersByTimeAsync(150));
}

beforeEach(() => {
  vi.useFakeTimers();
  useMarginCallState.setState({ on: false, dismissed: false, cards: 0 });
  useAppState.setState({ testUsage: null } as never);
});
afterEach(() => {
  cleanup();
  toast.dismiss();
  vi.useRealTimers();
});

describe('margin-call toast', () => {
  it('86, 84, 79 % gives on, on, off; dismissed it stays away until the condition clears', () => {
    render(<Probe />);
    const seen: boolean[] = [];
    for (const u of [86, 84, 79]) {
      setUsage(u);
      seen.push(shown());
    }
    expect(seen).toEqual([true, true, false]);
    setUsage(90);
    const t = toast.getToasts().find((x) => x.id === 'margin-call') as { onDismiss?: (t: unknown) => void } | undefined;
    act(() => {
      t?.onDismiss?.(t);
      toast.dismiss('margin-call');
    });
    // still a margin call: the dismissal holds
    setUsage(82);
    setUsage(95);
    expect(shown()).toBe(false);
    // below 80 % the condition clears; the next margin call shows again
    setUsage(79);
    setUsage(95);
    expect(shown()).toBe(true);
  });

  it('the page removing the toast is no dismissal: it comes back when the usage rises again', async () => {
    render(
      <>
        <NoticeToaster />
        <Probe />
      </>,
    );
    setUsage(90);
    await settle();
    expect(screen.queryByText('Margin call')).not.toBeNull();
    // the host has run the removal (and with it the toast's dismissal callback)
    setUsage(79);
    await settle();
    expect([shown(), screen.queryByText('Margin call')]).toEqual([false, null]);
    setUsage(90);
    await settle();
    expect(shown()).toBe(true);
    // the person's close button dismisses it while the condition lasts
    fireEvent.click(screen.getAllByTestId('notification-close-button').at(-1)!);
    await settle();
    setUsage(81);
    setUsage(99);
    await settle();
    expect(shown()).toBe(false);
  });

  it('while the trade column shows the card there is no toast; closing the card hides both', async () => {
    const addFunds = vi.fn();
    const view = render(
      <>
        <NoticeToaster />
        <Probe />
        <MarginCallCard onAddFunds={addFunds} />
      </>,
    );
    setUsage(90);
    await settle();
    expect(screen.getByTestId('margin-call-card')).not.toBeNull();
    expect(shown()).toBe(false);
    fireEvent.click(screen.getByTestId('margin-call-add-funds'));
    expect(addFunds).toHaveBeenCalledTimes(1);
    // leaving the trade page: the toast takes over
    view.rerender(
      <>
        <NoticeToaster />
        <Probe />
      </>,
    );
    await settle();
    expect(shown()).toBe(true);
    view.rerender(
      <>
        <NoticeToaster />
        <Probe />
        <MarginCallCard onAddFunds={addFunds} />
      </>,
    );
    await settle();
    expect(shown()).toBe(false);
    fireEvent.click(screen.getByTestId('margin-call-card-close'));
    expect(screen.queryByTestId('margin-call-card')).toBeNull();
    view.rerender(
      <>
        <NoticeToaster />
        <Probe />
      </>,
    );
    await settle();
    expect(shown()).toBe(false);
  });
});
