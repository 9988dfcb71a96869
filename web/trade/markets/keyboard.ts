// The selector's focus mark under the arrow keys.

export type ViewMode = 'list' | 'grid';

export const GRID_COLUMNS_DESKTOP = 3;

/**
 * The next focus index for an arrow key: in the list up/down move by one; in the grid up/down move
 * by a row (3 on desktop) and left/right by one. The mark stays inside the list.
 */
export function moveFocus(index: number, key: string, count: number, mode: ViewMode, desktop: boolean): number {
  if (count <= 0) return -1;
  const row = mode === 'grid' && desktop ? GRID_COLUMNS_DESKTOP : 1;
  let next: number;
  switch (key) {
    case 'ArrowDown':
      next = index < 0 ? 0 : index + row;
      break;
    case 'ArrowUp':
      next = index - row;
      break;
    case 'ArrowRight':
      if (mode !== 'grid') return index;
      next = index + 1;
      break;
    case 'ArrowLeft':
      if (mode !== 'grid') return index;
      next = index - 1;
      break;
    default:
      return index;
  }
  return Math.min(Math.max(next, 0), count - 1);
}
