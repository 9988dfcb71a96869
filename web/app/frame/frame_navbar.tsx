// Who draws the navigation bar and the top banner: a page frame that is mounted draws them itself
// (with its own layout around them); pages drawn without a frame get them from the root layout.
import { useLayoutEffect } from 'react';
import { useLocation } from 'react-router';
import { isTradePath } from '../layout/AppFooter';
import { create } from 'zustand';
import { Navbar } from '../nav/Navbar';
import { PageBillboard } from './PageBillboard';

const useFrameOwners = create<{ owners: number }>(() => ({ owners: 0 }));

/** Called by a page frame: while it is mounted, the root layout draws no bar of its own. */
export function useOwnNavbar(): void {
  useLayoutEffect(() => {
    useFrameOwners.setState((s) => ({ owners: s.owners + 1 }));
    return () => useFrameOwners.setState((s) => ({ owners: s.owners - 1 }));
  }, []);
}

/**
 * The root layout's bar and banner, for pages without a frame. The trade page always has its frame:
 * there the bar waits for it rather than being drawn twice (a second bar would start the wallet
 * panel anew while the page loads).
 */
export function RootTopBar() {
  const framed = useFrameOwners((s) => s.owners > 0);
  const { pathname } = useLocation();
  if (framed || isTradePath(pathname)) return null;
  return (
    <>
      <Navbar />
      <PageBillboard scrolled={false} />
    </>
  );
}
RootTopBar.displayName = 'RootTopBar';
