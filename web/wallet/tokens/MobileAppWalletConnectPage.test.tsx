// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppState } from '../../core/state/app_state';
import MobileAppWalletConnectPage, { appLink } from './MobileAppWalletConnectPage';

vi.mock('../../ui/components/hooks', async (load) => ({ ...(await load<object>()), useViewport: () => ({ isMobile: true, isTablet: false }) }));

const LINK = 'https://app.example/trade/ETH/?d=tok';
const flush = () => act(async () => void (await vi.advanceTimersByTimeAsync(0)));

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('mobile app sign-in page', () => {
  it('opens the Android intent with a package id, else the web link', () => {
    expect(appLink(LINK, 'Mozilla/5.0 (Linux; Android 14)', 'https://app.example', 'com.example.app')).toBe(
      'intent://trade/ETH/?d=tok#Intent;scheme=zkquarvel;package=com.example.app;end',
    );
    expect(appLink(LINK, 'Mozilla/5.0 (Linux; Android 14)', 'https://app.example', '')).toBe(LINK);
    expect(appLink(LINK, 'Mozilla/5.0 (iPhone)', 'https://app.example', 'com.example.app')).toBe(LINK);
  });

  it('generates once the account exists, counts down 10 s, and only a press copies and opens; then clears', async () => {
    const generate = vi.fn(async () => ({ qrData: LINK, password: 'aB3dE5gH7j' }));
    const writeText = vi.fn(async () => {});
    const opened = vi.fn();
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    useAppState.setState({ l1Address: '', accountIndex: 0, accountExistence: 'NoWallet' });
    render(
      <QueryClientProvider client={new QueryClient()}>
        <MemoryRouter>
          <MobileAppWalletConnectPage generate={generate} open={opened} />
        </MemoryRouter>
      </QueryClientProvider>,
    );
    expect(screen.getByTestId('mobile-app-login-first')).toBeTruthy();
    act(() => useAppState.setState({ l1Address: '0x' + '12'.repeat(20), accountIndex: 1001, accountExistence: 'Deciding' }));
    expect(screen.getByTestId('mobile-app-passcode').textContent).toBe('----------');
    act(() => useAppState.setState({ accountExistence: 'Exists' }));
    await flush();
    act(() => useAppState.setState({ accountExistence: 'KeysDontMatch' }));
    act(() => useAppState.setState({ accountExistence: 'Exists' }));
    await flush();
    expect(generate).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId('mobile-app-passcode').textContent).toBe('aB3dE5gH7j');
    expect(screen.getByTestId('mobile-app-open').textContent).toContain('(10)');
    for (let s = 0; s < 10; s++) await act(async () => void (await vi.advanceTimersByTimeAsync(1_000)));
    expect(screen.getByTestId('mobile-app-open').textContent).not.toContain('(');
    expect(writeText).not.toHaveBeenCalled();
    fireEvent.click(screen.getByTestId('mobile-app-open'));
    expect(writeText).toHaveBeenCalledWith('aB3dE5gH7j');
    expect(opened).toHaveBeenCalledWith(LINK);
    await act(async () => void (await vi.advanceTimersByTimeAsync(500)));
    expect(screen.getByTestId('mobile-app-passcode').textContent).toBe('----------');
  });
});
