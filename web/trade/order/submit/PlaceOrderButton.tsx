// The place button: draws the state the rules chose, and the "Add Funds" button beside it.
import type { ReactNode } from 'react';
import { Button } from '../../../ui/components/Button';
import { ActionButtonBlocker, type GateActions } from '../../../ui/components/gates';
import type { PlaceButtonState } from './button_state';
import { t } from '../../../content';

export interface PlaceOrderButtonViewProps {
  state: PlaceButtonState;
  /** the form type's label ("Limit") */
  typeLabel: string;
  isShort: boolean;
  isLoading?: boolean;
  onPress(): void;
  onEnableTrading(): void;
  /** opens the deposit; without it no "Add Funds" button is drawn */
  onAddFunds?: () => void;
  /** the request-for-quote invitation shown with an empty size */
  rfqInvitation?: ReactNode;
  /** opens the account-type switch (offered with the standard tier's strategy limit) */
  onSwitchAccountType?: () => void;
  /** the place button's own text in place of "Place {{type}} Order" */
  placeText?: string;
  /** the client TWAP strategy: the standard tier's running limit adds that exchange TWAP orders still work */
  regularTwapNote?: boolean;
  /** what the account's call to action does (connect, deposit, authenticate) */
  gateActions?: GateActions;
}

export function PlaceOrderButtonView({ state, typeLabel, isShort, isLoading, onPress, onEnableTrading, onAddFunds, rfqInvitation, onSwitchAccountType, placeText, regularTwapNote, gateActions }: PlaceOrderButtonViewProps) {
  const common = { size: 'lg' as const, className: 'w-full', dataTestId: 'place-order-button' };
  switch (state.kind) {
    case 'account':
      return (
        <div className="w-full" data-testid="place-order-account-cta">
          <ActionButtonBlocker existence={state.existence} actions={gateActions}>
            <Button {...common} variant="neutral" isLoading disabled />
          </ActionButtonBlocker>
        </div>
      );
    case 'loading':
      return <Button {...common} variant="neutral" isLoading disabled />;
    case 'enableTrading':
      return <Button {...common} variant="primary" text={t('enable_trading')} isLoading={isLoading} onClick={onEnableTrading} />;
    case 'blocked':
      return (
        <>
          {state.rfqInvitation && rfqInvitation}
          <Button {...common} variant="neutral" disabled text={t(state.textKey, state.values)} />
        </>
      );
    case 'blockedReason':
      return <Button {...common} variant="neutral" disabled text={state.text} />;
    case 'place':
      return (
        <div className="flex w-full flex-col gap-2">
          <Button
            {...common}
            variant={isShort ? 'sellShort' : 'buyLong'}
            disabled={state.disabled || isLoading}
            isLoading={isLoading}
            text={placeText ?? t('place_x_order', { type: typeLabel })}
            onClick={onPress}
          />
          {state.reason && (
            <p className="text-xs text-secondary" data-testid="place-order-reason">
              {t(state.reason.textKey, state.reason.values)}
              {state.reason.tierSwitch && onSwitchAccountType && (
                <button type="button" className="ml-1 text-accent" data-testid="place-order-tier-switch" onClick={onSwitchAccountType}>
                  {t('switch_to_plus_or_premium_account')}
                </button>
              )}
              {regularTwapNote && state.reason.textKey === 'strategy_max_running_free_tier' && (
                <span className="block" data-testid="place-order-twap-note">
                  {t('strategy_max_running_free_tier_twap_note')}
                </span>
              )}
            </p>
          )}
          {state.addFunds && onAddFunds && <Button size="lg" className="w-full" variant="primary" dataTestId="add-funds-button" text={t('add_funds')} onClick={onAddFunds} />}
        </div>
      );
  }
}
PlaceOrderButtonView.displayName = 'PlaceOrderButtonView';
