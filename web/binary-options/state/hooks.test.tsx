// @vitest-environment happy-dom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useBOEventPhase } from './hooks';

describe('useBOEventPhase', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(1_000_000);
  });
  afterEach(() => vi.useRealTimers());

  it('turns at trading start and at the end, not a millisecond before', () => {
    const event = { start_at: 1_000_000, end_at: 1_300_000, order_books: [{ start_timestamp: 1_005_000 }] };
    const { result } = renderHook(() => useBOEventPhase(event));
    expect(result.current).toBe('upcoming');
    act(() => {
      vi.advanceTimersByTime(4_999);
    });
    expect(result.current).toBe('upcoming');
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(result.current).toBe('active');
    act(() => {
      vi.advanceTimersByTime(294_999);
    });
    expect(result.current).toBe('active');
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(result.current).toBe('past');
    expect(vi.getTimerCount()).toBe(0);
  });
});
