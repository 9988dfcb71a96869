// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { UserFacingError } from '../../core/errors/errors';
import { useAppState } from '../../core/state/app_state';
import LinkMobileDeviceDialog from './LinkMobileDeviceDialog';
import { NO_PUBLIC_ORIGIN } from './generate_handoff';
import { useLinkMobileDevice } from './link_mobile_state';

const made = { qrData: 'http://localhost/trade/ETH/?d=tok', password: 'aB3dE5gH7j' };
const flush = () => act(async () => void (await Promise.resolve()));
const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: false });
  useAppState.setState({ accountIndex: 1001, mobileLoginSignature: { pk: 'pk', body: 'body' } });
  useLinkMobileDevice.setState({ open: true });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('LinkMobileDeviceDialog', () => {
  it('reveals only after a 2 s hold, counts down with the last 15 s highlighted, and clears everything at 0', async () => {
    render(<LinkMobileDeviceDialog generate={() => Promise.resolve(made)} />);
    fireEvent.click(screen.getByTestId('generate-qr-code'));
    await flush();
    const hold = screen.getByTestId('hold-to-reveal');
    fireEvent.mouseDown(hold);
    await advance(1_500);
    fireEvent.mouseUp(hold);
    await advance(1_000);
    expect(hold.getAttribute('data-progress')).toBe('0');
    expect(screen.queryByTestId('link-mobile-device-passcode')).toBeNull();
    fireEvent.keyDown(hold, { key: ' ' });
    await advance(2_050);
    expect(screen.getByTestId('link-mobile-device-passcode').textContent).toBe(made.password);
    expect(screen.getByTestId('link-mobile-device-qr')).toBeTruthy();
    // 120 s from generation: 4.55 s have passed
    expect(screen.getByTestId('link-mobile-device-countdown').textContent).toBe('QR code expires in 1:56');
    await advance(100_450);
    expect(screen.getByTestId('link-mobile-device-countdown').textContent).toBe('QR code expires in 0:15');
    expect(screen.getByTestId('link-mobile-device-countdown').getAttribute('data-highlight')).toBe('true');
    await advance(15_000);
    expect(useLinkMobileDevice.getState().open).toBe(false);
    expect(useAppState.getState().mobileLoginSignature).toBeNull();
    expect(screen.queryByTestId('link-mobile-device-passcode')).toBeNull();
  });

  it('stays silent on a wallet refusal and says so when no phone link can be made', async () => {
    const generate = vi.fn().mockRejectedValueOnce({ code: 4001, message: 'User rejected the request.' }).mockRejectedValueOnce(new UserFacingError(NO_PUBLIC_ORIGIN));
    render(<LinkMobileDeviceDialog generate={generate} />);
    fireEvent.click(screen.getByTestId('generate-qr-code'));
    await flush();
    expect(screen.queryByTestId('link-mobile-device-notice')).toBeNull();
    expect(screen.queryByTestId('hold-to-reveal')).toBeNull();
    fireEvent.click(screen.getByTestId('generate-qr-code'));
    await flush();
    expect(screen.getByTestId('link-mobile-device-notice').textContent).toContain('no public web address');
  });
});
