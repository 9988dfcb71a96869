// A dialog whose code is fetched the first time it opens, so that the page's start carries none of
// it (nor the wallet libraries it signs and reads the chain with). Until then nothing of it is
// mounted; once opened it stays mounted, so it closes with its animation and opens again at once.
import { Suspense, useState, type ReactNode } from 'react';

export function MountWhenOpened({ open, children }: { open: boolean; children: ReactNode }) {
  const [opened, setOpened] = useState(open);
  if (open && !opened) setOpened(true);
  if (!opened && !open) return null;
  return <Suspense fallback={null}>{children}</Suspense>;
}
MountWhenOpened.displayName = 'MountWhenOpened';
