// Links that open a dialog instead of a page (calculator, support): the dialogs' owners register
// how they open; the link itself only tracks and asks.
import { Analytics } from '../analytics';
import type { NavLink } from './links';

type NavAction = NonNullable<NavLink['action']>;
const openers = new Map<NavAction, () => void>();

export function setNavActionOpener(action: NavAction, open: (() => void) | null): void {
  if (open) openers.set(action, open);
  else openers.delete(action);
}

export function runNavAction(action: NavAction): void {
  if (action === 'support') Analytics.track(Analytics.Constants.Events.SUPPORT_MODAL_OPENED);
  openers.get(action)?.();
}
