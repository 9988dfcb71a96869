// The shell's own global prompts, mounted once for all routes and in this order: the document title,
// the terms of service, the fee terms of advanced order types, the account and referral prompts, the
// share dialogs, the duel notices, the announcement feed toast, the notification announcement dialog,
// the global announcement dialogs and the claimable-funds toast; plus the memory watcher and the
// referral intake.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { toast as host } from 'sonner';
import { captureException } from '../../core/errors/capture_exception';
import { useAppState } from '../../core/state/app_state';
import { apiGroup, successful } from '../../core/state/query_client';
import { Button } from '../../ui/components/Button';
import { useViewport } from '../../ui/components/hooks';
import { Modal } from '../../ui/components/Modal';
import { tr } from '../../ui/i18n';
import { isDesktop } from '../../services/desktop/bridge';
import { pageHostEnvironment } from '../start/gate';
import { announcementContent, removeAnnouncement, splitFirstAddress, useAnnouncementQueue } from './announcement_queue';
import { useDocumentTitle } from './document_title';
import { currentFeedEntries, dismissedUpTo, FEED_QUERY_KEY, FEED_REFRESH_MS, feedLines, feedTextParts, type FeedAnnouncement } from './feed';
import { GlobalAnnouncementDialogs } from './GlobalAnnouncementDialogs';
import { useSelectedAccount } from '../../core/state/data_hooks';
import { fetchReferralsPage } from '../../services/referrals/referred_accounts';
import { referralUpgradeCheck } from '../../social';
import { GuildDuelNotice } from '../../guilds';
import { GlobalTermsDialog } from './TermsDialog';
import { PaidActionFeeTermsDialog, PaidActionTermsAutoOpen } from './PaidActionTerms';
import { AccountPrompts, ClaimableFundsToast } from './AccountPrompts';
import { ShareDialogsMount } from '../../portfolio';
import { MEMORY_CHECK_MS, pageHeapBytes, startMemoryWatcher } from './memory_watcher';
import { intakeReferral } from './referral_intake';
import { loadSmartBanner } from './smart_banner';
import { ExternalLink, renderAnnouncementText } from './rich_texts';

// ---- notification announcements ----------------------------------------------------------------

export function NotificationAnnouncementDialog({ ack }: { ack?: (accountIndex: number, notifId: string) => Promise<unknown> }) {
  const notice = useAnnouncementQueue((s) => s.queue[0]);
  if (!notice) return null;
  const id = String(notice.id);
  const { title, message } = announcementContent(notice);
  const parts = splitFirstAddress(message);
  const acknowledge = () => {
    removeAnnouncement(id);
    const send = ack ?? ((account: number, notif: string) => apiGroup('notificationApi').notificationAck({ account_index: account, notif_id: notif }).then(successful));
    send(notice.account_index, id).catch((error: unknown) => captureException(error, { tags: { feature: 'announcement_ack' } }));
  };
  return (
    <Modal
      key={id}
      open
      onOpenChange={(open) => {
        if (!open) acknowledge();
      }}
      byPassModalDisabledRoutes
      title={title}
      dataTestId="notification-announcement"
      buttons={[<Button key="ok" dataTestId="notification-announcement-confirm" text={tr('announcement_confirm_cta', 'Got It!')} onClick={acknowledge} />]}
    >
      <p className="whitespace-pre-line text-sm text-dim">
        {parts ? (
          <>
            {parts.before}
            <ExternalLink href={parts.url}>{parts.url}</ExternalLink>
            {parts.after}
          </>
        ) : (
          message
        )}
      </p>
    </Modal>
  );
}
NotificationAnnouncementDialog.displayName = 'NotificationAnnouncementDialog';

// ---- the feed toast ------------------------------------------------------------------------------

export const FEED_TOAST_ID = 'announcements';

export async function fetchAnnouncements(): Promise<FeedAnnouncement[]> {
  const answer = successful(await apiGroup('announcementApi').announcement());
  return answer.announcements ?? [];
}

/** The feed query: refreshed every 120 s, stale after as long. */
export function useAnnouncementFeed(enabled = true) {
  return useQuery({ queryKey: FEED_QUERY_KEY, queryFn: fetchAnnouncements, refetchInterval: FEED_REFRESH_MS, staleTime: FEED_REFRESH_MS, enabled });
}

function FeedText({ text, title, open }: { text: string; title: string; open: (symbol: string) => void }) {
  return (
    <>
      {feedTextParts(text, title).map((part, i) =>
        typeof part === 'string' ? (
          <span key={i}>{part}</span>
        ) : (
          <button key={i} type="button" className="underline" data-testid={`feed-symbol-${part.symbol}`} onClick={() => open(part.symbol)}>
            ${part.symbol}
          </button>
        ),
      )}
    </>
  );
}

