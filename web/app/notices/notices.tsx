// The page's toast host and the watchers that turn health, margin and notification events into
// toasts. Texts are English until the translations land.
import { useEffect, type ReactNode } from 'react';
import { Toaster, toast as host, useSonner } from 'sonner';
import { useLayoutPreferencesState } from '../../services/layout/layout_preferences';
import { apiErrorStatus } from '../../core/rest/runtime';
import { selectCrossMaintenanceMarginUsage } from '../../core/state/account_selectors';
import { useAppState } from '../../core/state/app_state';
import { apiGroup, queryClient } from '../../core/state/query_client';
import { core } from '../../core/init/init_common_package';
import { MARGIN_CALL_TEXT, MARGIN_CALL_TITLE, useMarginCallState } from '../../services/notices/margin_call_state';
import { watchHealth, type HealthDeps, type HealthNotices } from '../../core/stream/health';
import { createNotificationHandler, nextMarginCall, noticeRows, type NoticeText } from '../../core/stream/notices';
import type { StreamNotice } from '../../core/stream/records';
import { LevelToast, ToastRow } from '../../ui/components/toasts';
import { useViewport } from '../../ui/components/hooks';
import { playSound } from '../../ui/sounds/player';
import { buildSettings } from '../../services/build_settings';

export const TOASTS_VISIBLE = 3;

export type Placement = 'bottom-right' | 'bottom-left' | 'top-right' | 'top-left';

/** The toast host's settings: three visible, not expanded, no level icons, clear of the safe area. */
export function toasterProps(placement: Placement, narrow: boolean) {
  const position: Placement = narrow ? 'top-right' : placement;
  const offset = position.startsWith('top') ? { top: 'calc(env(safe-area-inset-top, 0px) + 16px)' } : { bottom: 'calc(env(safe-area-inset-bottom, 0px) + 30px)' };
  return { position, offset, mobileOffset: offset, visibleToasts: TOASTS_VISIBLE, expand: false, icons: { success: null, info: null, warning: null, error: null, loading: null } };
}

/** Toasts that `hideNotifications` never removes. */
export const PINNED_TOAST_IDS: readonly string[] = ['version', 'sl-worse-than-liq', 'margin-call', 'clock-drift-warning', 'server-error-warning'];

/** With notifications hidden, every toast but the pinned ones is removed as soon as it shows. */
function useHiddenNotifications(hidden: boolean): void {
  const { toasts } = useSonner();
  useEffect(() => {
    if (!hidden) return;
    for (const t of toasts) if (!PINNED_TOAST_IDS.includes(String(t.id))) host.dismiss(t.id);
  }, [hidden, toasts]);
}

export function NoticeToaster() {
  const placement = useAppState((s) => s.preferences.notificationPlacement);
  const hidden = useLayoutPreferencesState((s) => s.layoutPreferences.hideNotifications);
  const { isMobile } = useViewport();
  useHiddenNotifications(hidden);
  // all but the update toast are hidden from view as well
  return <Toaster {...toasterProps(placement, isMobile)} className={hidden ? 'notifications-hidden' : undefined} />;
}
NoticeToaster.displayName = 'NoticeToaster';

/** Ids the page itself is removing: their removal is not the person's dismissal. */
const removedByPage = new Set<string | number>();

/** Removes a toast without counting it as dismissed by the person. */
export function removeToast(id: string | number): void {
  if (host.getToasts().some((t) => t.id === id)) removedByPage.add(id);
  host.dismiss(id);
}

/**
 * A toast that stays until dismissed; `onDismiss` runs when the person closes it (its close button
 * or a swipe), never when the page removes it with `removeToast`.
 */
export function showPinnedToast(level: 'warning' | 'error', id: string, title: ReactNode, subtitle: ReactNode, onDismiss?: () => void, body?: ReactNode) {
  removedByPage.delete(id);
  // the host may report one removal more than once
  let reported = false;
  host.custom(
    (toastId) => (
      <div data-testid={`toast-${toastId}`}>
        <LevelToast level={level} title={title} subtitle={subtitle} id={toastId}>
          {body}
        </LevelToast>
      </div>
    ),
    {
      id,
      duration: Infinity,
      onDismiss: (t) => {
        if (reported) return;
        reported = true;
        if (!removedByPage.has(t.id)) onDismiss?.();
      },
    },
  );
}

