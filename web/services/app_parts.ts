// The parts of app (the layer above the features) that a feature draws: app provides each at start,
// and a feature reaches it through the part's stand-in in services, never through app itself.
import type { ComponentType } from 'react';
import type { PageContainerProps } from './frame/PageContainer';

export interface AppParts {
  /** the page's frame: navigation bar, banner, footer and scroll region around a page */
  PageContainer: ComponentType<PageContainerProps>;
}

const provided: Partial<AppParts> = {};

/** Called by app at start, before anything is drawn. */
export function provideAppParts(parts: Partial<AppParts>): void {
  Object.assign(provided, parts);
}

/** The part app provided, or undefined before it did (a view drawn on its own, as in a test). */
export function appPart<K extends keyof AppParts>(name: K): AppParts[K] | undefined {
  return provided[name];
}
