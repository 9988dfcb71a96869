// Links that open a dialog instead of a page (calculator, support): the dialogs' owners provide how
// they open among the page's parts; the link itself only tracks and asks.
import { Analytics } from '../analytics';
import { appPart } from '../app_parts';
import type { NavLink } from './links';

type NavAction = NonNullable<NavLink['action']>;

export function runNavAction(action: NavAction): void {
  if (action === 'support') Analytics.track(Analytics.Constants.Events.SUPPORT_MODAL_OPENED);
  appPart(action === 'support' ? 'openSupport' : 'openCalculator')?.();
}
