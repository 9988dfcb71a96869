// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import i18next from 'i18next';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { MemoryRouter } from 'react-router';
import { navLinks, type OutsideAddresses } from '../../services/nav/links';
import { NavLinksBar } from './NavLinks';

const NO_OUTSIDE: OutsideAddresses = { status: '', docs: '', terms: '', privacy: '', whitepaper: '', otherNetwork: '', partnerApp: '' };
const LINKS = navLinks({ env: 'mainnet', tradePath: '/trade/ETH', loggedIn: true, mobileQrLogin: false, assistantEnabled: false, countryBlocked: false, outside: NO_OUTSIDE });

// happy-dom lays nothing out: every measured tab is 60 px wide, each menu trigger 50 px, and the
// links area has the width the test gives it
let areaWidth = 1000;
beforeAll(async () => {
  if (!i18next.isInitialized) await i18next.init({ lng: 'en', fallbackLng: 'en', resources: {} });
});
beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockImplementation(function (this: HTMLElement) {
    return this.dataset.testid === 'navbar-links-area' ? areaWidth : 0;
  });
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
    const measure = this.dataset.measure;
    const width = measure === 'tab' ? 60 : measure === 'tools' || measure === 'more' ? 50 : 0;
    return { width, height: 32, x: 0, y: 0, top: 0, left: 0, right: width, bottom: 32, toJSON: () => ({}) } as DOMRect;
  });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const bar = () =>
  render(
    <MemoryRouter initialEntries={['/trade/ETH']}>
      <NavLinksBar links={LINKS} />
    </MemoryRouter>,
  );

/** The items of an open menu, by test id. */
function openMenu(testId: string): string[] {
  act(() => void fireEvent.pointerDown(screen.getByTestId(testId), { button: 0, ctrlKey: false }));
  return [...document.querySelectorAll('[role="menuitem"]')].map((e) => e.getAttribute('data-testid') ?? '');
}

describe('links bar at a narrow width', () => {
  it('keeps tools and more in the bar and moves the tabs that do not fit into more', () => {
    // seven tabs: Trade, Portfolio, Public Pools, Staking, Up or Down, Referrals, Leaderboard
    expect(LINKS.filter((l) => l.group === 'main')).toHaveLength(7);
    areaWidth = 451;
    bar();
    const tabs = ['trade', 'portfolio', 'public-pools', 'staking', 'binary-options'];
    for (const key of tabs) expect(screen.queryByTestId(`navbar-${key}-link`)).not.toBeNull();
    expect(screen.queryByTestId('navbar-referrals-link')).toBeNull();
    expect(screen.queryByTestId('navbar-leaderboard-link')).toBeNull();
    expect(screen.getByTestId('navbar-tools-link')).toBeTruthy();
    const items = openMenu('navbar-more-link');
    expect(items.slice(0, 2)).toEqual(['navbar-referrals-link', 'navbar-leaderboard-link']);
    expect(items).toContain('navbar-guilds-link');
  });

  it('with room for the menus only, every tab and then the tools links are one menu away', () => {
    areaWidth = 102;
    bar();
    expect(screen.getByTestId('navbar-links').getAttribute('data-tabs-shown')).toBe('0');
    expect(screen.getByTestId('navbar-tools-link')).toBeTruthy();
    cleanup();
    areaWidth = 60;
    bar();
    expect(screen.queryByTestId('navbar-tools-link')).toBeNull();
    const items = openMenu('navbar-more-link');
    for (const l of LINKS) expect(items).toContain(l.testId);
  });

  it('draws everything inline when it fits, without a second copy of any test id', () => {
    areaWidth = 2000;
    bar();
    expect(screen.getByTestId('navbar-links').getAttribute('data-tabs-shown')).toBe('7');
    expect(screen.getAllByTestId('navbar-trade-link')).toHaveLength(1);
    expect(screen.getAllByTestId('navbar-tools-link')).toHaveLength(1);
  });
});
