// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { StoredTrade } from '../../core/state';

type Internals = { invoke: ReturnType<typeof vi.fn> };

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllEnvs();
  delete (globalThis as { __DESKTOP_INTERNALS__?: Internals }).__DESKTOP_INTERNALS__;
  vi.resetModules();
});

/** The page as it loads inside the shell: a fake bridge is in place before any module reads it. */
async function loadInShell() {
  const invoke = vi.fn(async () => null);
  (globalThis as { __DESKTOP_INTERNALS__?: unknown }).__DESKTOP_INTERNALS__ = { invoke, transformCallback: () => 1, unregisterCallback: () => {} };
  vi.stubEnv('QUARVEL_PUBLIC_ORIGIN', 'https://app.example');
  vi.resetModules();
  const links = await import('./trade_links');
  const panel = await import('../../trade/trades/TradesPanel');
  const state = await import('../../core/state');
  const fixtures = await import('../../core/state/testing/fixtures');
  return { invoke, links, panel, state, fixtures };
}

describe('recent trades inside the desktop shell', () => {
  it('a click on a trade reaches the shell opener with the explorer page of the public web application', async () => {
    const { invoke, links, panel, state, fixtures } = await loadInShell();
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
      return this.classList.contains('tr-scroll') ? 400 : 0;
    });
    vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(300);
    const windowOpen = vi.spyOn(window, 'open').mockReturnValue(null);
    const trade = { trade_id: 1, tx_hash: 'ab12', type: 'trade', size: 1, price: 101, is_maker_ask: false, timestamp: 1_700_000_000_001 } as unknown as StoredTrade;
    state.useAppState.setState({ tokens: [], perpsOrderBookMetas: { 0: fixtures.perpsMarket(0, 'ETH') }, currentMarketId: 0, preferences: state.defaultPreferences(), trades: [trade], liquidationTrades: null });
    links.installTradeLinkOpener();
    render(<panel.TradesPanel />);
    act(() => void fireEvent.click(screen.getByTestId('trade-row-0')));
    expect(invoke).toHaveBeenCalledWith('plugin:shell|open', { path: 'https://app.example/explorer/logs/ab12' }, undefined);
    expect(windowOpen).not.toHaveBeenCalled();
  });

  it('hands own-origin addresses on as paths and other addresses as they are', async () => {
    const { links } = await loadInShell();
    const opened: string[] = [];
    const opener = links.shellTradeLinkOpener('http://localhost:1430', (t) => opened.push(t));
    opener('http://localhost:1430/explorer/logs/ab12?x=1#y');
    opener('https://elsewhere.example/explorer/logs/ab12');
    expect(opened).toEqual(['/explorer/logs/ab12?x=1#y', 'https://elsewhere.example/explorer/logs/ab12']);
  });

});
