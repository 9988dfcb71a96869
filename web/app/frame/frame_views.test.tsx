// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import i18next from 'i18next';
import { initReactI18next } from 'react-i18next';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { Analytics } from '../../services/analytics';
import { defaultLayoutPreferences, layoutPreferencesStore } from '../../services/layout/layout_preferences';
import { enqueueAnnouncement, useAnnouncementQueue } from './announcement_queue';
import { Billboard, type BillboardItem } from './Billboard';
import { NotificationAnnouncementDialog } from './FrameGlobals';
import { TermsDialog } from './TermsDialog';
import { GlobalAnnouncementDialogs } from './GlobalAnnouncementDialogs';
import { MEMORY_CHECK_MS, startMemoryWatcher } from './memory_watcher';
import { ScrollRegion } from './ScrollRegion';

const SETTINGS = {
  global_announcement_ids: 'first,untitled,second',
  global_announcement_first_title: 'First news',
  global_announcement_first_body: 'Read <b>this</b>',
  global_announcement_untitled_body: 'never shown',
  global_announcement_second_title: 'Second news',
  targeted_global_announcement_ids: 'referrer_referees_eligible,guilds',
  global_announcement_referrer_referees_eligible_title: 'Your referees can upgrade',
  global_announcement_guilds_title: 'Guilds',
};

beforeAll(async () => {
  await i18next.use(initReactI18next).init({ lng: 'en', fallbackLng: 'en', resources: { en: { settings: SETTINGS, translation: {} } } });
});

