// The launch button's strategy part: loading until this tab's resume has run, Remember Me, and
// the running-strategy limit of the account's tier.
import { tierFamily } from '../../core/errors/tier';
import { MAX_STRATEGIES, STANDARD_MAX_STRATEGIES } from '../manager';

export interface LaunchGateInputs {
  /** the strategy store has resumed in this tab ("done"), as leader or not */
  resumeStatus: 'none' | 'loading' | 'done';
  shouldRememberMe: boolean;
  /** the account's tier name, null while unknown */
  userTier: string | null;
  /** the account's running strategies */
  runningCount: number;
}

export type LaunchGate =
  | { kind: 'loading' }
  | { kind: 'blocked'; textKey: 'strategies_require_remember_me' }
  | { kind: 'blocked'; textKey: 'strategy_max_running_free_tier' | 'strategy_max_running_paid_tier'; values: { maxNumStrategies: number }; tierSwitch: boolean }
  | { kind: 'ready' };

/** The running-strategy limit of the tier: 3 on standard (or unknown), 10 otherwise. */
export const maxRunningStrategies = (userTier: string | null): number => (tierFamily(userTier) === 'standard' ? STANDARD_MAX_STRATEGIES : MAX_STRATEGIES);

/**
 * Ready once the resume has run: a tab that let go of the leader lock (nothing to resume) or never
 * held it (another tab leads) still launches; `start` promotes it or answers the other-tab text.
 */
export function strategyLaunchGate(i: LaunchGateInputs): LaunchGate {
  if (i.resumeStatus !== 'done') return { kind: 'loading' };
  if (!i.shouldRememberMe) return { kind: 'blocked', textKey: 'strategies_require_remember_me' };
  const max = maxRunningStrategies(i.userTier);
  if (i.runningCount >= max) {
    const standard = max === STANDARD_MAX_STRATEGIES;
    return { kind: 'blocked', textKey: standard ? 'strategy_max_running_free_tier' : 'strategy_max_running_paid_tier', values: { maxNumStrategies: max }, tierSwitch: standard };
  }
  return { kind: 'ready' };
}
