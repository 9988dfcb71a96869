// A feature page draws itself inside the page's frame through this stand-in; the frame is app's
// (it holds the navigation bar) and is provided at start. Without it the page is drawn bare.
import type { ReactNode } from 'react';
import type { BreadcrumbItem } from '../../ui/components/page';
import { appPart } from '../app_parts';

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