beforeEach(() => {
  layoutPreferencesStore.setState({ layoutPreferences: { ...defaultLayoutPreferences() } });
  useAnnouncementQueue.setState({ queue: [] });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const items = (n: number): BillboardItem[] => Array.from({ length: n }, (_, i) => ({ id: `item-${i}`, text: `Text ${i}` }));
const shownIndex = () => screen.getByTestId('billboard').getAttribute('data-index');

describe('top banner', () => {
  it('rotates every 6 s with a 500 ms slide, pauses while pointed at, restarts when the count changes', () => {
    vi.useFakeTimers();
    const { rerender } = render(<Billboard items={items(3)} />);
    expect(shownIndex()).toBe('0');
    act(() => void vi.advanceTimersByTime(5_999));
    expect(shownIndex()).toBe('0');
    act(() => void vi.advanceTimersByTime(1));
    expect(screen.getByTestId('billboard-item-item-1')).toBeTruthy(); // the next item slides in
    act(() => void vi.advanceTimersByTime(500));
    expect(shownIndex()).toBe('1');
    expect(screen.queryByTestId('billboard-item-item-0')).toBeNull();

    fireEvent.pointerEnter(screen.getByTestId('billboard'));
    act(() => void vi.advanceTimersByTime(12_500));
    expect(shownIndex()).toBe('1');
    fireEvent.pointerLeave(screen.getByTestId('billboard'));
    act(() => void vi.advanceTimersByTime(6_500));
    expect(shownIndex()).toBe('2');

    rerender(<Billboard items={items(2)} />);
    expect(shownIndex()).toBe('0');
  });

  it('stays still with one item and collapses after 200 ms when the list empties', () => {
    vi.useFakeTimers();
    const { rerender } = render(<Billboard items={items(1)} />);
    act(() => void vi.advanceTimersByTime(30_000));
    expect(shownIndex()).toBe('0');
    expect(screen.queryByTestId('billboard-close-item-0')).toBeNull();
    rerender(<Billboard items={[]} />);
    expect(screen.getByTestId('billboard').getAttribute('data-collapsed')).toBe('true');
    act(() => void vi.advanceTimersByTime(200));
    expect(screen.queryByTestId('billboard')).toBeNull();
    rerender(<Billboard items={[{ id: 'back', text: 'Back', onClose: () => {} }]} />);
    expect(screen.getByTestId('billboard-close-back')).toBeTruthy();
  });
});

describe('global announcement dialogs', () => {
  it('shows the titled ones in turn and records each dismissal; an untitled id is never shown or recorded', () => {
    render(
      <MemoryRouter>
        <GlobalAnnouncementDialogs mainnetHost={false} />
      </MemoryRouter>,
    );
    expect(screen.getByTestId('global-announcement-first').textContent).toContain('First news');
    expect(screen.getByTestId('global-announcement-first').querySelector('b')?.textContent).toBe('this');
    fireEvent.click(screen.getByTestId('global-announcement-cta'));
    expect(screen.getByTestId('global-announcement-second').textContent).toContain('Second news');
    fireEvent.click(screen.getByTestId('global-announcement-cta'));
    expect(screen.queryByTestId('global-announcement-second')).toBeNull();
    expect(layoutPreferencesStore.getState().layoutPreferences.dismissedGlobalAnnouncements).toEqual({ first: true, second: true });
  });

  it('the referrals announcement waits while its rule is undecided, then shows only when the referees are eligible', () => {
    layoutPreferencesStore.setState({ layoutPreferences: { ...defaultLayoutPreferences(), dismissedGlobalAnnouncements: { first: true, second: true } } });
    const mount = (refereesEligible: boolean | 'undecided') => (
      <MemoryRouter>
        <GlobalAnnouncementDialogs mainnetHost={false} audience={{ refereesEligible }} />
      </MemoryRouter>
    );
    const { rerender } = render(mount('undecided'));
    // the targeted id "referrer_referees_eligible" is held, and the later "guilds" does not jump the queue
    expect(document.querySelector('[data-testid^="global-announcement-"]')).toBeNull();
    rerender(mount(true));
    expect(screen.getByTestId('global-announcement-referrer_referees_eligible').textContent).toContain('Your referees');
    rerender(mount(false));
    expect(screen.getByTestId('global-announcement-guilds')).toBeTruthy();
  });
});

describe('terms of service', () => {
  it('cannot be closed; accepting tracks and stores the acceptance', () => {
    const track = vi.spyOn(Analytics, 'track').mockImplementation(() => {});
    render(<TermsDialog termsUrl="https://terms.test" />);
    expect(screen.queryByTestId('modal-close-button')).toBeNull();
    fireEvent.keyDown(screen.getByTestId('tos-modal'), { key: 'Escape' });
    expect(screen.getByTestId('tos-modal')).toBeTruthy();
    fireEvent.click(screen.getByTestId('tos-accept'));
    expect(layoutPreferencesStore.getState().layoutPreferences.acceptedToS).toBe(true);
    expect(track).toHaveBeenCalledWith('ToS Accepted', { method: 'click' });
    expect(screen.queryByTestId('tos-modal')).toBeNull();
  });

  it('is not drawn without a terms page', () => {
    render(<TermsDialog termsUrl="" />);
    expect(screen.queryByTestId('tos-modal')).toBeNull();
  });
});

describe('notification announcements', () => {
  it('acknowledges queued announcements one after the other, oldest first; a repeated id queues once', async () => {
    const ack = vi.fn(() => Promise.resolve());
    const notice = (id: string, title: string, message: string) => ({ id, account_index: 7, kind: 'announcement', content: { title, message } });
    enqueueAnnouncement(notice('n1', 'Upgrade', 'Details at https://x.test/up. Thanks'));
    enqueueAnnouncement(notice('n1', 'Upgrade', 'again'));
    enqueueAnnouncement(notice('n2', 'Second', 'plain'));
    render(<NotificationAnnouncementDialog ack={ack} />);
    const first = screen.getByTestId('notification-announcement');
    expect(first.textContent).toContain('Upgrade');
    expect(first.querySelector('a')?.getAttribute('href')).toBe('https://x.test/up');
    fireEvent.click(screen.getByTestId('notification-announcement-confirm'));
    expect(screen.getByTestId('notification-announcement').textContent).toContain('Second');
    fireEvent.click(screen.getByTestId('notification-announcement-confirm'));
    expect(screen.queryByTestId('notification-announcement')).toBeNull();
    expect(ack.mock.calls).toEqual([
      [7, 'n1'],
      [7, 'n2'],
    ]);
    await act(async () => {});
  });
});

describe('memory watcher', () => {
  it('is silent for five minutes whatever the heap, then reports each threshold once and stops', () => {
    vi.useFakeTimers();
    let elapsed = 0;
    let heap = 3_000 * 1024 * 1024;
    const report = vi.fn();
    const stop = startMemoryWatcher({ usedHeapBytes: () => heap, elapsedMs: () => elapsed, report });
    for (let i = 0; i < 4; i++) {
      elapsed += MEMORY_CHECK_MS;
      vi.advanceTimersByTime(MEMORY_CHECK_MS);
    }
    expect(report).not.toHaveBeenCalled();
    heap = 1_600 * 1024 * 1024;
    elapsed = 5 * 60_000;
    vi.advanceTimersByTime(MEMORY_CHECK_MS);
    expect(report.mock.calls).toEqual([['High Memory Usage', { memoryUsage: 1600, memoryThreshold: '1500MB', memoryElapsedMinutes: '5.0' }]]);
    elapsed = 6.5 * 60_000;
    heap = 2_048 * 1024 * 1024;
    vi.advanceTimersByTime(MEMORY_CHECK_MS);
    vi.advanceTimersByTime(MEMORY_CHECK_MS * 3);
    expect(report.mock.calls.map((c) => c[0])).toEqual(['High Memory Usage', 'Highest Memory Usage']);
    expect(report.mock.calls[1][1]).toMatchObject({ memoryThreshold: '2048MB', memoryElapsedMinutes: '6.5' });
    expect(vi.getTimerCount()).toBe(0);
    stop();
  });

  it('does nothing where the browser does not tell the heap', () => {
    vi.useFakeTimers();
    startMemoryWatcher({ usedHeapBytes: () => null, elapsedMs: () => 0, report: vi.fn() });
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('scroll fades', () => {
  function region(scrollTop: number, scrollHeight: number, clientHeight: number) {
    render(<ScrollRegion testId="region">content</ScrollRegion>);
    const el = screen.getByTestId('region');
    Object.defineProperty(el, 'scrollHeight', { configurable: true, value: scrollHeight });
    Object.defineProperty(el, 'clientHeight', { configurable: true, value: clientHeight });
    el.scrollTop = scrollTop;
    return el;
  }

  it('a region whose content fits has no fades and no attribute', async () => {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame'] });
    const el = region(0, 300, 300);
    await act(async () => {
      fireEvent.scroll(el);
      vi.advanceTimersToNextFrame();
    });
    expect(el.getAttribute('data-fade')).toBeNull();
    expect(el.style.getPropertyValue('--fade-t')).toBe('0px');
    expect(el.style.getPropertyValue('--fade-b')).toBe('0px');
  });

  it('scrolled to the middle of a long list it fades at both ends', async () => {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame'] });
    const el = region(400, 1200, 300);
    await act(async () => {
      fireEvent.scroll(el);
      vi.advanceTimersToNextFrame();
    });
    expect(el.getAttribute('data-fade')).toBe('y');
    expect(el.style.getPropertyValue('--fade-t')).toBe('24px');
    expect(el.style.getPropertyValue('--fade-b')).toBe('24px');
  });
});
