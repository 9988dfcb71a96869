// The frame of every page but the trade page and a few full-screen ones: exactly the dynamic
// viewport high (less the mobile app banner while it shows), not scrolling itself; the navigation
// bar, the top banner, then a scroll region with a centred 1,240 px column holding the breadcrumbs,
// the header and the page. No footer, so no build-record poll on these pages.
import type { ReactNode } from 'react';
import { Breadcrumbs, PageSection, type BreadcrumbItem } from '../../ui/components/page';
import { useViewport } from '../../ui/components/hooks';
import { Navbar } from '../nav/Navbar';
import { useOwnNavbar } from './frame_navbar';
import { PageBillboard } from './PageBillboard';
import { ScrollRegion } from './ScrollRegion';
import { SMART_BANNER_HEIGHT, useSmartBannerShown } from './smart_banner';
import './frame.css';

export interface PageShellProps {
  title?: ReactNode;
  titleBadges?: ReactNode;
  subtitle?: ReactNode;
  breadcrumbs?: readonly BreadcrumbItem[];
  actions?: ReactNode;
  actionsAlign?: 'title' | 'subtitle';
  inlineActionsOnMobile?: boolean;
  children?: ReactNode;
  className?: string;
}

function Header({ title, titleBadges, subtitle, actions, actionsAlign = 'title', inlineActionsOnMobile = false }: PageShellProps) {
  const { isMobile } = useViewport();
  const stacked = isMobile && !inlineActionsOnMobile;
  const underTitle = actionsAlign === 'subtitle' && subtitle;
  return (
    <PageSection className="mb-6">
      <div className={`flex gap-4 ${stacked ? 'flex-col' : 'items-end justify-between'}`}>
        <div className="flex min-w-0 flex-col">
          <div className="flex min-w-0 flex-wrap items-center gap-2">
            <h1 className="text-hero font-display leading-tight tracking-display" data-testid="page-shell-title">
              {title}
            </h1>
            {titleBadges}
          </div>
          {underTitle && <p className={`mt-2 font-light text-dim ${isMobile ? '' : 'max-w-[560px]'}`}>{subtitle}</p>}
        </div>
        {actions && <div className={stacked ? 'w-full' : 'flex shrink-0 items-end gap-2'}>{actions}</div>}
      </div>
      {subtitle && !underTitle && <p className={`mt-2 font-light text-dim ${isMobile ? '' : 'max-w-[60%]'}`}>{subtitle}</p>}
    </PageSection>
  );
}

export function PageShell(props: PageShellProps) {
  useOwnNavbar();
  const { isMobile } = useViewport();
  const banner = useSmartBannerShown();
  const { title, breadcrumbs, children, className } = props;
  return (
    <div
      data-testid="page-shell"
      className={`flex flex-col overflow-hidden ${className ?? ''}`}
      style={{ height: banner ? `calc(100dvh - ${SMART_BANNER_HEIGHT}px)` : '100dvh', marginTop: banner ? SMART_BANNER_HEIGHT : 0 }}
    >
      <Navbar ignoreSmartBanner />
      <PageBillboard scrolled={false} />
      <ScrollRegion testId="sub-page-scroll-region" className="min-h-0 flex-1">
        <div className={`mx-auto flex w-full max-w-[1240px] flex-col ${isMobile ? 'px-4 py-6' : 'px-8 py-10'}`}>
          {breadcrumbs && breadcrumbs.length > 0 && (
            <PageSection className="mb-4">
              <Breadcrumbs items={breadcrumbs} />
            </PageSection>
          )}
          {title !== undefined && title !== null && title !== '' && <Header {...props} />}
          {children}
        </div>
      </ScrollRegion>
    </div>
  );
}
PageShell.displayName = 'PageShell';
