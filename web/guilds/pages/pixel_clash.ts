// The notice's pixel clash: two guild squares of 4 x 4 cells slide in from the edges of a 20 x 6
// grid, meet in the middle and throw sparks in both colours. Frames are pure so that the drawing
// can be checked without a canvas.

export const CLASH_CELL_PX = 12;
export const CLASH_COLUMNS = 20;
export const CLASH_ROWS = 6;
const SQUARE = 4;
/** frames of the approach; the squares touch at its last frame */
const APPROACH = (CLASH_COLUMNS - 2 * SQUARE) / 2;
const SPARK_FRAMES = 4;
export const CLASH_FRAMES = APPROACH + SPARK_FRAMES + 1;

export interface ClashCell {
  column: number;
  row: number;
  /** whose colour the cell takes */
  side: 'left' | 'right';
  spark: boolean;
}

/** The cells of frame `f` (0 to CLASH_FRAMES - 1; later frames repeat the last). */
export function clashFrame(f: number): ClashCell[] {
  const frame = Math.max(0, Math.min(CLASH_FRAMES - 1, Math.floor(f)));
  const step = Math.min(frame, APPROACH);
  const top = (CLASH_ROWS - SQUARE) / 2;
  const cells: ClashCell[] = [];
  for (let r = 0; r < SQUARE; r++)
    for (let c = 0; c < SQUARE; c++) {
      cells.push({ column: step + c, row: top + r, side: 'left', spark: false });
      cells.push({ column: CLASH_COLUMNS - SQUARE - step + c, row: top + r, side: 'right', spark: false });
    }
  // after the impact each square throws a spark up and down from the seam, a cell further each frame
  const after = frame - APPROACH;
  if (after >= 1 && after <= SPARK_FRAMES) {
    const seam = CLASH_COLUMNS / 2;
    const rows = [top - 1 - Math.floor((after - 1) / 2), top + SQUARE + Math.floor((after - 1) / 2)];
    for (const row of rows) {
      if (row < 0 || row >= CLASH_ROWS) continue;
      cells.push({ column: seam - 1 - after, row, side: 'left', spark: true });
      cells.push({ column: seam + after, row, side: 'right', spark: true });
    }
  }
  return cells;
}
