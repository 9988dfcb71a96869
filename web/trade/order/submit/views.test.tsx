// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { ConfirmOrderModalView, type ConfirmOrderModalViewProps } from './ConfirmOrderModal';
import { PlaceOrderButtonView } from './PlaceOrderButton';

afterEach(cleanup);

describe('PlaceOrderButtonView', () => {
  it('places with the form type in the text, and offers funds beside a disabled button', () => {
    const onPress = vi.fn();
    const onAddFunds = vi.fn();
    render(<PlaceOrderButtonView state={{ kind: 'place', disabled: true, addFunds: true }} typeLabel="Limit" isShort={false} onPress={onPress} onEnableTrading={vi.fn()} onAddFunds={onAddFunds} />);
    const button = screen.getByTestId('place-order-button');
    expect(button.textContent).toBe('Place Limit Order');
    expect((button as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByTestId('add-funds-button'));
    expect(onAddFunds).toHaveBeenCalled();
  });

  it('gives the account call to action the button place: connect without a wallet, authenticate with other keys', () => {
    const onConnect = vi.fn();
    const onAuthenticate = vi.fn();
    const track = vi.fn();
    const onPress = vi.fn();
    const view = (existence: 'NoWallet' | 'KeysDontMatch' | 'Deciding') => (
      <PlaceOrderButtonView state={{ kind: 'account', existence }} typeLabel="Limit" isShort={false} onPress={onPress} onEnableTrading={vi.fn()} gateActions={{ onConnect, onAuthenticate, track }} />
    );
    const { rerender } = render(view('NoWallet'));
    fireEvent.click(screen.getByRole('button', { name: 'Connect wallet to trade' }));
    expect(onConnect).toHaveBeenCalledTimes(1);
    expect(track).toHaveBeenCalledWith('Connect Wallet Button Clicked', { source: 'action_button' });
    expect(screen.queryByTestId('place-order-button')).toBeNull();
    rerender(view('KeysDontMatch'));
    fireEvent.click(screen.getByTestId('place-order-authenticate-button'));
    expect(onAuthenticate).toHaveBeenCalledTimes(1);
    rerender(view('Deciding'));
    expect(screen.getByTestId('place-order-account-cta').querySelector('[aria-busy="true"]')).not.toBeNull();
    expect(onPress).not.toHaveBeenCalled();
  });

  it('draws a blocked state with its text and values, and the invitation with an empty size', () => {
    render(
      <PlaceOrderButtonView
        state={{ kind: 'blocked', textKey: 'min_duration_in_minutes', values: { minutes: 10 } }}
        typeLabel="Limit"
        isShort
        onPress={vi.fn()}
        onEnableTrading={vi.fn()}
      />,
    );
    expect(screen.getByTestId('place-order-button').textContent).toBe('Minimum Duration is 10 minutes');
    cleanup();
    render(<PlaceOrderButtonView state={{ kind: 'blocked', textKey: 'enter_amount', rfqInvitation: true }} typeLabel="Market" isShort onPress={vi.fn()} onEnableTrading={vi.fn()} rfqInvitation={<span>quote me</span>} />);
    expect(screen.getByText('quote me')).toBeTruthy();
    expect(screen.getByTestId('place-order-button').textContent).toBe('Enter Amount');
  });

  it('says why a strategy cannot launch under the disabled button, with the account-type switch for the tier limit', () => {
    const onSwitch = vi.fn();
    const limit = { textKey: 'strategy_max_running_free_tier', values: { maxNumStrategies: 3 }, tierSwitch: true };
    render(<PlaceOrderButtonView state={{ kind: 'place', disabled: true, addFunds: false, reason: limit }} typeLabel="Limit" isShort={false} onPress={vi.fn()} onEnableTrading={vi.fn()} onSwitchAccountType={onSwitch} />);
    expect((screen.getByTestId('place-order-button') as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByTestId('place-order-reason').textContent).toContain('You can run at most 3 strategies on Standard Account.');
    fireEvent.click(screen.getByTestId('place-order-tier-switch'));
    expect(onSwitch).toHaveBeenCalledOnce();
    // only the client TWAP strategy adds that exchange TWAP orders still go
    expect(screen.queryByTestId('place-order-twap-note')).toBeNull();
    cleanup();
    render(<PlaceOrderButtonView state={{ kind: 'place', disabled: true, addFunds: false, reason: limit }} typeLabel="TWAP" isShort={false} onPress={vi.fn()} onEnableTrading={vi.fn()} regularTwapNote />);
    expect(screen.getByTestId('place-order-twap-note').textContent).toBe('You can still place regular TWAP orders.');
    cleanup();
    render(<PlaceOrderButtonView state={{ kind: 'place', disabled: true, addFunds: false, reason: { textKey: 'strategies_require_remember_me' } }} typeLabel="TWAP" isShort={false} onPress={vi.fn()} onEnableTrading={vi.fn()} onSwitchAccountType={onSwitch} />);
    expect(screen.getByTestId('place-order-reason').textContent).toBe('Strategies need Remember Me. Reconnect your wallet with Remember Me on to run strategies.');
    expect(screen.queryByTestId('place-order-tier-switch')).toBeNull();
  });
});

describe('ConfirmOrderModalView', () => {
  const props: ConfirmOrderModalViewProps = {
    open: true,
    onOpenChange: vi.fn(),
    warningKeys: [],
    isShort: false,
    isSpot: false,
    typeLabel: 'Limit',
    skipConfirmOrder: false,
    onSkipConfirmOrderChange: vi.fn(),
    confirmDisabled: false,
    isLoading: false,
    onConfirm: vi.fn(),
  };

  it('without warnings offers "Don\'t show again", which writes the preference', () => {
    render(<ConfirmOrderModalView {...props} />);
    fireEvent.click(screen.getByTestId('dont-show-again'));
    expect(props.onSkipConfirmOrderChange).toHaveBeenCalledWith(true);
    expect(screen.getByTestId('confirm-order-button').textContent).toBe('Confirm Place Limit Order');
    expect(screen.getByTestId('confirm-order-side').textContent).toBe('Long');
  });

  it('with the opposite-side warning shows it and hides the switch', () => {
    render(<ConfirmOrderModalView {...props} warningKeys={['opposite_side_position_warning_long']} />);
    expect(screen.getAllByTestId('confirm-order-warning').map((w) => w.textContent)).toEqual(['This order is expected to change your positioning to net long']);
    expect(screen.queryByTestId('dont-show-again')).toBeNull();
  });
});
