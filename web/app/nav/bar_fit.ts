// Which of the bar's links fit its width. The main links are tabs, then the "tools" and "more"
// menus; when the bar is too narrow, main links move into "more" from the last one backwards, and
// when not even "tools" fits beside "more", the tools links move into "more" too. Every destination
// stays one menu away at any width.

export interface BarWidths {
  /** the width the links area has */
  available: number;
  /** each main tab's width, in the bar's order */
  tabs: readonly number[];
  /** the tools trigger's width; 0 when there are no tools links */
  tools: number;
  /** the more trigger's width */
  more: number;
  /** true when the more menu has links of its own */
  moreHasLinks: boolean;
  /** the space between two items */
  gap: number;
}

export interface BarFit {
  /** how many main tabs are shown (the rest open from "more") */
  tabs: number;
  /** whether the tools menu is shown in the bar (else its links open from "more") */
  toolsInline: boolean;
  /** whether the more menu is shown */
  moreShown: boolean;
}

/** Width of a row of items with a gap between neighbours. */
function rowWidth(items: readonly number[], gap: number): number {
  const shown = items.filter((w) => w > 0);
  return shown.reduce((a, b) => a + b, 0) + gap * Math.max(0, shown.length - 1);
}

export function fitBar(w: BarWidths): BarFit {
  const hasTools = w.tools > 0;
  const all = rowWidth([...w.tabs, w.tools, w.moreHasLinks ? w.more : 0], w.gap);
  if (all <= w.available) return { tabs: w.tabs.length, toolsInline: hasTools, moreShown: w.moreHasLinks };
  // something moves into "more": it is shown, and "tools" stays in the bar while it fits beside it
  const toolsInline = hasTools && rowWidth([w.tools, w.more], w.gap) <= w.available;
  const tail = [toolsInline ? w.tools : 0, w.more];
  let tabs = w.tabs.length - 1;
  while (tabs > 0 && rowWidth([...w.tabs.slice(0, tabs), ...tail], w.gap) > w.available) tabs -= 1;
  return { tabs, toolsInline, moreShown: true };
}
