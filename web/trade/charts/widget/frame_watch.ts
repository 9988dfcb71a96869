// What the page watches inside the widget's frame: Ctrl+K / Cmd+K opens the market selector, and
// the widget's own dialogs and menus hide the page's floating pills. The widget draws in its own
// frame; a frame the page may read is watched like the container itself.

/** Elements the widget shows over the chart: its dialogs and menus. */
export const WIDGET_OVERLAY_SELECTOR = '[role="dialog"], [role="menu"], [role="listbox"]';

export const isSearchHotkey = (e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey'>): boolean =>
  (e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === 'k';

/** The documents of the container's frames the page may read (same origin). */
function readableFrameDocuments(container: Element): Document[] {
  const docs: Document[] = [];
  for (const frame of Array.from(container.querySelectorAll('iframe'))) {
    try {
      if (frame.contentDocument) docs.push(frame.contentDocument);
    } catch {
      // another origin's frame stays closed to the page
    }
  }
  return docs;
}

/**
 * Follows the container and every readable frame inside it (frames come and go as the widget
 * loads); `attach` is called once per root and answers its detach.
 */
function followRoots(container: Element, attach: (root: Element | Document) => () => void): () => void {
  const attached = new Map<Element | Document, () => void>();
  const sync = () => {
    const roots = new Set<Element | Document>([container, ...readableFrameDocuments(container)]);
    for (const [root, detach] of attached)
      if (!roots.has(root)) {
        detach();
        attached.delete(root);
      }
    for (const root of roots) if (!attached.has(root)) attached.set(root, attach(root));
  };
  sync();
  const observer = typeof MutationObserver === 'undefined' ? null : new MutationObserver(sync);
  observer?.observe(container, { childList: true, subtree: true });
  const frames = Array.from(container.querySelectorAll('iframe'));
  for (const f of frames) f.addEventListener('load', sync);
  return () => {
    observer?.disconnect();
    for (const f of frames) f.removeEventListener('load', sync);
    for (const detach of attached.values()) detach();
    attached.clear();
  };
}

/** Ctrl+K or Cmd+K pressed inside the widget calls `onHotkey` (and keeps the key from the widget). */
export function watchSearchHotkey(container: Element, onHotkey: () => void): () => void {
  return followRoots(container, (root) => {
    const listener = (e: Event) => {
      const key = e as KeyboardEvent;
      if (!isSearchHotkey(key)) return;
      key.preventDefault();
      key.stopPropagation();
      onHotkey();
    };
    root.addEventListener('keydown', listener, true);
    return () => root.removeEventListener('keydown', listener, true);
  });
}

/** Calls `onChange` with whether the widget shows one of its dialogs or menus, on every change. */
export function watchWidgetOverlays(container: Element, onChange: (open: boolean) => void): () => void {
  const counts = new Map<Element | Document, boolean>();
  let last: boolean | null = null;
  const report = () => {
    const open = [...counts.values()].some(Boolean);
    if (open !== last) {
      last = open;
      onChange(open);
    }
  };
  const stop = followRoots(container, (root) => {
    const check = () => {
      counts.set(root, root.querySelector(WIDGET_OVERLAY_SELECTOR) !== null);
      report();
    };
    check();
    const observer = typeof MutationObserver === 'undefined' ? null : new MutationObserver(check);
    observer?.observe(root, { childList: true, subtree: true, attributes: true, attributeFilter: ['role'] });
    return () => {
      observer?.disconnect();
      counts.delete(root);
      report();
    };
  });
  return stop;
}
