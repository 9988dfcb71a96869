// The account's items of the top banner: the support session ("impersonating"), and the wallet
// flagged by compliance screening or else the geographic block. The top banner itself shows and
// rotates them with the other items; until it is mounted, the wallet panel shows them.
import { useState } from 'react';
import { useAppState } from '../core/state/app_state';
import { tr } from '../ui/i18n';
import { SUPPORT_TOKEN_KEY, supportToken } from './account_model';
import { useGeoBlocked } from './account_hooks';
import { useWalletFlagged } from './compliance';

export type AccountBannerId = 'impersonating' | 'wallet-flagged' | 'geo-blocked';

export interface AccountBannerItem {
  id: AccountBannerId;
  variant: 'danger';
  textKey: string;
  text: string;
  /** Shows a dismiss button; only the support session's item has one. */
  closable: boolean;
}

export function accountBannerItems(i: { hasWallet: boolean; supportSession: boolean; flagged: boolean; geoBlocked: boolean }): AccountBannerItem[] {
  const items: AccountBannerItem[] = [];
  if (i.hasWallet && i.supportSession) items.push({ id: 'impersonating', variant: 'danger', textKey: 'impersonating_banner', text: '⚠️ You are currently impersonating...', closable: true });
  if (i.flagged) items.push({ id: 'wallet-flagged', variant: 'danger', textKey: 'wallet_flagged_description', text: 'This wallet has been flagged and cannot trade on Quarvel.', closable: false });
  else if (i.geoBlocked)
    items.push(
      i.hasWallet
        ? { id: 'geo-blocked', variant: 'danger', textKey: 'geo_banner_user_address', text: 'You are accessing Quarvel from a restricted jurisdiction.', closable: false }
        : { id: 'geo-blocked', variant: 'danger', textKey: 'geo_banner_no_user_address', text: 'Quarvel is not available in your region.', closable: false },
    );
  return items;
}

function storage(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

/** Closing the support session's item removes the support token. */
export function closeSupportSession(): void {
  try {
    storage()?.removeItem(SUPPORT_TOKEN_KEY);
  } catch {
    // nothing stored
  }
}

export function useAccountBannerItems(): { items: AccountBannerItem[]; close: (id: AccountBannerId) => void } {
  const hasWallet = useAppState((s) => s.l1Address !== '');
  const geoBlocked = useGeoBlocked();
  const flagged = useWalletFlagged();
  const [, rerender] = useState(0);
  const items = accountBannerItems({ hasWallet, supportSession: supportToken(storage()) !== null, flagged, geoBlocked });
  return {
    items,
    close: (id) => {
      if (id === 'impersonating') closeSupportSession();
      rerender((n) => n + 1);
    },
  };
}

export function AccountBanners() {
  const { items, close } = useAccountBannerItems();
  if (items.length === 0) return null;
  return (
    <div className="flex flex-col gap-1" data-testid="account-banners">
      {items.map((item) => (
        <div key={item.id} data-testid={`account-banner-${item.id}`} className="flex items-center justify-between gap-2 rounded-control bg-danger/15 px-3 py-1.5 text-sm text-danger">
          <span>{tr(item.textKey, item.text)}</span>
          {item.closable && (
            <button type="button" className="text-dim hover:text-ink" data-testid={`account-banner-close-${item.id}`} aria-label={tr('dismiss_announcement', 'Dismiss')} onClick={() => close(item.id)}>
              ×
            </button>
          )}
        </div>
      ))}
    </div>
  );
}
AccountBanners.displayName = 'AccountBanners';
