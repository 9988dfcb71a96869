// The poll of the build record while the footer is mounted, and the toast that invites the user to
// load the new build (counting down to an automatic update when the build is breaking).
import { useEffect, useRef, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { toast } from 'sonner';
import { isPartnerEdition } from '../../core/editions/edition';
import { Button } from '../../ui/components/Button';
import { ToastCard, ToastFooter, ToastHeader, ToastRow } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { BUILD_RECORD_PATH, type BuildRecord } from '../start/build_record';

export const BUILT_IN_BREAKING_VERSION = 'v6.0.50';
export const VERSION_POLL_MS = 60_000;
export const VERSION_TOAST_ID = 'version';
export const UPGRADE_COUNTDOWN_S = 60;
export const SNOOZE_MS = 300_000;

/** The build record without the HTTP cache; any failure rejects (the poll then shows nothing). */
export async function fetchVersionRecord(fetcher: typeof fetch = (i, init) => globalThis.fetch(i, init)): Promise<BuildRecord> {
  const response = await fetcher(BUILD_RECORD_PATH, { cache: 'no-store' });
  if (!response.ok) throw new Error(`build record: status ${response.status}`);
  const body = (await response.json()) as Partial<BuildRecord> | null;
  if (!body || typeof body.commitHash !== 'string' || typeof body.version !== 'string' || typeof body.breakingVersion !== 'string') {
    throw new Error('build record: unexpected body');
  }
  return body as BuildRecord;
}

export const versionQuery = {
  queryKey: ['version'] as const,
  queryFn: () => fetchVersionRecord(),
  refetchInterval: VERSION_POLL_MS,
  refetchIntervalInBackground: true,
  staleTime: VERSION_POLL_MS,
  retry: false,
};

/** What a received record asks for: a toast (with its version and breaking flag) or nothing. */
export function versionToastFor(record: BuildRecord, reference: BuildRecord): { version: string; breaking: boolean } | null {
  const breaking = record.breakingVersion !== BUILT_IN_BREAKING_VERSION;
  const changed = record.commitHash !== reference.commitHash;
  return breaking || changed ? { version: record.version, breaking } : null;
}

// ---- the update action -------------------------------------------------------------------------

/** The web page's update: a reload (the desktop shell's toast brings an action of its own). */
export function applyVersionUpdate(): void {
  window.location.reload();
}

// ---- the toast ---------------------------------------------------------------------------------

export interface VersionToastProps {
  version: string;
  breaking: boolean;
  onApply?: () => void;
  onClose?: () => void;
  onChangelog?: () => void;
  partnerEdition?: boolean;
}

export function VersionToast({
  version,
  breaking,
  onApply = applyVersionUpdate,
  onClose = () => toast.dismiss(VERSION_TOAST_ID),
  onChangelog = () => window.location.assign(`/changelog?updated=${Date.now()}`),
  partnerEdition = isPartnerEdition(),
}: VersionToastProps) {
  const [count, setCount] = useState(UPGRADE_COUNTDOWN_S);
  const [snoozed, setSnoozed] = useState(false);
  const [snoozeUsed, setSnoozeUsed] = useState(false);
  const apply = useRef(onApply);
  apply.current = onApply;

  useEffect(() => {
    if (!breaking || snoozed) return;
    const timer = setInterval(() => {
      setCount((c) => {
        if (c <= 1) {
          clearInterval(timer);
          return 0;
        }
        return c - 1;
      });
    }, 1_000);
    return () => clearInterval(timer);
  }, [breaking, snoozed]);

  useEffect(() => {
    if (breaking && count === 0 && !snoozed) apply.current();
  }, [breaking, count, snoozed]);

  useEffect(() => {
    if (!snoozed) return;
    const timer = setTimeout(() => {
      setCount(UPGRADE_COUNTDOWN_S);
      setSnoozed(false);
    }, SNOOZE_MS);
    return () => clearTimeout(timer);
  }, [snoozed]);

  return (
    <div data-toast-id={VERSION_TOAST_ID} data-testid="version-toast">
      <ToastCard>
        <ToastHeader title={tr('version_available', 'New version available!')} onClose={breaking ? undefined : onClose} />
        {!snoozed && (
          <>
            <div className="flex items-center justify-between gap-2">
              <ToastRow label={tr('version', 'Version')} value={version} />
              {!partnerEdition && <Button size="sm" variant="neutral" text={tr('check_changelog_here', 'Check changelog here')} onClick={onChangelog} />}
            </div>
            {breaking && (
              <div className="text-sm text-dim" data-testid="version-countdown">
                {tr('automatic_upgrade_countdown', 'Upgrading automatically in {{countdown}} seconds...', { countdown: count })}
              </div>
            )}
            <ToastFooter>
              {breaking && !snoozeUsed && (
                <Button
                  size="sm"
                  variant="neutral"
                  text={tr('snooze_5_minutes', 'Snooze 5 min')}
                  onClick={() => {
                    setSnoozeUsed(true);
                    setSnoozed(true);
                  }}
                />
              )}
              <Button size="sm" variant="primary" text={tr('update_quarvel', 'Update Quarvel')} onClick={() => onApply()} />
            </ToastFooter>
          </>
        )}
      </ToastCard>
    </div>
  );
}
VersionToast.displayName = 'VersionToast';

export function showVersionToast(version: string, breaking: boolean): void {
  toast.custom(() => <VersionToast version={version} breaking={breaking} />, { id: VERSION_TOAST_ID, duration: Infinity });
}

/**
 * Polls the build record while mounted. The first record it sees is its reference; every later
 * record with another commit (or any breaking version) shows the version toast.
 */
export function useBuildRecordPoll(show: (version: string, breaking: boolean) => void = showVersionToast): void {
  const { data, dataUpdatedAt } = useQuery(versionQuery);
  const reference = useRef<BuildRecord | null>(null);
  useEffect(() => {
    if (!data) return;
    reference.current ??= data;
    const decision = versionToastFor(data, reference.current);
    if (decision) show(decision.version, decision.breaking);
  }, [data, dataUpdatedAt, show]);
}