export function FeedToastCard({ entries, onClose, openMarket }: { entries: readonly FeedAnnouncement[]; onClose: () => void; openMarket: (symbol: string) => void }) {
  const [index, setIndex] = useState(0);
  const at = Math.min(index, entries.length - 1);
  const entry = entries[at];
  if (!entry) return null;
  const lines = feedLines(entry.content);
  return (
    <div data-testid="toast-announcements" className="flex w-[340px] max-w-full flex-col gap-2 rounded-panel bg-overlay p-3 text-ink shadow-[var(--shadow-notif)]">
      <div className="flex items-start gap-2">
        <div className="min-w-0 flex-1 text-base font-medium" data-testid="feed-title">
          {renderAnnouncementText(entry.title)}
        </div>
        <button type="button" aria-label={tr('close', 'Close')} data-testid="notification-close-button" className="text-muted hover:text-ink" onClick={onClose}>
          ×
        </button>
      </div>
      <div className="text-sm text-ink/80" data-testid="feed-content">
        {lines.length > 1 ? (
          <ul className="list-disc pl-4">
            {lines.map((line, i) => (
              <li key={i}>
                <FeedText text={line} title={entry.title} open={openMarket} />
              </li>
            ))}
          </ul>
        ) : (
          <FeedText text={lines[0] ?? ''} title={entry.title} open={openMarket} />
        )}
      </div>
      <div className="flex items-center justify-between gap-2 text-sm">
        {entries.length > 1 ? (
          <span className="flex items-center gap-1" data-testid="feed-pager">
            <button type="button" aria-label={tr('previous', 'Previous')} disabled={at === 0} onClick={() => setIndex(at - 1)} className="px-1 disabled:opacity-40">
              ‹
            </button>
            <span>{`${at + 1} / ${entries.length}`}</span>
            <button type="button" aria-label={tr('next', 'Next')} disabled={at === entries.length - 1} onClick={() => setIndex(at + 1)} className="px-1 disabled:opacity-40">
              ›
            </button>
          </span>
        ) : (
          <span />
        )}
        <Button size="sm" dataTestId="feed-confirm" text={tr('announcement_confirm_cta', 'Got It!')} onClick={onClose} />
      </div>
    </div>
  );
}
FeedToastCard.displayName = 'FeedToastCard';

export function AnnouncementFeedToast({ nowSec = () => Math.floor(Date.now() / 1000) }: { nowSec?: () => number }) {
  const { isMobile } = useViewport();
  const navigate = useNavigate();
  const lastDismissed = useAppState((s) => s.preferences.lastAnnouncementDismissed);
  const { data } = useAnnouncementFeed(!isMobile);
  const entries = isMobile || !data ? [] : currentFeedEntries(data, lastDismissed, nowSec());
  const key = entries.map((e) => `${e.created_at}:${e.title}`).join('|');
  useEffect(() => {
    if (entries.length === 0) {
      host.dismiss(FEED_TOAST_ID);
      return;
    }
    const close = () => {
      const state = useAppState.getState();
      state.setPreference('lastAnnouncementDismissed', dismissedUpTo(entries, state.preferences.lastAnnouncementDismissed));
      host.dismiss(FEED_TOAST_ID);
    };
    const openMarket = (symbol: string) => void navigate(`/trade/${symbol.replace('/', '_')}`);
    host.custom(() => <FeedToastCard key={key} entries={entries} onClose={close} openMarket={openMarket} />, { id: FEED_TOAST_ID, duration: Infinity });
    // entries are compared by their key
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  useEffect(() => () => void host.dismiss(FEED_TOAST_ID), []);
  return null;
}
AnnouncementFeedToast.displayName = 'AnnouncementFeedToast';

// ---- memory watcher and referral intake ---------------------------------------------------------

export function useMemoryWatcher(): void {
  useEffect(
    () =>
      startMemoryWatcher({
        usedHeapBytes: pageHeapBytes,
        elapsedMs: () => performance.now(),
        report: (message, tags) => captureException(new Error(message), { tags: { ...tags, feature: 'memory_watcher' } }),
      }),
    [],
  );
}
export { MEMORY_CHECK_MS };

function localStore(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** Stores the address's referral code and source once, when the page opens. */
export function useReferralIntake(): void {
  const { search } = useLocation();
  const [done, setDone] = useState(false);
  useEffect(() => {
    if (done) return;
    intakeReferral(search, localStore());
    setDone(true);
  }, [done, search]);
}

// ---- mount -------------------------------------------------------------------------------------

const isMainnetHost = () => typeof window !== 'undefined' && pageHostEnvironment(window.location.hostname, isDesktop) === 'mainnet';

/** The mobile app banner of the page document, loaded once. */
function useSmartBannerLoader(): void {
  useEffect(() => {
    try {
      loadSmartBanner();
    } catch (error) {
      captureException(error, { tags: { feature: 'smart_banner' } });
    }
  }, []);
}

/** Whether the wallet's referred accounts could still upgrade (the rule of the referrals announcement). */
function useRefereesEligible(): boolean | 'undecided' {
  const existence = useAppState((s) => s.accountExistence);
  const address = useAppState((s) => s.l1Address);
  const account = useSelectedAccount();
  const enabled = existence === 'Exists' && account?.isMainAccount === true && address !== '';
  const totals = useQuery({
    queryKey: ['referralEligibleTotals', address],
    queryFn: async () => (await fetchReferralsPage({ address, start: null, end: null, isEligible: true, linkToken: null }, '')).totals,
    enabled,
    retry: 1,
  });
  return referralUpgradeCheck({ existence, isMainAccount: account?.isMainAccount, totalsFailed: totals.isError, totals: totals.data });
}

function GlobalAnnouncementsForUser() {
  const refereesEligible = useRefereesEligible();
  return <GlobalAnnouncementDialogs mainnetHost={isMainnetHost()} audience={{ refereesEligible }} />;
}

export function FrameGlobals() {
  useDocumentTitle();
  useSmartBannerLoader();
  useReferralIntake();
  useMemoryWatcher();
  return (
    <>
      <GlobalTermsDialog />
      <PaidActionFeeTermsDialog />
      <PaidActionTermsAutoOpen />
      <AccountPrompts />
      <ShareDialogsMount />
      <GuildDuelNotice />
      <AnnouncementFeedToast />
      <NotificationAnnouncementDialog />
      <GlobalAnnouncementsForUser />
      <ClaimableFundsToast />
    </>
  );
}
FrameGlobals.displayName = 'FrameGlobals';
