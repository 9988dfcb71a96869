// The release notes: the newest version as a badge, a side navigation by month (choosing one
// scrolls to its first release) and every release with its date and notes.
import i18next from 'i18next';
import { useAppState } from '../../core/state/app_state';
import { useViewport } from '../../ui/components/hooks';
import { tr } from '../../ui/i18n';
import { formatDateKey } from '../../services/format/date_text';
import { LATEST_VERSION, RELEASES, releaseMonths, releaseTime } from './changelog_data';
import { PageShell } from './PageShell';

export const releaseSectionId = (version: string) => `release-${version}`;

function monthLabel(year: number, month: number): string {
  const language = i18next.isInitialized ? i18next.language : 'en';
  try {
    return new Intl.DateTimeFormat(language, { month: 'long', year: 'numeric', timeZone: 'UTC' }).format(new Date(Date.UTC(year, month, 1)));
  } catch {
    return new Intl.DateTimeFormat('en', { month: 'long', year: 'numeric', timeZone: 'UTC' }).format(new Date(Date.UTC(year, month, 1)));
  }
}

function scrollToRelease(version: string): void {
  const reduced = window.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;
  document.getElementById(releaseSectionId(version))?.scrollIntoView({ behavior: reduced ? 'auto' : 'smooth', block: 'start' });
}

export default function ChangelogPage() {
  const dateFormatting = useAppState((s) => s.preferences.dateFormatting);
  const { isMobile } = useViewport();
  const months = releaseMonths(RELEASES);
  return (
    <PageShell
      title={tr('changelog', 'Changelog')}
      titleBadges={
        <span data-testid="changelog-latest" className="rounded-pill bg-fill px-2 py-0.5 font-mono text-xs text-dim">
          {LATEST_VERSION}
        </span>
      }
    >
      <div className={`flex gap-8 ${isMobile ? 'flex-col' : ''}`}>
        <nav aria-label={tr('releases', 'Releases')} className={isMobile ? '' : 'sticky top-0 w-48 shrink-0 self-start'} data-testid="changelog-months">
          <div className="mb-2 font-mono text-xs uppercase tracking-caps text-muted">{tr('releases', 'Releases')}</div>
          <ul className="flex flex-col gap-1 text-sm">
            {months.map((m) => (
              <li key={m.key}>
                <button type="button" data-testid={`changelog-month-${m.key}`} className="flex w-full justify-between gap-2 text-left text-dim hover:text-ink" onClick={() => scrollToRelease(m.firstVersion)}>
                  <span>{monthLabel(m.year, m.month)}</span>
                  <span className="text-muted">{m.count}</span>
                </button>
              </li>
            ))}
          </ul>
        </nav>
        <div className="flex min-w-0 flex-1 flex-col gap-6">
          {RELEASES.map((r) => (
            <section key={r.version} id={releaseSectionId(r.version)} data-testid={releaseSectionId(r.version)} className="scroll-mt-4 border-b border-line pb-4">
              <div className="flex items-baseline gap-3">
                <h2 className="text-xl font-semibold">{r.version}</h2>
                <span className="text-sm text-muted">{formatDateKey(new Date(releaseTime(r.date)), 'MONTH_DAY_YEAR', dateFormatting)}</span>
              </div>
              <ul className="mt-2 list-disc pl-5 text-sm text-dim">
                {r.content.map((line, i) => (
                  <li key={i}>{line}</li>
                ))}
              </ul>
            </section>
          ))}
        </div>
      </div>
    </PageShell>
  );
}
ChangelogPage.displayName = 'ChangelogPage';
