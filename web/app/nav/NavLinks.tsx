// The desktop links bar: main links as tabs, then the tools and more menus with one-line hints. As
// the bar narrows, tabs move into "more" (and, at the narrowest, the tools links too), so every
// destination stays one menu away at any width.
import { useLayoutEffect, useRef, useState } from 'react';
import { Link, useLocation, useNavigate } from 'react-router';
import { DropdownMenu as Menu } from 'radix-ui';
import i18next from 'i18next';
import { Tooltip } from '../../ui/components/Tooltip';
import { DropdownMenu, DropdownMenuContent, DropdownMenuTrigger } from '../../ui/menus/menus';
import { Icon } from '../../ui/icons/Icon';
import { fitBar, type BarFit } from './bar_fit';
import { tr } from '../../ui/i18n';
import { isCurrentLink, linksOf, type NavLink } from '../../services/nav/links';
import { runNavAction } from '../../services/nav/nav_actions';
import { openExternal } from '../../services/desktop/external';

export const TAB_OVERFLOW_PX = 80;
/** The space between two items of the bar (the `gap-0.5` of its row). */
export const BAR_GAP_PX = 2;
const TAB_CLASS = 'inline-flex h-8 shrink-0 items-center rounded-control px-2 text-sm';
const TRIGGER_CLASS = 'h-8 shrink-0 px-2 text-sm text-dim hover:text-ink';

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
      className={`${TAB_CLASS} ${current ? 'bg-fill text-ink' : 'text-dim hover:text-ink'}`}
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
      <DropdownMenuTrigger shape="text" dataTestId={testId} text={tr(label, fallback)} className={TRIGGER_CLASS} />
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

/**
 * The bar's items drawn once more, out of sight and without test ids, so that their widths are
 * known also for the items that are in a menu at the moment.
 */
function MeasureRow({ main, englishTabs }: { main: readonly NavLink[]; englishTabs: boolean }) {
  const face = (text: string, measure: string) => (
    // the trigger's own classes and content (see DropdownMenuTrigger, shape "text")
    <span data-measure={measure} className={`group inline-flex items-center gap-1.5 h-4 text-base ${TRIGGER_CLASS}`}>
      <span className="truncate">{text}</span>
      <Icon name="chevDown" className="h-3 w-3 shrink-0" />
    </span>
  );
  return (
    <div aria-hidden inert className="pointer-events-none invisible absolute left-0 top-0 flex h-0 w-max items-center gap-0.5 overflow-hidden">
      {main.map((l) => (
        <span key={l.key} data-measure="tab" className={TAB_CLASS}>
          <span className={englishTabs ? undefined : 'block max-w-[80px] truncate'}>{tr(l.text, l.fallback)}</span>
        </span>
      ))}
      {face(tr('tools', 'Tools'), 'tools')}
      {face(tr('more', 'More'), 'more')}
    </div>
  );
}

const sameFit = (a: BarFit, b: BarFit) => a.tabs === b.tabs && a.toolsInline === b.toolsInline && a.moreShown === b.moreShown;

export function NavLinksBar({ links }: { links: readonly NavLink[] }) {
  const { pathname } = useLocation();
  const main = linksOf(links, 'main');
  const tools = linksOf(links, 'tools');
  const more = linksOf(links, 'more');
  const english = i18next.language?.startsWith('en') ?? true;
  const areaRef = useRef<HTMLDivElement>(null);
  const measureRef = useRef<HTMLDivElement>(null);
  const [fit, setFit] = useState<BarFit>({ tabs: main.length, toolsInline: tools.length > 0, moreShown: more.length > 0 });
  const shape = `${links.map((l) => l.key).join(',')}|${i18next.language ?? ''}`;
  const toolsCount = tools.length;
  const moreCount = more.length;
  useLayoutEffect(() => {
    const area = areaRef.current;
    const row = measureRef.current?.firstElementChild;
    if (!area || !row) return;
    const width = (el: Element | null | undefined) => (el ? el.getBoundingClientRect().width : 0);
    const update = () => {
      const next = fitBar({
        available: area.clientWidth,
        tabs: [...row.querySelectorAll('[data-measure="tab"]')].map(width),
        tools: toolsCount > 0 ? width(row.querySelector('[data-measure="tools"]')) : 0,
        more: width(row.querySelector('[data-measure="more"]')),
        moreHasLinks: moreCount > 0,
        gap: BAR_GAP_PX,
      });
      setFit((previous) => (sameFit(previous, next) ? previous : next));
    };
    update();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(update);
    observer.observe(area);
    observer.observe(row);
    return () => observer.disconnect();
    // `shape` stands for the links and the language the measured texts depend on
  }, [shape, toolsCount, moreCount]);
  const shown = Math.min(fit.tabs, main.length);
  const moreLinks = [...main.slice(shown), ...(fit.toolsInline ? [] : tools), ...more];
  return (
    <div ref={areaRef} data-testid="navbar-links-area" className="relative flex min-w-0 flex-1">
      <nav data-testid="navbar-links" data-tabs-shown={shown} className="nav-scroll flex min-w-0 flex-1 items-center gap-0.5 overflow-x-auto">
        {main.slice(0, shown).map((l) => (
          <Tab key={l.key} link={l} current={isCurrentLink(l, pathname)} />
        ))}
        {fit.toolsInline && <LinkMenu links={tools} label="tools" fallback="Tools" testId="navbar-tools-link" />}
        {(fit.moreShown || moreLinks.length > more.length) && <LinkMenu links={moreLinks} label="more" fallback="More" testId="navbar-more-link" />}
      </nav>
      <div ref={measureRef}>
        <MeasureRow main={main} englishTabs={english} />
      </div>
    </div>
  );
}
