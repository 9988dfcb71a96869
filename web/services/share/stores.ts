// The share-card store (one card at a time), the saved-fees store and the waiter for the finished
// card picture.
import { create } from 'zustand';
import type { SharableCard } from './cards';

export interface ShareCardState {
  sharableCard: SharableCard | null;
  isCardRendering: boolean;
}

export const useShareCardStore = create<ShareCardState>()(() => ({ sharableCard: null, isCardRendering: false }));

/** Opens the share dialog with a card, or closes it (null). */
export function setSharableCard(card: SharableCard | null): void {
  useShareCardStore.setState({ sharableCard: card, isCardRendering: card !== null });
}

export function setIsCardRendering(rendering: boolean): void {
  if (useShareCardStore.getState().isCardRendering !== rendering) useShareCardStore.setState({ isCardRendering: rendering });
}

export interface SavedFeesState {
  card: { fee: string } | null;
}

export const useSavedFeesStore = create<SavedFeesState>()(() => ({ card: null }));

export function setSavedFeesCard(card: { fee: string } | null): void {
  useSavedFeesStore.setState({ card });
}

export const CARD_IMAGE_ID = 'sharable-card-image';
export const SAVED_FEE_CARD_IMAGE_ID = 'saved-fee-card-image';

/**
 * The finished card picture: at once when no rendering runs, else when isCardRendering turns false.
 * null when no element carries the id then.
 */
export function waitForCardImage(id: string = CARD_IMAGE_ID, store: Pick<typeof useShareCardStore, 'getState' | 'subscribe'> = useShareCardStore): Promise<HTMLImageElement | null> {
  const find = () => {
    const el = document.getElementById(id);
    return el instanceof HTMLImageElement ? el : null;
  };
  if (!store.getState().isCardRendering) return Promise.resolve(find());
  return new Promise((resolve) => {
    const unsubscribe = store.subscribe((s) => {
      if (s.isCardRendering) return;
      unsubscribe();
      // the element gets its id in the render that follows the flag
      requestAnimationFrame(() => resolve(find()));
    });
  });
}
