// What the histories need from the withdrawals side: the wallet's pending L1 balances by asset.
// Until that reader is wired, balances are unknown and claimable records keep their status.
import { create } from 'zustand';

type PendingReader = (address: string, enabled: boolean) => Readonly<Record<number, string>> | null;

export const usePendingBalancePort = create<{ read: PendingReader }>(() => ({ read: () => null }));

/** The wallet's pending L1 balances (by asset id), read while a listed record is claimable; null when unknown. */
export function usePendingL1Balances(address: string, enabled: boolean): Readonly<Record<number, string>> | null {
  const read = usePendingBalancePort((s) => s.read);
  return read(address, enabled);
}
