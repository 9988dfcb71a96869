// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { QueryClientProvider } from '@tanstack/react-query';
import i18next from 'i18next';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setEnvironmentName } from '../../core/editions/edition';
import { createQueryClient } from '../../core/state/query_client';
import { ErrorPage, ReportingErrorBoundary } from '../../services/frame/ErrorPage';
import { MAINTENANCE_REFRESH_MS } from './Maintenance';
import { usePathname } from './maintenance_switch';
import { StartGate } from './StartGate';
import { pageTranslations } from '../content/page_content';

/** With `loaded`, the translations' first load has already happened (the cache holds it). */
function Gate({ loaded = true }: { loaded?: boolean }) {
  const client = createQueryClient();
  if (loaded) client.setQueryData(['i18n'], i18next.t);
  return (
    <QueryClientProvider client={client}>
      <StartGate>
        <p>the pages</p>
      </StartGate>
    </QueryClientProvider>
  );
}

const setSetting = (key: string, value: string) => i18next.addResource('en', 'settings', key, value);

beforeEach(async () => {
  setEnvironmentName('mainnet');
  localStorage.clear();
  window.history.replaceState(null, '', '/trade/ETH');
  await (pageTranslations.initialised ? pageTranslations.reload() : pageTranslations.init());
  setSetting('test_maintenance', ' ');
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('the start gate', () => {
  it('shows the loader until the translations load, then the pages', async () => {
    render(<Gate loaded={false} />);
    expect(screen.getByRole('status')).toBeTruthy();
    expect(await screen.findByText('the pages')).toBeTruthy();
  });

  it('shows the maintenance text as Markdown without raw HTML and brings the pages back once it is blanked', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    setSetting('test_maintenance', 'Upgrading the matching engine.\n\n- orders stay\n- back at 12:00\n\n<b>raw</b>');
    render(<Gate />);
    const page = await screen.findByTestId('maintenance-page');
    expect(page.textContent).toContain('Ongoing scheduled maintenance');
    expect(page.querySelectorAll('ul li')).toHaveLength(2);
    expect(page.querySelector('b')).toBeNull();
    expect(screen.queryByText('the pages')).toBeNull();
    setSetting('test_maintenance', '  ');
    await act(() => vi.advanceTimersByTimeAsync(MAINTENANCE_REFRESH_MS - 1_000));
    expect(screen.queryByTestId('maintenance-page')).not.toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(await screen.findByText('the pages')).toBeTruthy();
  });

  it('never covers the gateway path and respects the device flag', async () => {
    setSetting('test_maintenance', 'down');
    window.history.replaceState(null, '', '/ethereum-gateway');
    const first = render(<Gate />);
    expect(await screen.findByText('the pages')).toBeTruthy();
    first.unmount();
    window.history.replaceState(null, '', '/trade');
    localStorage.setItem('ignore_scheduled_maintenance', 'true');
    render(<Gate />);
    expect(await screen.findByText('the pages')).toBeTruthy();
  });
});

describe('the error page', () => {
  function Page() {
    const path = usePathname();
    if (path === '/broken') throw new Error('render failed');
    return <p>page {path}</p>;
  }

  it('replaces a failing tree, reports it, reloads on "Reload" and clears on a path change', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const report = vi.fn();
    const actions = { reload: vi.fn(), openTrade: vi.fn() };
    window.history.replaceState(null, '', '/broken');
    function Root() {
      const path = usePathname();
      return (
        <ReportingErrorBoundary resetKey={path} fallback={<ErrorPage actions={actions} />} report={report}>
          <Page />
        </ReportingErrorBoundary>
      );
    }
    render(<Root />);
    expect(screen.getByText('Something unexpected happened')).toBeTruthy();
    expect(report).toHaveBeenCalledWith(expect.objectContaining({ message: 'render failed' }), expect.anything());
    fireEvent.click(screen.getByText('Reload'));
    expect(actions.reload).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByText('Back to Trade'));
    expect(actions.openTrade).toHaveBeenCalledTimes(1);
    act(() => {
      window.history.pushState(null, '', '/portfolio');
      window.dispatchEvent(new PopStateEvent('popstate'));
    });
    expect(screen.getByText('page /portfolio')).toBeTruthy();
  });
});
