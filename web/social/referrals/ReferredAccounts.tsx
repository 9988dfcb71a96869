// The referred accounts: a sortable table paged by the exchange's cursor (more pages load on scroll).
import { useEffect, useMemo, useState } from 'react';
import { createColumnHelper, useTable, type ColumnDef } from '@tanstack/react-table';
import type { InfiniteData, UseInfiniteQueryResult } from '@tanstack/react-query';
import type { ReferralUserReferralsResult } from '../../core/rest';
import { formatUsd } from '../../core/state/calc/format';
import { usePreference } from '../../core/state/preference_hooks';
import { formatDateKey } from '../../services/format/date_text';
import { kitTableFeatures } from '../../ui/table/column_meta';
import { VirtualizedTable } from '../../ui/table/VirtualizedTable';
import { MobileCollapsibleCards } from '../../ui/table/MobileLists';
import { useViewport } from '../../ui/components/hooks';
import { TableEmptyState } from '../../ui/components/gates';
import { toastSuccess } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { useAddressName } from '../profiles/hooks';
import { otherVolume, referralRow, tableHeight, type KickbackMetadata, type ReferralRow, type ReferralRowWire } from './model';

const DASH = '—';
/** on a phone: inside the card, below its account and its volume (wendmark: points) */
const EXPANDED = { mobileExpandable: true } as const;
const helper = createColumnHelper<typeof kitTableFeatures, ReferralRow>();
type SortKey = 'address' | 'tier' | 'source' | 'usedAt' | 'volume' | 'points' | 'feesPaid' | 'kickback';

/** Rows in the chosen order (text columns by text, the rest by number; no unsorted state). */
export function sortReferralRows(rows: readonly ReferralRow[], key: SortKey, desc: boolean): ReferralRow[] {
  const out = [...rows].sort((a, b) => {
    const x = a[key];
    const y = b[key];
    const c = typeof x === 'number' && typeof y === 'number' ? x - y : String(x).localeCompare(String(y));
    return desc ? -c : c;
  });
  return out;
}

/** The referred account's profile name, else its address. */
function AccountName({ address }: { address: string }) {
  const n = useAddressName(address);
  return <>{n.name ?? address}</>;
}

const money = (v: number) => (v === 0 ? DASH : formatUsd(v));

function useWindowHeight() {
  const [h, setH] = useState(() => globalThis.innerHeight ?? 900);
  useEffect(() => {
    const on = () => setH(window.innerHeight);
    window.addEventListener('resize', on);
    return () => window.removeEventListener('resize', on);
  }, []);
  return h;
}

