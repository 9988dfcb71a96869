// The frame of the trade page (in every layout) and of the not-found, maintenance and hand-off
// pages. On the trade page at desktop width a top bar lies over the page: the bare navigation bar
// and the top banner in front of one glass layer that grows behind the banner while the grid is
// scrolled; the content gets `--trade-pad-top` (the bar's measured height + 4 px) and
// `--trade-pad-bottom` (32 px with the footer on). Elsewhere: the bar, the banner and the footer
// above a scroll region with a centred column and the page's header.
import { useLayoutEffect, useRef, useState, type CSSProperties, type RefObject } from 'react';
import { Breadcrumbs } from '../../ui/components/page';
import { FrameScrollContext, type PageContainerProps } from '../../services/frame/PageContainer';
import { useViewport } from '../../ui/components/hooks';
import { AppFooter } from '../layout/AppFooter';
import { useLayoutPreference } from '../../services/layout/layout_preferences';
import { Navbar } from '../nav/Navbar';
import { useOwnNavbar } from './frame_navbar';
import { PageBillboard } from './PageBillboard';
import { ScrollRegion } from './ScrollRegion';
import './frame.css';

/** The height of an element, kept current by a resize observer. */
export function useMeasuredHeight<T extends HTMLElement>(): [RefObject<T | null>, number] {
  const ref = useRef<T>(null);
  const [height, setHeight] = useState(0);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const measure = () => setHeight(el.getBoundingClientRect().height);
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  return [ref, height];
}

function TradeTopBarFrame({ scrolled: scrolledProp, className, children }: PageContainerProps) {
  const [showFooter] = useLayoutPreference('showFooter');
  const [reported, setReported] = useState(false);
  const scrolled = scrolledProp ?? reported;
  const [barRef, barHeight] = useMeasuredHeight<HTMLDivElement>();
  const [navRef, navHeight] = useMeasuredHeight<HTMLDivElement>();
  const style = {
    '--trade-pad-top': `${Math.ceil(barHeight) + 4}px`,
    '--trade-pad-bottom': showFooter ? '32px' : '0px',
  } as CSSProperties;
  return (
    <FrameScrollContext.Provider value={setReported}>
      <div data-testid="page-container" data-trade-frame="" className={`relative flex h-[100dvh] flex-col overflow-hidden ${className ?? ''}`} style={style}>
        <div ref={barRef} className="trade-topbar" data-testid="trade-topbar">
          <div className="trade-glass" data-testid="trade-glass" data-scrolled={scrolled || undefined} style={{ height: scrolled ? barHeight : navHeight }} />
          <div ref={navRef}>
            <Navbar bare />
          </div>
          <PageBillboard scrolled={scrolled} />
        </div>
        <main className="flex min-h-0 flex-1 flex-col px-1">{children}</main>
        <div className="absolute inset-x-0 bottom-0 z-20">
          <AppFooter />
        </div>
      </div>
    </FrameScrollContext.Provider>
  );
}

function DefaultHeader({ title, subtitle, desktopActions, mobileActions }: PageContainerProps) {
  const { isMobile } = useViewport();
  if (!title && !subtitle && !desktopActions && !mobileActions) return null;
  return (
    <div className="mb-4 flex items-end justify-between gap-4">
      <div className="min-w-0">
        {title ? <h1 className="text-hero font-display leading-tight">{title}</h1> : null}
        {subtitle ? <p className="mt-1 font-light text-dim">{subtitle}</p> : null}
      </div>
      {isMobile ? mobileActions : desktopActions ? <div className="flex min-w-0 shrink overflow-x-auto">{desktopActions}</div> : null}
    </div>
  );
}

export function PageContainer(props: PageContainerProps) {
  useOwnNavbar();
  const { isMobile } = useViewport();
  const [showFooter] = useLayoutPreference('showFooter');
  const { isTradePage = false, breadcrumbs, customHeader, className, children } = props;
  if (isTradePage && !isMobile) return <TradeTopBarFrame {...props} />;
  const regionStyle: CSSProperties = isTradePage
    ? { minHeight: 'calc(100dvh - 100px)', paddingBottom: isMobile ? 80 : showFooter ? 28 : 4 }
    : {};
  return (
    <div data-testid="page-container" className={`flex h-[100dvh] flex-col ${className ?? ''}`}>
      <Navbar />
      <PageBillboard scrolled={false} />
      <AppFooter />
      <ScrollRegion testId={isTradePage ? undefined : 'sub-page-scroll-region'} className="mt-1 min-h-0 flex-1 px-1 pb-1" style={regionStyle}>
        {isTradePage ? (
          children
        ) : (
          <div className={`mx-auto flex w-full max-w-[1440px] flex-col ${isMobile ? 'p-3' : 'px-16 py-8'}`}>
            {breadcrumbs && breadcrumbs.length > 0 && <Breadcrumbs items={breadcrumbs} className="mb-4" />}
            {customHeader ?? <DefaultHeader {...props} />}
            {children}
          </div>
        )}
      </ScrollRegion>
    </div>
  );
}
PageContainer.displayName = 'PageContainer';
