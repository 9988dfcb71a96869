// The order confirmation: its warnings in order, the side, the form's summary, "Don't show again"
// (only without warnings) and the confirm button.
import type { ReactNode } from 'react';
import { Button } from '../../../ui/components/Button';
import { Modal } from '../../../ui/components/Modal';
import { ToggleSwitch } from '../../../ui/components/toggles';
import { t } from '../../../content';

export interface ConfirmOrderModalViewProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  /** the warning texts' keys, in order */
  warningKeys: readonly string[];
  isShort: boolean;
  isSpot: boolean;
  typeLabel: string;
  /** the form's summary box */
  summary?: ReactNode;
  skipConfirmOrder: boolean;
  onSkipConfirmOrderChange(skip: boolean): void;
  confirmDisabled: boolean;
  isLoading: boolean;
  onConfirm(): void;
}

export function ConfirmOrderModalView(p: ConfirmOrderModalViewProps) {
  const side = p.isSpot ? t(p.isShort ? 'sell' : 'buy') : t(p.isShort ? 'short' : 'long');
  const confirm = (
    <Button
      size="lg"
      dataTestId="confirm-order-button"
      variant={p.isShort ? 'sellShort' : 'buyLong'}
      disabled={p.confirmDisabled}
      isLoading={p.isLoading}
      text={`${t('confirm')} ${t('place_x_order', { type: p.typeLabel })}`}
      onClick={p.onConfirm}
    />
  );
  return (
    <Modal open={p.open} onOpenChange={p.onOpenChange} title={t('confirm')} dataTestId="confirm-order-modal" buttons={[confirm]}>
      <div className="flex flex-col gap-3">
        {p.warningKeys.map((key) => (
          <div key={key} role="alert" data-testid="confirm-order-warning" className="rounded-control bg-warn-fill px-3 py-2 text-sm text-warn">
            {t(key)}
          </div>
        ))}
        <div className="flex items-center justify-between text-sm">
          <span className="text-muted">{t('order_side')}</span>
          <span data-testid="confirm-order-side" className={p.isShort ? 'text-down' : 'text-up'}>
            {side}
          </span>
        </div>
        {p.summary}
        {p.warningKeys.length === 0 && (
          <label className="flex items-center justify-between text-sm">
            <span>{t('dont_show_again')}</span>
            <ToggleSwitch isOn={p.skipConfirmOrder} aria-label={t('dont_show_again')} dataTestId="dont-show-again" onClick={() => p.onSkipConfirmOrderChange(!p.skipConfirmOrder)} />
          </label>
        )}
      </div>
    </Modal>
  );
}
ConfirmOrderModalView.displayName = 'ConfirmOrderModalView';
