// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useMarginCallState } from '../../../app/notices/notices';
import { defaultPreferences, useAppState } from '../../../core/state';
import { perpsMarket, token } from '../../../core/state/testing/fixtures';
import { useDepositState } from '../../../wallet/deposit/deposit_store';
import OrderFormPanel from './OrderFormPanel';

// a margin call: the cross maintenance usage above 85 %
vi.mock('../../../core/state/account_selectors', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../../core/state/account_selectors')>()),
  selectCrossMaintenanceMarginUsage: () => 90,
}));

beforeEach(() => {
  useMarginCallState.setState({ on: true, dismissed: false, cards: 0 });
  useDepositState.setState({ isModalOpen: false });
  useAppState.setState({ tokens: [token('ETH')], perpsOrderBookMetas: { 0: perpsMarket(0, 'ETH') }, currentMarketId: 0, preferences: defaultPreferences() });
});
afterEach(cleanup);

describe('the order panel', () => {
  it('opens the deposit from the margin-call card\'s "Add Funds"', () => {
    render(
      <QueryClientProvider client={new QueryClient()}>
        <OrderFormPanel />
      </QueryClientProvider>,
    );
    fireEvent.click(screen.getByTestId('margin-call-add-funds'));
    expect(useDepositState.getState().isModalOpen).toBe(true);
  });
});
