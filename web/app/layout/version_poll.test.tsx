// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import type { BuildRecord } from '../start/build_record';
import { useBuildRecordPoll, VersionToast, versionToastFor } from './version_poll';

const record = (commitHash: string, breakingVersion = 'v6.0.50', version = 'v6.0.80'): BuildRecord => ({ commitHash, breakingVersion, version, buildDate: '2026-12-14T00:00:00Z' });

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('build record decisions', () => {
  it.each([
    ['same commit, built-in breaking version', record('aaa'), null],
    ['new commit', record('bbb'), { version: 'v6.0.80', breaking: false }],
    ['same commit, new breaking version', record('aaa', 'v6.0.70'), { version: 'v6.0.80', breaking: true }],
  ])('%s', (_, received, expected) => {
    expect(versionToastFor(received, record('aaa'))).toEqual(expected);
  });
});

describe('the poll', () => {
  it('keeps the first record as reference and shows the toast for a later commit', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const answers = [record('aaa'), record('aaa'), record('bbb')];
    const fetcher = vi.fn(async () => new Response(JSON.stringify(answers.shift() ?? record('bbb'))));
    vi.stubGlobal('fetch', fetcher);
    const show = vi.fn();
    const client = new QueryClient();
    const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
    renderHook(() => useBuildRecordPoll(show), { wrapper });
    await vi.waitFor(() => expect(fetcher).toHaveBeenCalledTimes(1));
    await act(async () => void (await vi.advanceTimersByTimeAsync(60_000)));
    await vi.waitFor(() => expect(fetcher).toHaveBeenCalledTimes(2));
    expect(show).not.toHaveBeenCalled();
    await act(async () => void (await vi.advanceTimersByTimeAsync(60_000)));
    await vi.waitFor(() => expect(show).toHaveBeenCalledWith('v6.0.80', false));
    expect(fetcher.mock.calls[0]).toEqual(['/version.json', { cache: 'no-store' }]);
    vi.unstubAllGlobals();
  });
});

describe('the version toast', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  const tick = (ms: number) => act(() => void vi.advanceTimersByTime(ms));
  const countdown = () => screen.queryByTestId('version-countdown')?.textContent ?? null;

  it('offers close and the changelog without a countdown when not breaking', () => {
    const onClose = vi.fn();
    const onChangelog = vi.fn();
    render(<VersionToast version="v6.0.80" breaking={false} onApply={vi.fn()} onClose={onClose} onChangelog={onChangelog} partnerEdition={false} />);
    expect(countdown()).toBeNull();
    fireEvent.click(screen.getByTestId('notification-close-button'));
    fireEvent.click(screen.getByRole('button', { name: 'Check changelog here' }));
    expect([onClose.mock.calls.length, onChangelog.mock.calls.length]).toEqual([1, 1]);
    cleanup();
    render(<VersionToast version="v6.0.80" breaking={false} onApply={vi.fn()} partnerEdition />);
    expect(screen.queryByRole('button', { name: 'Check changelog here' })).toBeNull();
  });

  it('counts down from 60 when breaking and applies the update at the end', () => {
    const onApply = vi.fn();
    render(<VersionToast version="v7.0.0" breaking onApply={onApply} partnerEdition={false} />);
    expect(screen.queryByTestId('notification-close-button')).toBeNull();
    expect(countdown()).toBe('Upgrading automatically in 60 seconds...');
    tick(59_000);
    expect(countdown()).toBe('Upgrading automatically in 1 seconds...');
    expect(onApply).not.toHaveBeenCalled();
    tick(1_000);
    expect(onApply).toHaveBeenCalledTimes(1);
    expect(countdown()).toBe('Upgrading automatically in 0 seconds...');
  });

  it('snoozes once: content hidden, back at 60 after 300,000 ms, no second snooze', () => {
    const onApply = vi.fn();
    render(<VersionToast version="v7.0.0" breaking onApply={onApply} partnerEdition={false} />);
    tick(10_000);
    fireEvent.click(screen.getByRole('button', { name: 'Snooze 5 min' }));
    expect(countdown()).toBeNull();
    tick(299_999);
    expect(countdown()).toBeNull();
    tick(1);
    expect(countdown()).toBe('Upgrading automatically in 60 seconds...');
    expect(screen.queryByRole('button', { name: 'Snooze 5 min' })).toBeNull();
    tick(60_000);
    expect(onApply).toHaveBeenCalledTimes(1);
  });

  it('applies the update from its button', () => {
    const onApply = vi.fn();
    render(<VersionToast version="v6.0.80" breaking={false} onApply={onApply} partnerEdition={false} />);
    fireEvent.click(screen.getByRole('button', { name: 'Update Quarvel' }));
    expect(onApply).toHaveBeenCalledTimes(1);
  });
});
