// The desktop links bar: main links as tabs, then the tools and more menus with one-line hints.
import { useLayoutEffect, useRef, useState } from 'react';
import { Link, useLocation, useNavigate } from 'react-router';
import { DropdownMenu as Menu } from 'radix-ui';
import i18next from 'i18next';
import { Tooltip } from '../../ui/components/Tooltip';
import { DropdownMenu, DropdownMenuContent, DropdownMenuTrigger } from '../../ui/menus/menus';
import { tr } from '../../ui/i18n';
import { isCurrentLink, linksOf, type NavLink } from './links';
import { runNavAction } from './nav_actions';
import { openExternal } from '../desktop/external';

export const TAB_OVERFLOW_PX = 80;

/** Follows a link: a dialog, an outside address (new tab) or a page path. */
export function followLink(l: NavLink, navigate: (to: string) => void): void {
  if (l.action) runNavAction(l.action);
  else if (l.to && l.external) openExternal(l.to);
  else if (l.to) navigate(l.to);
}

function Tab({ link, current }: { link: NavLink; current: boolean }) {
  const text = tr(link.text, link.fallback);
  const ref = useRef<HTMLSpanElement>(null);
  const [overflows, setOverflows] = useState(false);
  useLayoutEffect(() => {
    const el = ref.current;
    setOverflows(!!el && !i18next.language?.startsWith('en') && el.scrollWidth > TAB_OVERFLOW_PX);
  }, [text]);
  const tab = (
    <Link
      to={link.to ?? '#'}
      data-testid={link.testId}
      aria-current={current ? 'page' : undefined}
      className={`inline-flex h-8 shrink-0 items-center rounded-control px-2 text-sm ${current ? 'bg-fill text-ink' : 'text-dim hover:text-ink'}`}
      style={overflows ? { minWidth: TAB_OVERFLOW_PX } : undefined}
    >
      <span ref={ref} className={overflows ? 'block max-w-[80px] truncate' : undefined}>
        {text}
      </span>
    </Link>
  );
  return overflows ? <Tooltip title={text}>{tab}</Tooltip> : tab;
}

export function LinkMenu({ links, label, fallback, testId }: { links: readonly NavLink[]; label: string; fallback: string; testId: string }) {
  const navigate = useNavigate();
  if (links.length === 0) return null;
  return (
    <DropdownMenu>
      <DropdownMenuTrigger shape="text" dataTestId={testId} text={tr(label, fallback)} className="h-8 px-2 text-sm text-dim hover:text-ink" />
      <DropdownMenuContent align="start" className="w-64">
        {links.map((l) => (
          <Menu.Item
            key={l.key}
            data-testid={l.testId}
            onSelect={() => followLink(l, (to) => void navigate(to))}
            className="flex cursor-pointer select-none flex-col rounded-control px-2 py-1.5 text-ink outline-none data-[highlighted]:bg-elevated"
          >
            <span className="text-base">{tr(l.text, l.fallback)}</span>
            <span className="text-xs text-muted">{tr(l.hintKey, '')}</span>
          </Menu.Item>
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

export function NavLinksBar({ links }: { links: readonly NavLink[] }) {
  const { pathname } = useLocation();
  return (
    <nav data-testid="navbar-links" className="nav-scroll flex min-w-0 flex-1 items-center gap-0.5 overflow-x-auto">
      {linksOf(links, 'main').map((l) => (
        <Tab key={l.key} link={l} current={isCurrentLink(l, pathname)} />
      ))}
      <LinkMenu links={linksOf(links, 'tools')} label="tools" fallback="Tools" testId="navbar-tools-link" />
      <LinkMenu links={linksOf(links, 'more')} label="more" fallback="More" testId="navbar-more-link" />
    </nav>
  );
}
