import type { ReactNode } from 'react';
import { openExternal } from './external';

/** A link that opens its address outside the page (http(s) and page paths only). */
export function ExternalLink({ href, children, className }: { href?: string; children?: ReactNode; className?: string }) {
  if (!href) return <>{children}</>;
  return (
    <a
      href={href}
      target="_blank"
      rel="noopener noreferrer"
      className={className ?? 'underline'}
      onClick={(event) => {
        event.preventDefault();
        openExternal(href);
      }}
    >
      {children}
    </a>
  );
}
ExternalLink.displayName = 'ExternalLink';
