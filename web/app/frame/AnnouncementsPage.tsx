// The announcement history: every entry of the exchange's feed as delivered, with links to the
// community pages.
import { useAppState } from '../../core/state/app_state';
import { Skeleton } from '../../ui/components/loaders';
import { tr } from '../../ui/i18n';
import { buildSettings } from '../../services/build_settings';
import { formatDateKey } from '../../services/format/date_text';
import { feedLines } from './feed';
import { useAnnouncementFeed } from './FrameGlobals';
import { PageShell } from './PageShell';
import { ExternalLink, renderAnnouncementText } from './rich_texts';

export default function AnnouncementsPage() {
  const dateFormatting = useAppState((s) => s.preferences.dateFormatting);
  const { data, isPending, isError } = useAnnouncementFeed();
  const links = [
    { key: 'x', href: buildSettings.outside.x, label: 'X' },
    { key: 'discord', href: buildSettings.outside.community, label: 'Discord' },
  ].filter((l) => l.href !== '');
  return (
    <PageShell
      title={tr('announcements_history', 'Announcements')}
      actions={
        links.length > 0 ? (
          <div className="flex gap-2">
            {links.map((l) => (
              <ExternalLink key={l.key} href={l.href} className="rounded-control bg-fill px-3 py-1.5 text-sm hover:bg-elevated">
                {l.label}
              </ExternalLink>
            ))}
          </div>
        ) : undefined
      }
    >
      <div className="flex flex-col gap-3" data-testid="announcements-list">
        {isPending &&
          Array.from({ length: 5 }, (_, i) => (
            <div key={i} data-testid="announcement-skeleton" className="rounded-card bg-surface p-4">
              <Skeleton className="h-4 w-1/3" />
              <Skeleton className="mt-2 h-4 w-2/3" />
            </div>
          ))}
        {isError && <p className="text-sm text-dim">{tr('something_went_wrong', 'Something went wrong.')}</p>}
        {data?.map((a, i) => (
          <article key={`${a.created_at}-${i}`} data-testid="announcement-card" className="rounded-card bg-surface p-4">
            <div className="text-xs text-muted">{formatDateKey(new Date(a.created_at * 1000), 'MONTH_DAY_YEAR', dateFormatting)}</div>
            <h2 className="mt-1 text-md font-semibold">{renderAnnouncementText(a.title)}</h2>
            <ul className="mt-2 list-disc pl-5 text-sm text-dim">
              {feedLines(a.content).map((line, j) => (
                <li key={j}>{line}</li>
              ))}
            </ul>
          </article>
        ))}
      </div>
    </PageShell>
  );
}
AnnouncementsPage.displayName = 'AnnouncementsPage';
