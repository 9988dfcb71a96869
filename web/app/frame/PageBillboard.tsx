// The page's top banner: its items collected from the stores, the remote settings and the
// translation bundles on every render, with their close actions.
import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation } from 'react-router';
import { Analytics } from '../../services/analytics';
import { announcementKeys, depositCheckoutEnabled, editionPrefix, settingText, settingsReader } from '../../content';
import { useMaintenanceCountdown } from '../../content';
import { isWendmarkEdition } from '../../core/editions/edition';
import { CUSTOM_SERVER_KEY, readCustomServer } from '../../core/rest/setup/request_parts';
import { useAppState } from '../../core/state/app_state';
import { selectCurrentMarket, selectIsCurrentMarketReduceOnly, selectIsOpenInterestLimitReached } from '../../core/state/market_selectors';
import { useViewport } from '../../ui/components/hooks';
import { tr } from '../../ui/i18n';
import { selectCurrentMarketTradingState } from '../../trade';
import { useGeoBlocked } from '../../wallet';
import { SUPPORT_TOKEN_KEY } from '../../wallet';
import { useWalletFlagged } from '../../wallet';
import { useLeaderRunning } from '../../strategies';
import { isTradePath } from '../layout/AppFooter';
import { layoutPreferencesStore, useLayoutPreferencesState } from '../../services/layout/layout_preferences';
import { useHealth } from '../nav/nav_context';
import { billboardEntries, closedAnnouncementsAfter, shownBillboardEntries, type AnnouncementText, type BillboardEntry } from './billboard';
import { Billboard, type BillboardItem } from './Billboard';
import { ExternalLink, renderAnnouncementText } from './rich_texts';
import { buildSettings } from '../../services/build_settings';

function readLocal(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function removeLocal(key: string): void {
  try {
    globalThis.localStorage?.removeItem(key);
  } catch {
    // storage unavailable: nothing stored either
  }
}

/** The collected items with their views and close actions. */
export function useBillboardItems(): BillboardItem[] {
  const { pathname } = useLocation();
  const { isMobile } = useViewport();
  const { t: ts } = useTranslation('settings');
  const { t: tt, i18n } = useTranslation('tokens');
  const read = settingsReader(ts as never);
  const [, rerender] = useState(0);
  const tradePage = isTradePath(pathname);
  const hasWallet = useAppState((s) => s.l1Address !== '');
  const market = useAppState(selectCurrentMarket);
  const tradingState = useAppState(selectCurrentMarketTradingState);
  const reduceOnly = useAppState(selectIsCurrentMarketReduceOnly);
  const oiLimit = useAppState(selectIsOpenInterestLimitReached);
  const geoBlocked = useGeoBlocked();
  const flagged = useWalletFlagged();
  const health = useHealth();
  const maintenanceSeconds = useMaintenanceCountdown(read);
  const runningStrategy = useLeaderRunning((s) => s.running);
  const prefs = useLayoutPreferencesState((s) => s.layoutPreferences);
  const wendmark = isWendmarkEdition();

  const bannerKey = market ? `${editionPrefix()}market_banner_${market.symbol.toLowerCase()}` : null;
  const marketBanner = bannerKey && i18n?.exists?.(bannerKey, { ns: 'tokens' }) ? String(tt(bannerKey)) : null;
  const announcements: AnnouncementText[] = announcementKeys()
    .map((key) => ({ key, text: settingText(read, key) }))
    .filter((a) => a.text !== '');
  const entries = shownBillboardEntries(
    billboardEntries({
      tradePage,
      hasWallet,
      readOnlySession: readLocal(SUPPORT_TOKEN_KEY) !== null,
      ignoreScheduledMaintenance: readLocal('ignore_scheduled_maintenance') === 'true',
      marketBanner,
      maintenanceSeconds,
      customServer: readCustomServer(readLocal),
      offline: !health.online,
      walletFlagged: flagged,
      geoBlocked,
      delisted: tradingState === 'delisted',
      reduceOnly: tradingState === 'active' && reduceOnly,
      oiLimitReached: tradingState === 'active' && oiLimit,
      runningStrategy,
      announcements,
      lastClosedAnnouncement: prefs.lastClosedAnnouncement,
      closedAnnouncements: prefs.closedAnnouncements,
      closedDepositBanner: prefs.closedDepositBanner,
      checkoutDeposit: prefs.depositMethod === 'funkit' && depositCheckoutEnabled(read, undefined, isMobile),
      wendmark,
    }),
  );

  const close = (entry: BillboardEntry) => {
    switch (entry.id) {
      case 'impersonating':
        removeLocal(SUPPORT_TOKEN_KEY);
        rerender((n) => n + 1);
        return;
      case 'ignore-scheduled-maintenance':
        removeLocal('ignore_scheduled_maintenance');
        window.location.assign(window.location.pathname);
        return;
      case 'custom-server':
        removeLocal(CUSTOM_SERVER_KEY);
        window.location.reload();
        return;
      case 'deposit':
        Analytics.track(Analytics.Constants.Events.BANNER_DISMISSED, { banner_type: 'deposit' });
        layoutPreferencesStore.getState().setLayoutPreference('closedDepositBanner', true);
        return;
      default: {
        Analytics.track(Analytics.Constants.Events.BANNER_DISMISSED, { banner_type: 'announcement', banner_id: entry.id });
        const current = announcements.map((a) => a.text);
        const closed = layoutPreferencesStore.getState().layoutPreferences.closedAnnouncements;
        layoutPreferencesStore.getState().setLayoutPreference('closedAnnouncements', closedAnnouncementsAfter(closed, current, entry.text));
      }
    }
  };

  // the same items keep their identity, so that the banner measures them again only when they change
  const key = JSON.stringify(entries);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  return useMemo(() => entries.map((entry) => ({ id: entry.id, variant: entry.variant, text: entryText(entry), ...(entry.closable ? { onClose: () => close(entry) } : {}) })), [key]);
}

function entryText(entry: BillboardEntry) {
  switch (entry.id) {
    case 'market-banner':
      return renderAnnouncementText(entry.text);
    case 'impersonating':
    case 'ignore-scheduled-maintenance':
    case 'custom-server':
      return entry.text;
    case 'wallet-flagged':
      return (
        <>
          {tr(entry.textKey, entry.text)} {buildSettings.outside.community && <ExternalLink href={buildSettings.outside.community}>{tr('contact_support', 'Contact support')}</ExternalLink>}
        </>
      );
    case 'deposit':
      return (
        <span className="inline-flex items-center gap-2">
          <CheckoutLogo />
          {tr(entry.textKey, entry.text)}
        </span>
      );
    default:
      if (entry.variant === 'primary' && entry.textKey === entry.id) return renderAnnouncementText(entry.text);
      return tr(entry.textKey, entry.text, entry.values);
  }
}

/** The checkout's mark: our own drawing, two offset rounded squares. */
export function CheckoutLogo() {
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden data-testid="checkout-logo">
      <rect x="1" y="4" width="9" height="9" rx="2.5" fill="currentColor" opacity="0.55" />
      <rect x="6" y="1" width="9" height="9" rx="2.5" fill="currentColor" />
    </svg>
  );
}
CheckoutLogo.displayName = 'CheckoutLogo';

export function PageBillboard({ scrolled }: { scrolled: boolean }) {
  const items = useBillboardItems();
  return <Billboard items={items} scrolled={scrolled} />;
}
PageBillboard.displayName = 'PageBillboard';
