// Where the position forms show (in the order panel, or as dialogs under the layout preference
// `actionFormDisplayMode` "modal") and the host of the position dialogs on the trade page.
import type { ReactNode } from 'react';
import { useAppState } from '../../core/state/app_state';
import { Modal } from '../../ui/components';
import { tr } from '../../ui/i18n';
import { useActionFormDisplayMode } from '../order/actions/ModifyOrderDialog';
import { orderFormActions } from '../order/form/actions';
import { ClosePositionForm, InertOrderFormPlaceholder } from './ClosePositionForm';
import { MaxLeverageDialog } from './CrossMarginRisk';
import { LeverageDialog, MarginModeDialog } from './LeverageDialogs';
import { PositionTpSlForm } from './PositionTpSlForm';
import { ReversePositionDialog } from './ReverseDialog';

type PositionFormType = 'closePosition' | 'modifyPosition';

/** The position form asked for in the current market, or null. */
function usePositionForm(): PositionFormType | null {
  return useAppState((s) => {
    const form = s.displayedForm;
    if (form.type !== 'closePosition' && form.type !== 'modifyPosition') return null;
    if (typeof form.marketId === 'number' && form.marketId !== s.currentMarketId) return null;
    return form.type;
  });
}

/** What the order panel shows in place of the order form while a position form is open; null for the order form. */
export function usePositionPanelContent(): ReactNode | null {
  const form = usePositionForm();
  const mode = useActionFormDisplayMode();
  if (form === 'closePosition') return mode === 'modal' ? <InertOrderFormPlaceholder /> : <ClosePositionForm />;
  if (form === 'modifyPosition' && mode === 'side_panel') return <PositionTpSlForm />;
  return null;
}

/** The position forms as dialogs (the preference's default), and the leverage, margin-mode, reverse and max-leverage dialogs. */
export function PositionActionsHost() {
  const form = usePositionForm();
  const mode = useActionFormDisplayMode();
  const asDialog = form !== null && mode === 'modal';
  return (
    <>
      <Modal
        open={asDialog}
        onOpenChange={(open) => !open && orderFormActions.resetToOrderForm()}
        title={form === 'modifyPosition' ? tr('tp_sl_for_position', 'TP/SL for Position') : tr('close_position', 'Close Position')}
        dataTestId="position-form-dialog"
      >
        {asDialog && (form === 'closePosition' ? <ClosePositionForm inDialog /> : <PositionTpSlForm inDialog />)}
      </Modal>
      <LeverageDialog />
      <MarginModeDialog />
      <ReversePositionDialog />
      <MaxLeverageDialog />
    </>
  );
}
PositionActionsHost.displayName = 'PositionActionsHost';
