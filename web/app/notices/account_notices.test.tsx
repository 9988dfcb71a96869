// @vitest-environment happy-dom
import { act, cleanup, renderHook } from '@testing-library/react';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppState } from '../../core/state/app_state';
import { showRefunds, useStopLossWarning } from './account_notices';

const NOW = Date.UTC(2026, 2, 10, 12, 0);
const shown = (id: string) => toast.getToasts().some((t) => t.id === id);

describe('stop-loss warning', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
  });
  afterEach(() => {
    cleanup();
    toast.dismiss();
    vi.useRealTimers();
  });

  it('dismissed 5 minutes ago it comes back 5 minutes later while the condition holds', async () => {
    act(() => useAppState.getState().setPreference('slWorseThanLiqToastDismissedAt', NOW - 300_000));
    renderHook(() => useStopLossWarning(true));
    expect(shown('sl-worse-than-liq')).toBe(false);
    await act(async () => vi.advanceTimersByTimeAsync(299_999));
    expect(shown('sl-worse-than-liq')).toBe(false);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(useAppState.getState().preferences.slWorseThanLiqToastDismissedAt).toBe(0);
    expect(shown('sl-worse-than-liq')).toBe(true);
  });
});

describe('refunded withdrawals', () => {
  it('a refund shows once and its id is remembered', () => {
    act(() => useAppState.getState().setPreference('closedRefundsNotifs', []));
    const list = [{ id: 7, amount: '12.5', timestamp: Date.now() - 1000, status: 'refunded' }];
    showRefunds(list);
    showRefunds(list);
    expect(toast.getToasts().filter((t) => t.id === 'refund:7')).toHaveLength(1);
    expect(useAppState.getState().preferences.closedRefundsNotifs).toEqual(['7']);
  });
});
