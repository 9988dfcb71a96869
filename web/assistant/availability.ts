// Who may use the assistant: a wallet's existing account (index above 0) whose main account has the
// agent switched on. The switch is the main account's even when a sub-account is selected.
import { useAccountList } from '../core/state/data_hooks';
import { useAppState } from '../core/state/app_state';

export type AgentAvailability = 'available' | 'deciding' | 'unavailable';

export interface AvailabilityInputs {
  /** the wallet connection has settled (its address, or that there is none, is known) */
  l1Initialized: boolean;
  l1Address: string;
  existence: string;
  accountsLoading: boolean;
  accountIndex: number;
  mainAgentEnabled: boolean;
}

/**
 * First match wins: no wallet, still deciding, eligible, otherwise unavailable. Until the wallet
 * connection has settled after a page load the answer is "deciding", not "no wallet": the page at
 * "/ai" would otherwise send every fresh load to the trade page.
 */
export function agentAvailability(i: AvailabilityInputs): AgentAvailability {
  if (!i.l1Initialized) return 'deciding';
  if (i.l1Address === '' || i.existence === 'NoWallet') return 'unavailable';
  if (i.existence === 'Deciding' || i.accountsLoading) return 'deciding';
  if (i.existence === 'Exists' && i.accountIndex > 0 && i.mainAgentEnabled) return 'available';
  return 'unavailable';
}

export function useAgentAvailability(): AgentAvailability {
  const l1Address = useAppState((s) => s.l1Address);
  const l1Initialized = useAppState((s) => s.l1Initialized);
  const existence = useAppState((s) => s.accountExistence);
  const accountIndex = useAppState((s) => s.accountIndex);
  const { query, mainAccount } = useAccountList();
  return agentAvailability({
    l1Initialized,
    l1Address,
    existence,
    accountsLoading: l1Address !== '' && query.isPending,
    accountIndex,
    mainAgentEnabled: mainAccount?.agent_enabled === true,
  });
}

export function isAgentAvailable(availability: AgentAvailability): boolean {
  return availability === 'available';
}
