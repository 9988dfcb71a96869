// The address identicon: a mirrored 9 x 9 pixel mark and a tint, both derived from the address.
import { fnv1a32 } from '../../core/text/fnv1a';
import { mulberry32 } from '../components/chart_skeleton';

/** The hash a mark and its tint are drawn from: over UTF-16 units, so every mark stays as it was. */
export const markHash = (text: string): number => fnv1a32(text.toLowerCase(), { over: 'utf16-units' });

export const markTintIndex = (address: string): number => markHash(address) % 8;

export interface PixelMarkModel {
  tint: number;
  /** 81 cells row by row */
  cells: boolean[];
  /** indexes of the cells that flip on hover or focus; may be empty */
  changing: number[];
}

/** Builds the mark from a generator of numbers in [0, 1) (the address's Mulberry32 by default). */
export function pixelMarkFromHash(h: number, random: () => number = mulberry32(h)): PixelMarkModel {
  const cells: boolean[] = [];
  for (let r = 0; r < 9; r++) {
    const half: boolean[] = [];
    for (let j = 0; j < 5; j++) half.push(random() > 0.58);
    cells.push(...half, half[3]!, half[2]!, half[1]!, half[0]!);
  }
  if (!cells.some(Boolean)) cells[40] = true;
  let changing: number[] = [];
  for (let e = 0; e < 9 && changing.length === 0; e++) {
    const r = ((h % 9) + e) % 9;
    const row = r * 9;
    for (let c = 0; c <= 2; c++) {
      if (cells[row + c] !== cells[row + c + 1]) {
        changing = [row + c, row + c + 1, row + 8 - c, row + 7 - c];
        break;
      }
    }
  }
  return { tint: h % 8, cells, changing };
}

export function pixelMark(address: string): PixelMarkModel {
  return pixelMarkFromHash(markHash(address));
}

/** Top-left corner of cell i in the 36 x 36 view box. */
export const cellOrigin = (i: number): [number, number] => [5 + (i % 9) * 3, 5 + Math.floor(i / 9) * 3];
