import { act, cleanup, render } from '@testing-library/react';
import { toast } from 'sonner';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useAppState } from '../../core/state/app_state';
import { useMarginCallToast } from './notices';

// the usage comes from a test field of the store instead of the account's positions
vi.mock('../../core/state/account_selectors', () => ({ selectCrossMaintenanceMarginUsage: (s: { testUsage?: number | null }) => s.testUsage ?? null }));

function Probe() {
  useMarginCallToast();
  return null;
}

afterEach(() => cleanup());

describe('margin-call toast', () => {
  it('86, 84, 79 % gives on, on, off; dismissed it stays away for the page', () => {
    const setUsage = (u: number) => act(() => useAppState.setState({ testUsage: u } as never));
    const shown = () => toast.getToasts().some((t) => t.id === 'margin-call');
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
    setUsage(70);
    setUsage(95);
    expect(shown()).toBe(false);
  });
});
