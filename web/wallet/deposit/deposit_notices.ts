// The toast that says the deposited collateral has arrived, shown by the dialog and by the page's
// arrival watch alike.
import { toastSuccess } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';

export function announceCollateral(): void {
  toastSuccess({ title: tr('collateral_arrived', 'Collateral is here!'), id: 'collateral-arrived', duration: Infinity });
}
