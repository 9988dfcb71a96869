// The buttons that open the transfer dialogs. They live apart from the dialogs, whose code (and the
// wallet libraries it uses) is fetched when a dialog first opens.
import { Analytics, Events } from '../../services/analytics';
import { TRADING_MODE_UNIFIED } from '../../core/state/account_selectors';
import { useAppState } from '../../core/state/app_state';
import { useFeatureBlock } from '../../core/state/preference_hooks';
import { Button } from '../../ui/components/Button';
import { tr } from '../../ui/i18n';
import { openSpotPerpsTransfer } from './transfer_store';

const SPOT = 1;

/** The transfer button: blocked with its reason while external transfers are blocked. */
export function TransferButton({ onClick, className }: { onClick?: () => void; className?: string }) {
  const block = useFeatureBlock('external_transfer');
  return (
    <Button
      className={className}
      variant="neutral"
      dataTestId="transfer-button"
      text={tr('transfer', 'Transfer')}
      disabled={block.isBlocked}
      disabledTooltip={block.tooltipKey ? tr(block.tooltipKey, block.tooltipKey) : undefined}
      onClick={() => {
        onClick?.();
        Analytics.track(Events.TRANSFER_BUTTON_CLICKED, {});
        useAppState.setState({ showTransferModal: true, transferModalToAccountIndex: 0 });
      }}
    />
  );
}

/**
 * The spot-to-perps button other pages show beside an available balance: a small swap mark, only in
 * Simple trading mode (the unified mode has one balance) and while the account exists.
 */
export function SpotToPerpsButton({ className }: { className?: string }) {
  const shown = useAppState((s) => s.accountExistence === 'Exists' && s.accountTradingMode !== TRADING_MODE_UNIFIED);
  if (!shown) return null;
  return (
    <button
      type="button"
      className={`text-primary ${className ?? ''}`}
      data-testid="spot-to-perps-button"
      title={tr('transfer_spot_to_perps', 'Move spot USDC to perps')}
      aria-label={tr('transfer_spot_to_perps', 'Move spot USDC to perps')}
      onClick={() => {
        Analytics.track(Events.SPOT_PERPS_TRANSFER_BUTTON_CLICKED, {});
        openSpotPerpsTransfer(SPOT);
      }}
    >
      ⇄
    </button>
  );
}