export const healthNotices: HealthNotices = {
  showClock: (onDismiss) =>
    showPinnedToast(
      'error',
      'clock-drift-warning',
      'Your device time is not synced with internet time.',
      'This may cause issues with authentication or transaction signing. Please enable automatic time sync in your system settings.',
      onDismiss,
    ),
  hideClock: () => removeToast('clock-drift-warning'),
  showServer: (onDismiss) => showPinnedToast('error', 'server-error-warning', 'Something unexpected happened.', 'Our engineering team has been notified and is looking into it.', onDismiss),
  hideServer: () => removeToast('server-error-warning'),
};

/** Network test: HEAD to the configured probes (no CORS, no cache); without probes the browser's flag. */
export async function probeNetwork(urls: readonly string[] = buildSettings.networkProbeUrls, fetchFn: typeof fetch = fetch): Promise<boolean> {
  if (urls.length === 0) return typeof navigator === 'undefined' ? true : navigator.onLine;
  const tries = urls.map((u) => fetchFn(u, { method: 'HEAD', mode: 'no-cors', cache: 'no-store', signal: AbortSignal.timeout(5_000) }).then(() => true));
  return Promise.any(tries).catch(() => false);
}

export function pageHealthDeps(): HealthDeps {
  return {
    status: () => apiGroup('rootApi').status(),
    statusOf: apiErrorStatus,
    probe: () => probeNetwork(),
    now: Date.now,
    capture: (error, tags) => core.captureException(error, { tags }),
    requestCaptcha: () => useAppState.setState({ showAWSWAFCaptcha: true }),
  };
}

/** Mounted once: the health query and its two notices. */
export function useHealthNotices(deps: () => HealthDeps = pageHealthDeps, notices: HealthNotices = healthNotices): void {
  useEffect(() => watchHealth(queryClient, deps(), notices), [deps, notices]);
}

export { useMarginCallState, type MarginCallState } from '../../services/notices/margin_call_state';

/** Mounted once: follows the margin usage (on above 85 %, off below 80 %) and shows the toast unless a card does. */
export function useMarginCallToast(): boolean {
  const usage = useAppState(selectCrossMaintenanceMarginUsage);
  useEffect(() => {
    const s = useMarginCallState.getState();
    const on = nextMarginCall(s.on, usage);
    // a dismissal holds until the condition clears; the next margin call shows again
    if (on !== s.on) useMarginCallState.setState(on ? { on } : { on, dismissed: false });
  }, [usage]);
  const { on, dismissed, cards } = useMarginCallState();
  const toast = on && !dismissed && cards === 0;
  useEffect(() => {
    if (toast)
      showPinnedToast('error', 'margin-call', MARGIN_CALL_TITLE, MARGIN_CALL_TEXT, () => useMarginCallState.setState({ dismissed: true }));
    else removeToast('margin-call');
  }, [toast]);
  return on && !dismissed;
}


function formatTime(ms: number | null): string {
  if (ms === null) return '';
  return new Date(ms).toLocaleString('en-GB', { day: '2-digit', month: 'short', hour: '2-digit', minute: '2-digit', second: '2-digit' });
}

function showLiquidationToast(id: string, notice: StreamNotice, text: NoticeText, onDismiss: () => void): void {
  const state = useAppState.getState();
  playSound('liquidation');
  const rows = noticeRows(notice, (m) => (state.perpsOrderBookMetas[m] ?? state.spotOrderBookMetas[m])?.symbol);
  showPinnedToast(
    text.style,
    id,
    text.title,
    text.description,
    onDismiss,
    <div className="mt-2 text-xs">
      <ToastRow label="Market" value={rows.market} />
      <ToastRow label="Size" value={rows.size} />
      {rows.price !== null && <ToastRow label="Price" value={rows.price.toLocaleString('en-US', { maximumFractionDigits: 6 })} />}
      {rows.value !== null && <ToastRow label="Value" value={rows.value.toLocaleString('en-US', { maximumFractionDigits: 2 })} />}
      <ToastRow label="Time" value={formatTime(rows.time)} />
    </div>,
  );
}

/** The page's notification handler, given to the stream's `init`. */
export function createPageNotificationHandler(announce: (notice: StreamNotice) => void = () => {}) {
  return createNotificationHandler({
    liquidityPoolIndex: () => useAppState.getState().systemConfig.liquidity_pool_index,
    announce,
    show: showLiquidationToast,
    shownToastIds: () => host.getToasts().map((t) => t.id),
    dismissToast: removeToast,
    ack: (accountIndex) => apiGroup('notificationApi').notificationAck({ account_index: accountIndex, ack_all: true }),
    capture: (e) => core.captureException(e),
  });
}
