// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createMemoryRouter, Outlet, RouterProvider } from 'react-router';
import { setEnvironmentName } from '../../core/editions/edition';
import { buildRoutes, pageImporters, type PageImporter } from './route_table';

beforeEach(() => {
  // the footer's build-record poll
  vi.stubGlobal('fetch', vi.fn(() => new Promise<Response>(() => {})));
});

afterEach(() => {
  cleanup();
  setEnvironmentName(null);
  vi.unstubAllGlobals();
});

function page(name: string, exportName = 'default') {
  const Page = () => <div data-testid="page">{name}</div>;
  return vi.fn<PageImporter>(async () => ({ [exportName]: Page }));
}

function open(path: string, pages: Partial<typeof pageImporters> = {}) {
  const router = createMemoryRouter(buildRoutes({ ...pageImporters, ...pages }, <Outlet />), { initialEntries: [path] });
  render(
    <QueryClientProvider client={new QueryClient()}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return router;
}

describe('route table', () => {
  it('shows the not-found page for an unknown path', async () => {
    open('/nope');
    expect(await screen.findByText('Page not found')).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Back to Trade' }).getAttribute('href')).toBe('/trade');
  });

  it('redirects "/" to "/trade" and "/guilds/duels" to the duels tab, replacing the entry', async () => {
    const router = open('/');
    await vi.waitFor(() => expect(router.state.location.pathname).toBe('/trade'));
    expect(router.state.historyAction).toBe('REPLACE');
    const guilds = page('guilds');
    const second = open('/guilds/duels', { guilds });
    await vi.waitFor(() => expect(second.state.location.search).toBe('?tab=duels'));
    expect(await screen.findByText('guilds')).toBeTruthy();
  });

  it('loads a guarded page and then shows the not-found page in the editions named', async () => {
    setEnvironmentName('pexa-mainnet');
    const referrals = page('referrals');
    open('/referrals', { referrals });
    expect(await screen.findByText('Page not found')).toBeTruthy();
    expect(referrals).toHaveBeenCalledTimes(1);
    cleanup();
    setEnvironmentName('mainnet');
    open('/referrals', { referrals });
    expect(await screen.findByText('referrals')).toBeTruthy();
  });

  it('takes the named exports of the batch, explorer account and log pages; relative explorer paths match', async () => {
    for (const [path, key, exportName] of [
      ['/explorer/batches/7', 'explorerBatch', 'Batch'],
      ['/explorer/accounts/0xabc', 'explorerAccount', 'AccountPage'],
      ['/explorer/logs/0x01', 'explorerLog', 'Log'],
      ['/explorer', 'explorer', 'default'],
    ] as const) {
      open(path, { [key]: page(key, exportName) });
      expect(await screen.findByText(key)).toBeTruthy();
      cleanup();
    }
  });

  it('gives partner editions the not-found page for binary options without loading the page', async () => {
    setEnvironmentName('wendmark-mainnet');
    const binaryOptions = page('binary-options');
    open('/binary-options', { binaryOptions });
    expect(await screen.findByText('Page not found')).toBeTruthy();
    expect(binaryOptions).not.toHaveBeenCalled();
  });

  it('shows the error page when a page module fails to load', async () => {
    const failing = vi.fn<PageImporter>(async () => {
      throw new TypeError('Failed to fetch dynamically imported module');
    });
    open('/portfolio', { portfolio: failing });
    expect(await screen.findByText('Something unexpected happened')).toBeTruthy();
  });
});

describe('binary options in the main edition', () => {
  const country = (answer: () => Promise<Response>) => vi.stubGlobal('fetch', vi.fn(answer));

  it.each([
    ['"kr" (upper-cased, blocked)', () => Promise.resolve(new Response(JSON.stringify({ country: 'kr' }))), 'Page not found'],
    ['"US"', () => Promise.resolve(new Response(JSON.stringify({ country: 'US' }))), 'binary-options'],
    ['a failure', () => Promise.reject(new TypeError('offline')), 'binary-options'],
    ['a non-OK answer', () => Promise.resolve(new Response('{"country":"KR"}', { status: 500 })), 'binary-options'],
  ])('a country of %s shows %s', async (_, answer, text) => {
    setEnvironmentName('mainnet');
    country(answer);
    open('/binary-options', { binaryOptions: page('binary-options') });
    await vi.waitFor(() => expect(vi.mocked(fetch).mock.calls.map((c) => String(c[0]))).toContain('http://127.0.0.1:8790/location'));
    await vi.waitFor(() => expect(screen.getByTestId(text === 'Page not found' ? 'not-found-page' : 'page').textContent).toContain(text));
  });

  it('shows the page while the country is not known yet', async () => {
    setEnvironmentName('mainnet');
    country(() => new Promise<Response>(() => {}));
    open('/binary-options/btc-up-or-down', { binaryOptionEvent: page('event') });
    expect(await screen.findByText('event')).toBeTruthy();
  });
});
