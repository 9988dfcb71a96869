// Fullscreen of one element (the chart area): toggled by the header's button, followed through the
// document's fullscreen changes (Esc leaves it without our button).
import { useCallback, useEffect, useState, type RefObject } from 'react';

export interface FullscreenDocument {
  readonly fullscreenElement: Element | null;
  exitFullscreen(): Promise<void>;
}

/** Leaves fullscreen when something is fullscreen, else makes `element` fullscreen. */
export async function toggleFullscreen(doc: FullscreenDocument, element: Element | null): Promise<void> {
  if (doc.fullscreenElement) return doc.exitFullscreen();
  if (element) return element.requestFullscreen();
}

export function useFullscreen(ref: RefObject<Element | null>) {
  const [fullscreen, setFullscreen] = useState(false);
  useEffect(() => {
    const update = () => setFullscreen(ref.current !== null && document.fullscreenElement === ref.current);
    document.addEventListener('fullscreenchange', update);
    return () => document.removeEventListener('fullscreenchange', update);
  }, [ref]);
  const toggle = useCallback(() => {
    toggleFullscreen(document, ref.current).catch((error: unknown) => console.error('Failed to toggle fullscreen:', error));
  }, [ref]);
  return { fullscreen, toggle };
}