export function ReferredAccounts({
  query,
  metadata,
  wendmark,
}: {
  query: UseInfiniteQueryResult<InfiniteData<ReferralUserReferralsResult>>;
  metadata: KickbackMetadata | undefined;
  wendmark: boolean;
}) {
  const [dateFormatting] = usePreference('dateFormatting');
  const [sorting, setSorting] = useState<{ id: SortKey; desc: boolean }[]>([{ id: 'usedAt', desc: true }]);
  const height = useWindowHeight();
  const { isMobile } = useViewport();
  const rows = useMemo(() => {
    const now = Date.now();
    const all = (query.data?.pages ?? []).flatMap((p) => (p.referrals ?? []) as ReferralRowWire[]).map((r) => referralRow(r, metadata, now));
    return sortReferralRows(all, sorting[0].id, sorting[0].desc);
  }, [query.data, metadata, sorting]);

  const columns = useMemo(
    () =>
      [
        helper.accessor('address', {
          id: 'address',
          header: tr('account', 'Account'),
          size: 380,
          meta: { mobileCardHeader: true },
          cell: (c) => (
            <button
              type="button"
              title={c.getValue()}
              className="truncate font-mono"
              onClick={() =>
                void navigator.clipboard
                  .writeText(c.getValue())
                  .then(() => toastSuccess({ title: tr('address_copied', 'Address copied') }))
                  .catch(() => {})
              }
            >
              <AccountName address={c.getValue()} />
            </button>
          ),
        }),
        ...(wendmark ? [] : [helper.accessor('tier', { id: 'tier', header: tr('type', 'Type'), size: 92, meta: EXPANDED, cell: (c) => <span className="rounded-chip bg-fill px-1.5 text-xs">{c.getValue() === 'premium' ? tr('premium', 'Premium') : tr('standard', 'Standard')}</span> })]),
        helper.accessor('source', { id: 'source', header: tr('source', 'Source'), size: 90, meta: EXPANDED, cell: (c) => c.getValue() || DASH }),
        helper.accessor('usedAt', { id: 'usedAt', header: tr('referred', 'Referred'), size: 96, meta: EXPANDED, cell: (c) => formatDateKey(new Date(c.getValue() * 1000), 'MONTH_DAY_YEAR', dateFormatting) }),
        helper.accessor('volume', {
          id: 'volume',
          header: tr('volume', 'Volume'),
          size: 120,
          meta: wendmark ? EXPANDED : undefined,
          cell: (c) => {
            const r = c.row.original;
            if (r.volume === 0) return DASH;
            const split = [
              `${tr('web_browser_volume', 'Web browser')}: ${formatUsd(r.webVolume)}`,
              `${tr('mobile_browser_volume', 'Mobile browser')}: ${formatUsd(r.mobileBrowserVolume)}`,
              `${tr('mobile_app_volume', 'Mobile app')}: ${formatUsd(r.mobileAppVolume)}`,
              `${tr('other', 'Other')}: ${formatUsd(otherVolume(r))}`,
            ].join('\n');
            return <span title={split}>{formatUsd(r.volume)}</span>;
          },
        }),
        ...(wendmark
          ? [
              helper.accessor('points', {
                id: 'points',
                header: tr('referral_your_points', 'Your points'),
                size: 110,
                cell: (c) => {
                  const r = c.row.original;
                  return r.points === 0 ? DASH : <span title={`${tr('live', 'Live')}: ${r.livePoints}\n${tr('weekly', 'Weekly')}: ${r.weeklyPoints}`}>{r.points}</span>;
                },
              }),
            ]
          : [
              helper.accessor('feesPaid', { id: 'feesPaid', header: tr('fees_paid', 'Fees paid'), size: 110, meta: EXPANDED, cell: (c) => money(c.getValue()) }),
              helper.accessor('kickback', { id: 'kickback', header: tr('your_kickback', 'Your kickback'), size: 110, meta: EXPANDED, cell: (c) => <span data-testid="row-kickback">{money(c.getValue())}</span> }),
            ]),
      ] as ColumnDef<typeof kitTableFeatures, ReferralRow, unknown>[],
    [wendmark, dateFormatting],
  );

  const table = useTable({
    features: kitTableFeatures,
    columns,
    data: rows,
    getRowId: (r) => r.address,
    state: { sorting },
    onSortingChange: ((updater: unknown) => {
      const next = (typeof updater === 'function' ? (updater as (s: typeof sorting) => typeof sorting)(sorting) : updater) as typeof sorting;
      if (next[0]) setSorting([next[0]]);
    }) as never,
    manualSorting: true,
    enableSortingRemoval: false,
  });

  return (
    <section className="flex flex-col gap-3">
      <h2 className="text-md font-semibold">{tr('referred_accounts', 'Referred accounts')}</h2>
      {!query.isLoading && rows.length === 0 ? (
        <TableEmptyState reason="empty" subjectKey="zero_state_subject_referrals" subjectFallback="referrals" variant="referrals" />
      ) : isMobile ? (
        <MobileCollapsibleCards table={table} isLoading={query.isLoading} infiniteScrollQueryResult={query} />
      ) : (
        <VirtualizedTable
          table={table}
          variant="panel"
          zebra
          rowHeight={44}
          isLoading={query.isLoading}
          infiniteScrollQueryResult={query}
          dataTestId="referrals-table"
          height={tableHeight(rows.length, query.isLoading, height)}
        />
      )}
    </section>
  );
}
ReferredAccounts.displayName = 'ReferredAccounts';
