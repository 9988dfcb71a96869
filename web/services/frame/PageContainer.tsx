// A feature page draws itself inside the page's frame through this stand-in; the frame is app's
// (it holds the navigation bar) and is provided at start. Without it the page is drawn bare.
import { createContext, useContext, type ReactNode } from 'react';
import type { BreadcrumbItem } from '../../ui/components/page';
import { appPart } from '../app_parts';

export const TRADE_SCROLLED_PX = 4;

/** The trade grid reports whether its scroll area is past 4 px. */
export const FrameScrollContext = createContext<(scrolled: boolean) => void>(() => {});
export const useReportFrameScrolled = () => useContext(FrameScrollContext);

export interface PageContainerProps {
  title?: ReactNode;
  subtitle?: ReactNode;
  customHeader?: ReactNode;
  desktopActions?: ReactNode;
  mobileActions?: ReactNode;
  breadcrumbs?: readonly BreadcrumbItem[];
  isTradePage?: boolean;
  className?: string;
  /** the trade grid is scrolled (the glass then spans the banner too) */
  scrolled?: boolean;
  children?: ReactNode;
}

export function PageContainer(props: PageContainerProps) {
  const Frame = appPart('PageContainer');
  return Frame ? <Frame {...props} /> : <>{props.children}</>;
}
PageContainer.displayName = 'PageContainer';
