// The embedded-wallet upgrade prompt: for the kit's upgradeable embedded wallets, at most once per
// 48 hours per (lower-case) address, never while onboarding is open.
import { useEffect } from 'react';
import { Analytics, Events } from '../../services/analytics';
import { useAppState } from '../../core/state/app_state';
import { useWalletConnection } from './connection';

export const UPGRADE_PROMPT_INTERVAL_MS = 172_800_000;
const UPGRADEABLE = new Set(['turnkey', 'turnkeyhd']);

export function isUpgradeableWallet(connectorKey: string | null | undefined): boolean {
  return !!connectorKey && UPGRADEABLE.has(connectorKey);
}

export interface UpgradePromptInputs {
  connectorKey: string | null;
  address: string;
  kitReady: boolean;
  onboardingOpen: boolean;
  accountExists: boolean;
  promptedAt: Readonly<Record<string, number>>;
  now: number;
}

export function shouldPromptUpgrade(i: UpgradePromptInputs): boolean {
  if (!i.kitReady || i.onboardingOpen || !i.accountExists || !i.address || !isUpgradeableWallet(i.connectorKey)) return false;
  const last = i.promptedAt[i.address.toLowerCase()];
  return last === undefined || i.now - last >= UPGRADE_PROMPT_INTERVAL_MS;
}

/** Mounted once: records the time and opens the kit's upgrade flow when the rule holds. */
export function useUpgradePrompt(now: () => number = Date.now): void {
  const kit = useWalletConnection((s) => (s.kitLoaded ? s.kit : null));
  const connectorKey = useWalletConnection((s) => (s.kitLoaded ? (s.kit?.primaryWallet()?.connectorKey ?? null) : null));
  const address = useAppState((s) => s.l1Address);
  const onboardingOpen = useAppState((s) => s.showOnboarding);
  const accountExists = useAppState((s) => s.accountExistence === 'Exists');
  const promptedAt = useAppState((s) => s.preferences.walletUpgradePromptedAt);
  useEffect(() => {
    const t = now();
    if (!kit || !shouldPromptUpgrade({ connectorKey, address, kitReady: true, onboardingOpen, accountExists, promptedAt, now: t })) return;
    useAppState.getState().setPreference('walletUpgradePromptedAt', { ...promptedAt, [address.toLowerCase()]: t });
    Analytics.track(Events.WALLET_UPGRADE_PROMPTED);
    kit.upgrade();
  }, [kit, connectorKey, address, onboardingOpen, accountExists, promptedAt, now]);
}
