// The page footer of `PageContainer`. Its build-record poll (and the version toast) runs whenever it
// is mounted; it draws only on the trade page, not on mobile, with `showFooter` on and edit mode
// off: statuses on the left, the market selector's hot key in the centre, layout editing, links,
// the newest release's version, the build and the support code on the right.
import { useEffect, useState } from 'react';
import { Link, useLocation } from 'react-router';
import { Analytics } from '../../services/analytics';
import { isPartnerEdition } from '../../core/editions/edition';
import { useAppState } from '../../core/state/app_state';
import { useViewport } from '../../ui/components/hooks';
import { tr } from '../../ui/i18n';
import { openMarketSelector } from '../../trade';
import { buildSettings } from '../../services/build_settings';
import { LATEST_VERSION } from '../frame/changelog_data';
import { formatDateKey } from '../../services/format/date_text';
import { MarketAnnouncementStatus } from '../nav/market_announcement';
import { ServerStatus, StreamStatus, WalletStatusLabel } from '../nav/StatusLabels';
import { SUPPORT_CODE_REFRESH_MS, supportCode } from '../nav/support_code';
import { startBuildRecord } from '../start/build_record';
import { useLayoutPreference } from '../../services/layout/layout_preferences';
import { useBuildRecordPoll } from './version_poll';

export function isTradePath(pathname: string): boolean {
  return pathname === '/trade' || pathname.startsWith('/trade/');
}

/** The support code of the selected account, recomputed every 30 s and when the page shows again. */
export function useSupportCode(accountIndex: number, shortCommit: string, active: boolean, now: () => number = Date.now): string | null {
  const [code, setCode] = useState<string | null>(null);
  useEffect(() => {
    if (!active) {
      setCode(null);
      return;
    }
    const update = () => setCode(supportCode(accountIndex, now(), shortCommit));
    update();
    const timer = setInterval(update, SUPPORT_CODE_REFRESH_MS);
    const onVisible = () => {
      if (document.visibilityState === 'visible') update();
    };
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      clearInterval(timer);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [accountIndex, shortCommit, active, now]);
  return code;
}

function FooterBody() {
  const accountIndex = useAppState((s) => s.accountIndex);
  const l1Address = useAppState((s) => s.l1Address);
  const dateFormatting = useAppState((s) => s.preferences.dateFormatting);
  const record = startBuildRecord();
  const shortCommit = (record?.commitHash ?? '').slice(0, 7).toUpperCase();
  const code = useSupportCode(accountIndex, shortCommit, l1Address !== '' && accountIndex > 0 && shortCommit !== '');
  const partner = isPartnerEdition();
  const links = (['docs', 'terms'] as const).filter((k) => buildSettings.outside[k] !== '');
  const build = record
    ? [
        `${tr('last_updated_at', 'Last updated at')} ${formatDateKey(new Date(record.buildDate), 'MONTH_DAY_YEAR', dateFormatting)}`,
        shortCommit,
        ...(code ? [code] : []),
      ].join('.')
    : null;
  return (
    <footer data-testid="app-footer" className="flex h-6 shrink-0 items-center gap-3 border-t border-line bg-bg px-3 text-[11px] uppercase text-dim">
      <div className="flex items-center gap-3">
        <ServerStatus testId="server-status" />
        <StreamStatus testId="ws-status" />
        <WalletStatusLabel testId="wallet-status" source="app_footer" />
        <MarketAnnouncementStatus testId="market-announcement-status" />
      </div>
      <div className="flex flex-1 justify-center">
        <button
          type="button"
          data-testid="footer-open-markets"
          className="inline-flex items-center gap-1.5 hover:text-ink"
          onClick={() => {
            Analytics.track(Analytics.Constants.Events.HOTKEYS_OPENED);
            openMarketSelector('hotkeys');
          }}
        >
          <kbd className="rounded-[3px] border border-line px-1 font-sans">⌘K</kbd>
          {tr('open_markets', 'Open markets')}
        </button>
      </div>
      <div className="flex items-center gap-3">
        <button
          type="button"
          data-testid="footer-edit-layout"
          className="uppercase hover:text-ink"
          onClick={() => {
            useAppState.getState().setPreference('customizableEditMode', true);
            Analytics.track(Analytics.Constants.Events.SETTINGS_CHANGED, { setting: 'customizableEditMode', value: true });
          }}
        >
          {tr('edit_layout', 'Edit layout')}
        </button>
        {!partner &&
          links.map((k) => (
            <a key={k} href={buildSettings.outside[k]} target="_blank" rel="noopener noreferrer" className="hover:text-ink">
              {tr(k, k)}
            </a>
          ))}
        {!partner && (
          <Link to="/changelog" data-testid="version-text" className="hover:text-ink">
            {LATEST_VERSION}
          </Link>
        )}
        {build && <span data-testid="footer-build">{build.toUpperCase()}</span>}
      </div>
    </footer>
  );
}

export function AppFooter() {
  useBuildRecordPoll();
  const { pathname } = useLocation();
  const { isMobile } = useViewport();
  const [showFooter] = useLayoutPreference('showFooter');
  const editMode = useAppState((s) => s.preferences.customizableEditMode);
  if (!isTradePath(pathname) || isMobile || !showFooter || editMode) return null;
  return <FooterBody />;
}
AppFooter.displayName = 'AppFooter';
