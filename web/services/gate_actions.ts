// What a page's account gate does on the page: connect opens the wallet list, deposit and sign-in
// open onboarding, and the gate's events go to analytics.
import type { GateActions } from '../ui/components/gates';
import { useAppState } from '../core/state/app_state';
import { Analytics } from './analytics';

export function pageGateActions(): GateActions {
  return {
    onConnect: () => useAppState.setState({ showWalletOptions: true }),
    onDeposit: () => useAppState.setState({ showOnboarding: true }),
    onAuthenticate: () => useAppState.setState({ showOnboarding: true }),
    track: (event: string, properties: Record<string, unknown>) => Analytics.track(event, properties),
  };
}
