// Operators' texts (banners, announcements, dialog bodies): only the listed tags become elements,
// and every link opens outside the page through `openExternal`.
import { useState, type ReactNode } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { selectTokenIconMap, selectTokenNames, selectTokenSymbols } from '../../core/state/market_selectors';
import { useAppState } from '../../core/state/app_state';
import { renderRichText, type RichTextComponents } from '../../content';
import { ExternalLink } from '../../services/desktop/external_link';
import { buildSettings } from '../../services/build_settings';

export { ExternalLink };

/** The known symbols of a comma-separated list. */
export function knownSymbols(list: string, known: ReadonlySet<string> | readonly string[]): string[] {
  const has = (s: string) => (Array.isArray(known) ? known.includes(s) : (known as ReadonlySet<string>).has(s));
  return list
    .split(',')
    .map((s) => s.trim())
    .filter((s) => s !== '' && has(s));
}

const COIN_SIZE = 24;

/** The `Markets` tag: overlapping coin icons; each opens its market's trade page (keeping the query). */
export function MarketsTag({ children }: { children?: ReactNode }) {
  const text = typeof children === 'string' ? children : Array.isArray(children) ? children.filter((c) => typeof c === 'string').join('') : '';
  const known = useAppState(selectTokenSymbols);
  const icons = useAppState(selectTokenIconMap);
  const names = useAppState(selectTokenNames);
  const navigate = useNavigate();
  const { search } = useLocation();
  const [raised, setRaised] = useState<string | null>(null);
  const symbols = knownSymbols(text, known as ReadonlySet<string>);
  if (symbols.length === 0) return <>{text}</>;
  return (
    <span className="inline-flex items-center align-middle" data-testid="markets-tag">
      {symbols.map((symbol, i) => {
        const icon = (icons as Record<string, string | null | undefined>)[symbol];
        const up = raised === symbol;
        const open = () => void navigate(`/trade/${symbol}${search}`);
        return (
          <span
            key={symbol}
            role="link"
            tabIndex={0}
            title={(names as Record<string, string | undefined>)[symbol] ?? symbol}
            data-testid={`markets-tag-${symbol}`}
            className="relative inline-flex cursor-pointer items-center justify-center rounded-full bg-elevated text-[9px] font-semibold transition-transform"
            style={{ width: COIN_SIZE, height: COIN_SIZE, marginLeft: i === 0 ? 0 : -COIN_SIZE * 0.22, zIndex: up ? 10 : i, transform: up ? 'scale(1.18)' : undefined }}
            onPointerEnter={() => setRaised(symbol)}
            onPointerLeave={() => setRaised(null)}
            onClick={open}
            onKeyDown={(e) => {
              if (e.key === 'Enter' || e.key === ' ') {
                e.preventDefault();
                open();
              }
            }}
          >
            {icon ? <img src={icon} alt={symbol} width={COIN_SIZE} height={COIN_SIZE} className="rounded-full" /> : symbol.slice(0, 3)}
          </span>
        );
      })}
    </span>
  );
}
MarketsTag.displayName = 'MarketsTag';

/** The tags of banner and announcement texts. */
export const announcementComponents: RichTextComponents = {
  a: (children, { href }) => <ExternalLink href={href}>{children}</ExternalLink>,
  b: <b />,
  ul: <ul className="list-disc pl-5 text-left" />,
  li: <li />,
  br: <br />,
  DiscordLink: (children) => <ExternalLink href={buildSettings.outside.community || undefined}>{children}</ExternalLink>,
  ToSLink: (children) => <ExternalLink href={buildSettings.outside.terms || undefined}>{children}</ExternalLink>,
  Markets: (children) => <MarketsTag>{children}</MarketsTag>,
};

/** An operator's text with the announcement tags. */
export function renderAnnouncementText(text: string, extra: RichTextComponents = {}): ReactNode {
  return renderRichText(text, { ...announcementComponents, ...extra });
}
