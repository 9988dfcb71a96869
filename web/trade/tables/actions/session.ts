// What the table actions read of the session: the tier, the tier naming and the upgrade button.
import { Analytics, Events } from '../../../services/analytics';
import { tierFamily } from '../../../core/errors/tier';
import { useAppState, type AppState } from '../../../core/state';

export const isStandardSession = (s: Pick<AppState, 'userTier' | 'userTierName'>) => tierFamily(s.userTierName ?? s.userTier) === 'standard';

export function useIsStandardSession(): boolean {
  return useAppState((s) => isStandardSession(s));
}

/** Where the premium tier reads "advanced", the upgrade texts take their "_advanced" variant. */
export function premiumKey(key: string): string {
  const naming = typeof sessionStorage === 'undefined' ? null : sessionStorage.getItem('tier_naming');
  return naming === 'advanced' ? `${key}_advanced` : key;
}

/** The upgrade button's press: recorded with its source, then the tier switch opens. */
export function openTierSwitch(source: string): void {
  Analytics.track(Events.TIER_SWITCH_BUTTON_CLICKED, { source });
  useAppState.setState({ showAccountTierSwitch: true });
}
