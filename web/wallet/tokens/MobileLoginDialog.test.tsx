// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { HandOffError, type HandOffReceiver } from '../../services/desktop/hand_off';
import { takeAddressToken } from './address_token';
import MobileLoginDialog from './MobileLoginDialog';

afterEach(cleanup);

const paste = (text: string) => fireEvent.paste(screen.getByTestId('passcode-input-0'), { clipboardData: { getData: () => text } });
const settle = () => act(async () => void (await new Promise((r) => setTimeout(r, 0))));

describe('MobileLoginDialog', () => {
  it('takes `d` out of the address and keeps the rest', () => {
    window.history.replaceState(null, '', '/trade/ETH/?x=1&d=a.b.&y=2#h');
    expect(takeAddressToken()).toBe('a.b.');
    expect(`${window.location.pathname}${window.location.search}${window.location.hash}`).toBe('/trade/ETH/?x=1&y=2#h');
    expect(takeAddressToken()).toBeNull();
  });

  it('redeems with the 5 s settle after the user confirms the account; errors show by code', async () => {
    const calls: unknown[] = [];
    const receive = vi.fn<HandOffReceiver>(async (input) => {
      calls.push({ settle: input.settleDelayMs, password: input.password });
      if (input.password === 'wrongwrong') throw new HandOffError('invalid');
      if (input.password === 'oldoldoldo') throw new HandOffError('expired');
      return input.confirm?.({ accountIndex: 1001, address: '0x' + '12'.repeat(20) });
    });
    render(<MobileLoginDialog receive={receive} initialToken="tok" />);
    expect(screen.getByText('Mobile Login')).toBeTruthy();
    paste('wrongwrong');
    expect((await screen.findByTestId('qr-login-error')).textContent).toBe('Invalid password or login link');
    for (let k = 0; k < 10; k++) fireEvent.keyDown(screen.getByTestId(`passcode-input-${9 - k}`), { key: 'Backspace' });
    paste('oldoldoldo');
    expect((await screen.findByTestId('qr-login-error')).textContent).toBe('Login link has expired. Please try again.');
    for (let k = 0; k < 10; k++) fireEvent.keyDown(screen.getByTestId(`passcode-input-${9 - k}`), { key: 'Backspace' });
    paste('rightright');
    expect((await screen.findByTestId('qr-login-account-index')).textContent).toBe('#1001');
    fireEvent.click(screen.getByTestId('qr-login-confirm'));
    await settle();
    expect(screen.queryByText('Mobile Login')).toBeNull();
    expect(calls).toEqual([
      { settle: 5000, password: 'wrongwrong' },
      { settle: 5000, password: 'oldoldoldo' },
      { settle: 5000, password: 'rightright' },
    ]);
  });
});
