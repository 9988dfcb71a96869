// Loads the share dialogs the first time a card is opened.
import { lazy, Suspense } from 'react';
import { useSavedFeesStore, useShareCardStore } from '../../services/share/stores';

const ShareDialogs = lazy(() => import('./ShareDialogs'));

export function ShareDialogsMount() {
  const shareOpen = useShareCardStore((s) => s.sharableCard !== null);
  const feesOpen = useSavedFeesStore((s) => s.card !== null);
  if (!shareOpen && !feesOpen) return null;
  return (
    <Suspense fallback={null}>
      <ShareDialogs />
    </Suspense>
  );
}
ShareDialogsMount.displayName = 'ShareDialogsMount';
