// Where the modify form shows: in the order panel, or in a dialog when the layout preference
// `actionFormDisplayMode` is "modal" (its default).
import { useAppState } from '../../../core/state/app_state';
import { useLayoutPreferencesState } from '../../../services/layout/layout_preferences';
import { Modal } from '../../../ui/components/Modal';
import { orderFormActions } from '../index';
import { t } from '../../../content';
import { ModifyOrderForm } from './ModifyOrderForm';

export type ActionFormDisplayMode = 'side_panel' | 'modal';

export function useActionFormDisplayMode(): ActionFormDisplayMode {
  const mode = useLayoutPreferencesState((s) => (s.layoutPreferences as { actionFormDisplayMode?: unknown }).actionFormDisplayMode);
  return mode === 'side_panel' ? 'side_panel' : 'modal';
}

function useModifyOrderId(): string | null {
  return useAppState((s) => (s.displayedForm.type === 'modifyOrder' && typeof s.displayedForm.orderId === 'string' ? s.displayedForm.orderId : null));
}

/** The modify form as a dialog; `force` shows it as one whatever the preference (no order panel on screen). */
export function ModifyOrderDialog({ force = false }: { force?: boolean }) {
  const orderId = useModifyOrderId();
  const mode = useActionFormDisplayMode();
  const open = orderId !== null && (force || mode === 'modal');
  return (
    <Modal open={open} onOpenChange={(next) => !next && orderFormActions.resetToOrderForm()} title={t('modify_order')} dataTestId="modify-order-modal">
      {open && orderId !== null && <ModifyOrderForm orderId={orderId} />}
    </Modal>
  );
}
ModifyOrderDialog.displayName = 'ModifyOrderDialog';

/** A modify form is open and shows in the order panel. */
export function useIsModifyOrderInPanel(): boolean {
  const orderId = useModifyOrderId();
  return useActionFormDisplayMode() === 'side_panel' && orderId !== null;
}

/** The modify form inside the order panel, while one is open there; null otherwise. */
export function ModifyOrderPanel() {
  const orderId = useModifyOrderId();
  const mode = useActionFormDisplayMode();
  if (orderId === null || mode !== 'side_panel') return null;
  return (
    <div className="p-3" data-testid="modify-order-panel">
      <ModifyOrderForm orderId={orderId} />
    </div>
  );
}
ModifyOrderPanel.displayName = 'ModifyOrderPanel';

/** Opens the modify form of an order (the open-orders row, the chart's order line). */
export function openModifyOrderForm(orderId: string): void {
  useAppState.setState({ displayedForm: { type: 'modifyOrder', orderId } });
}
