// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { MaxLeverageLeaveGuard, useCrossRiskState } from './CrossMarginRisk';

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  useCrossRiskState.setState({ maxLeverageRunning: false });
});

function stubConfirm(answer: boolean) {
  const confirm = vi.fn(() => answer);
  vi.stubGlobal('confirm', confirm);
  return confirm;
}

function mount() {
  const router = createMemoryRouter(
    [
      { path: '/trade/:symbol', element: <><MaxLeverageLeaveGuard /><p data-testid="page">trade</p></> },
      { path: '/portfolio', element: <p data-testid="page">portfolio</p> },
    ],
    { initialEntries: ['/trade/ETH'] },
  );
  render(<RouterProvider router={router} />);
  return router;
}

describe('leaving the trade page during a max-leverage run', () => {
  it.each([
    { running: false, answer: false, asked: false, lands: '/portfolio' },
    { running: true, answer: false, asked: true, lands: '/trade/ETH' },
    { running: true, answer: true, asked: true, lands: '/portfolio' },
  ])('running $running, answer $answer -> $lands', async ({ running, answer, asked, lands }) => {
    const confirm = stubConfirm(answer);
    const router = mount();
    act(() => useCrossRiskState.setState({ maxLeverageRunning: running }));
    await act(() => router.navigate('/portfolio'));
    expect(confirm).toHaveBeenCalledTimes(asked ? 1 : 0);
    expect(router.state.location.pathname).toBe(lands);
    expect(screen.getByTestId('page').textContent).toBe(lands === '/portfolio' ? 'portfolio' : 'trade');
  });

  it('switching the market on the trade page is not leaving it', async () => {
    const confirm = stubConfirm(false);
    const router = mount();
    act(() => useCrossRiskState.setState({ maxLeverageRunning: true }));
    await act(() => router.navigate('/trade/BTC'));
    expect(confirm).not.toHaveBeenCalled();
    expect(router.state.location.pathname).toBe('/trade/BTC');
  });
});
