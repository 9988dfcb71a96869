// The place button: draws the state the rules chose, and the "Add Funds" button beside it.
import type { ReactNode } from 'react';
import { Button } from '../../../ui/components/Button';
import type { PlaceButtonState } from './button_state';
import { t } from './text';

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
}

export function PlaceOrderButtonView({ state, typeLabel, isShort, isLoading, onPress, onEnableTrading, onAddFunds, rfqInvitation }: PlaceOrderButtonViewProps) {
  const common = { size: 'lg' as const, className: 'w-full', dataTestId: 'place-order-button' };
  switch (state.kind) {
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
            text={t('place_x_order', { type: typeLabel })}
            onClick={onPress}
          />
          {state.addFunds && onAddFunds && <Button size="lg" className="w-full" variant="primary" dataTestId="add-funds-button" text={t('add_funds')} onClick={onAddFunds} />}
        </div>
      );
  }
}
PlaceOrderButtonView.displayName = 'PlaceOrderButtonView';
