// @vitest-environment happy-dom
// The footer's market announcement status: present only while the current market has an
// introduction text, and a click brings a dismissed introduction back.
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import i18next from 'i18next';
import { initReactI18next } from 'react-i18next';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { defaultPreferences, useAppState } from '../../core/state';
import { perpsMarket } from '../../core/state/testing/fixtures';
import { MarketIntroDialog } from '../../trade/markets/MarketIntroDialog';
import { MarketAnnouncementStatus } from './market_announcement';

beforeAll(async () => {
  if (!i18next.isInitialized) await i18next.use(initReactI18next).init({ lng: 'en', fallbackLng: 'en', resources: {} });
  i18next.addResource('en', 'tokens', 'market_announcement_eth', 'ETH trades around the clock.');
  // a blank text switches an introduction off
  i18next.addResource('en', 'tokens', 'market_announcement_btc', ' ');
});

beforeEach(() => {
  useAppState.setState({
    perpsOrderBookMetas: { 0: perpsMarket(0, 'ETH'), 1: perpsMarket(1, 'BTC'), 2: perpsMarket(2, 'SOL') },
    currentMarketId: 0,
    preferences: { ...defaultPreferences(), dismissedMarketAnnouncements: { '0': true, '2': true } },
  });
});
afterEach(cleanup);

describe('market announcement status', () => {
  it.each([
    ['a market with an introduction', 0, true],
    ['a blank introduction', 1, false],
    ['no introduction', 2, false],
  ])('%s (market %i): shown %s', (_name, id, shown) => {
    useAppState.setState({ currentMarketId: id });
    render(<MarketAnnouncementStatus testId="status" />);
    expect(screen.queryByTestId('status') !== null).toBe(shown);
  });

  it('a click forgets the dismissal of that market only, and the introduction opens again', () => {
    render(
      <>
        <MarketAnnouncementStatus testId="status" />
        <MarketIntroDialog />
      </>,
    );
    expect(screen.queryByText('ETH trades around the clock.')).toBeNull();
    fireEvent.click(screen.getByTestId('status'));
    expect(useAppState.getState().preferences.dismissedMarketAnnouncements).toEqual({ '2': true });
    expect(screen.getByText('ETH trades around the clock.')).toBeTruthy();
  });
});
