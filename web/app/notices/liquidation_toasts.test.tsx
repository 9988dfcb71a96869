// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppState } from '../../core/state/app_state';
import type { StreamNotice } from '../../core/stream/records';
import { setAudioFactory } from '../../ui/sounds/player';
import { createPageNotificationHandler, NoticeToaster } from './notices';

const acks = vi.hoisted(() => [] as unknown[]);
vi.mock('../../core/state/query_client', async (original) => ({
  ...(await original<object>()),
  apiGroup: () => ({ notificationAck: async (q: unknown) => (acks.push(q), { code: 200 }) }),
}));

let played: string[];
beforeEach(() => {
  vi.useFakeTimers();
  acks.length = 0;
  played = [];
  setAudioFactory((src) => ({ src, volume: 1, preload: '', currentTime: 0, play: () => (played.push(src), Promise.resolve()) }) as unknown as HTMLAudioElement);
});
afterEach(() => {
  cleanup();
  toast.dismiss();
  vi.useRealTimers();
  setAudioFactory(null);
});

const liquidation = (id: number): StreamNotice => ({ id: String(id), kind: id % 2 ? 'liquidation' : 'deleverage', account_index: 5, content: { market_index: 0, size: '1', usdc_amount: '3000' } });
async function settle() {
  for (let i = 0; i < 4; i++) await act(() => vi.advanceTimersByTimeAsync(150));
}

describe('liquidation toasts on the page', () => {
  it('a burst shows the last three, with the fun-mode sound; closing one acks all once and removes the others', async () => {
    act(() => useAppState.getState().setPreference('funMode', true));
    render(<NoticeToaster />);
    const handle = createPageNotificationHandler();
    act(() => [1, 2, 3, 4, 5].forEach((n) => handle(liquidation(n))));
    await settle();
    expect(toast.getToasts().map((t) => t.id)).toEqual(['liq:3', 'del:4', 'liq:5']);
    expect(played).toEqual(Array(3).fill('/sounds/liquidationSound.mp3'));
    fireEvent.click(screen.getByTestId('toast-del:4').querySelector('[data-testid="notification-close-button"]')!);
    await settle();
    expect(toast.getToasts()).toEqual([]);
    expect(acks).toEqual([{ account_index: 5, ack_all: true }]);
  });

  it('without fun mode no sound', async () => {
    act(() => useAppState.getState().setPreference('funMode', false));
    const handle = createPageNotificationHandler();
    act(() => handle(liquidation(7)));
    await settle();
    expect([toast.getToasts().map((t) => t.id), played]).toEqual([['liq:7'], []]);
  });
});
