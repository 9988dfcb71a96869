// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { toast } from 'sonner';
import { NoticeToaster } from '../notices/notices';
import { layoutPreferencesStore } from '../../services/layout/layout_preferences';

afterEach(async () => {
  act(() => void toast.dismiss());
  // A dismissed toast leaves the list 200 ms later on a timer of its own; the page stays until it has
  // left, or the timer fires after the test environment is gone.
  await waitFor(() => expect(document.querySelector('[data-sonner-toast]')).toBeNull());
  cleanup();
  layoutPreferencesStore.getState().setLayoutPreference('hideNotifications', false);
});

describe('hidden notifications', () => {
  it('removes every toast but the pinned ones', async () => {
    layoutPreferencesStore.getState().setLayoutPreference('hideNotifications', true);
    render(<NoticeToaster />);
    act(() => {
      toast('Order filled', { id: 'fill-1' });
      toast.custom(() => <div data-toast-id="version">New version available!</div>, { id: 'version', duration: Infinity });
      toast('Margin call', { id: 'margin-call', duration: Infinity });
    });
    await screen.findByText('New version available!');
    await waitFor(() => {
      const ids = toast.getToasts().filter((t) => !('dismiss' in t && t.dismiss)).map((t) => t.id);
      expect(ids).toEqual(expect.arrayContaining(['version', 'margin-call']));
      expect(ids).not.toContain('fill-1');
    });
  });

  it('keeps every toast while notifications are shown', async () => {
    render(<NoticeToaster />);
    act(() => void toast('Order filled', { id: 'fill-2' }));
    expect(await screen.findByText('Order filled')).toBeTruthy();
    expect(toast.getToasts().map((t) => t.id)).toContain('fill-2');
  });
});
