// The side menu of mobile and tablet widths: a drawer from the right with the pages, tools and more
// links and a status block; choosing a link closes the drawer and navigates 550 ms later.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Dialog } from 'radix-ui';
import { useNavigate } from 'react-router';
import { Analytics } from '../../services/analytics';
import { isPartnerEdition } from '../../core/editions/edition';
import { useAppState } from '../../core/state/app_state';
import { Icon } from '../../ui/icons/Icon';
import { tr } from '../../ui/i18n';
import { buildSettings } from '../../services/build_settings';
import { LATEST_VERSION } from '../frame/changelog_data';
import { openExternal } from '../../services/desktop/external';
import { startBuildRecord } from '../start/build_record';
import { formatDateKey } from '../../services/format/date_text';
import { linksOf, type NavLink } from '../../services/nav/links';
import { runNavAction } from '../../services/nav/nav_actions';
import { ServerStatus, StreamStatus, WalletStatusLabel } from './StatusLabels';

export const SIDE_MENU_NAVIGATION_DELAY_MS = 550;

function Section({ title, fallback, collapsible, children }: { title: string; fallback: string; collapsible: boolean; children: ReactNode }) {
  const [open, setOpen] = useState(true);
  return (
    <section className="flex flex-col gap-0.5">
      {collapsible ? (
        <button type="button" aria-expanded={open} onClick={() => setOpen((o) => !o)} className="flex items-center justify-between px-2 py-1 text-xs uppercase text-muted">
          {tr(title, fallback)}
          <Icon name="chevDown" className={`h-3 w-3 transition-transform ${open ? 'rotate-180' : ''}`} />
        </button>
      ) : (
        <div className="px-2 py-1 text-xs uppercase text-muted">{tr(title, fallback)}</div>
      )}
      {open && children}
    </section>
  );
}

export function SideMenu({ links }: { links: readonly NavLink[] }) {
  const [open, setOpen] = useState(false);
  const navigate = useNavigate();
  const pending = useRef<ReturnType<typeof setTimeout> | null>(null);
  const height = useAppState((s) => s.height);
  const dateFormatting = useAppState((s) => s.preferences.dateFormatting);
  const partner = isPartnerEdition();
  const record = startBuildRecord();

  useEffect(() => () => {
    if (pending.current) clearTimeout(pending.current);
  }, []);

  const changeOpen = (next: boolean) => {
    setOpen(next);
    Analytics.track(next ? Analytics.Constants.Events.HAMBURGER_MENU_OPENED : Analytics.Constants.Events.HAMBURGER_MENU_CLOSED);
  };
  const later = (to: string) => {
    changeOpen(false);
    if (pending.current) clearTimeout(pending.current);
    pending.current = setTimeout(() => {
      pending.current = null;
      void navigate(to);
    }, SIDE_MENU_NAVIGATION_DELAY_MS);
  };
  const choose = (l: NavLink) => {
    if (l.action) {
      changeOpen(false);
      runNavAction(l.action);
    } else if (l.to && l.external) {
      changeOpen(false);
      openExternal(l.to);
    } else if (l.to) later(l.to);
  };
  const item = (l: NavLink) => (
    <button key={l.key} type="button" data-testid={`sidebar-${l.testId}`} onClick={() => choose(l)} className="rounded-control px-2 py-2 text-left text-base text-ink hover:bg-fill">
      {tr(l.text, l.fallback)}
    </button>
  );
  const sections: [string, string, NavLink[], boolean][] = [
    ['pages', 'Pages', linksOf(links, 'main'), false],
    ['tools', 'Tools', linksOf(links, 'tools'), true],
    ['more', 'More', linksOf(links, 'more'), true],
  ];
  const outside = (['docs', 'terms', 'privacy'] as const).filter((k) => buildSettings.outside[k] !== '');

  return (
    <Dialog.Root open={open} onOpenChange={changeOpen}>
      <Dialog.Trigger data-testid="mobile-sidebar-trigger" aria-label={tr('menu', 'Menu')} className="inline-flex h-7 w-7 items-center justify-center rounded-control text-dim hover:bg-fill hover:text-ink">
        <Icon name="menu" className="h-4 w-4" />
      </Dialog.Trigger>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/50" />
        <Dialog.Content
          data-testid="mobile-sidebar"
          aria-describedby={undefined}
          className="fixed inset-y-0 right-0 z-50 flex w-[280px] max-w-[85vw] flex-col gap-3 overflow-y-auto bg-surface p-3 shadow-lg"
        >
          <div className="flex items-center justify-between">
            <Dialog.Title className="text-lg font-medium">{tr('menu', 'Menu')}</Dialog.Title>
            <Dialog.Close aria-label={tr('close', 'Close')} className="text-dim hover:text-ink">
              <Icon name="x" className="h-4 w-4" />
            </Dialog.Close>
          </div>
          {sections.filter(([, , list]) => list.length > 0).map(([title, fallback, list, collapsible]) => (
            <Section key={title} title={title} fallback={fallback} collapsible={collapsible}>
              {list.map(item)}
            </Section>
          ))}
          <div className="mt-auto flex flex-col gap-1.5 border-t border-line pt-3 text-xs">
            <ServerStatus testId="sidebar-server-status" />
            <WalletStatusLabel testId="sidebar-wallet-status" source="mobile_sidebar" />
            <StreamStatus testId="sidebar-ws-status" always />
            {!partner && outside.length > 0 && (
              <div className="flex gap-3 uppercase text-dim">
                {outside.map((k) => (
                  <a key={k} href={buildSettings.outside[k]} target="_blank" rel="noopener noreferrer">
                    {tr(k, k)}
                  </a>
                ))}
              </div>
            )}
            {height !== null && (
              <button type="button" data-testid="sidebar-block-height" className="text-left uppercase text-dim" onClick={() => openExternal(`/explorer/blocks/${height}`)}>
                {tr('block', 'Block')} {height}
              </button>
            )}
            {!partner && (
              <button type="button" data-testid="sidebar-version-text" className="text-left uppercase text-dim" onClick={() => later('/changelog')}>
                {LATEST_VERSION}
              </button>
            )}
            {record && <span className="uppercase text-muted">{formatDateKey(new Date(record.buildDate), 'MONTH_DAY_YEAR', dateFormatting)}</span>}
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
SideMenu.displayName = 'SideMenu';
