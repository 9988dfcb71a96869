// A dialog whose code is fetched the first time it opens, so that the page's start carries none of
// it (nor the wallet libraries it signs and reads the chain with). Until then nothing of it is
// mounted; once opened it stays mounted, so it closes with its animation and opens again at once.
import { Suspense, type ReactNode } from 'react';
import { useEverOpened } from '../ui/components/hooks';

export function MountWhenOpened({ open, children }: { open: boolean; children: ReactNode }) {
  const opened = useEverOpened(open);
  if (!opened) return null;
  return <Suspense fallback={null}>{children}</Suspense>;
}
MountWhenOpened.displayName = 'MountWhenOpened';
