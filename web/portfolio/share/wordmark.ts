// The product's word mark as vector paths in a 840 x 253 view box: three slanted bars of falling
// opacity and the name in geometric capitals. Also written out as /wordmark.svg by the artwork script.

export const WORDMARK_VIEW_BOX = { width: 840, height: 253 } as const;

const LETTER_TOP = 62;
const LETTER_STEP = 87;
const FIRST_LETTER_X = 250;

const at = (x: number, d: string) => d.replace(/X(\d+)/g, (_m, dx: string) => String(x + Number(dx)));

// letter outlines relative to X (outer paths clockwise, holes counter-clockwise: non-zero filling)
const LETTERS: readonly string[] = [
  // Q
  `M X0 ${LETTER_TOP} H X64 V 190 H X0 Z M X20 82 V 170 H X44 V 82 Z M X36 166 L X52 166 L X72 204 L X56 204 Z`,
  // U
  `M X0 ${LETTER_TOP} H X20 V 170 H X44 V ${LETTER_TOP} H X64 V 190 H X0 Z`,
  // A
  `M X0 190 V ${LETTER_TOP} H X64 V 190 H X44 V 140 H X20 V 190 Z M X20 82 V 120 H X44 V 82 Z`,
  // R
  `M X0 190 V ${LETTER_TOP} H X64 V 134 H X50 L X64 190 H X44 L X30 134 H X20 V 190 Z M X20 82 V 114 H X44 V 82 Z`,
  // V
  `M X0 ${LETTER_TOP} H X20 L X32 162 L X44 ${LETTER_TOP} H X64 L X42 190 H X22 Z`,
  // E
  `M X0 ${LETTER_TOP} H X64 V 82 H X20 V 116 H X56 V 136 H X20 V 170 H X64 V 190 H X0 Z`,
  // L
  `M X0 ${LETTER_TOP} H X20 V 170 H X64 V 190 H X0 Z`,
];

export interface WordmarkPath {
  d: string;
  opacity: number;
}

export const WORDMARK_PATHS: readonly WordmarkPath[] = [
  { d: 'M 0 190 L 60 62 H 100 L 40 190 Z', opacity: 1 },
  { d: 'M 60 190 L 120 62 H 160 L 100 190 Z', opacity: 0.66 },
  { d: 'M 120 190 L 180 62 H 220 L 160 190 Z', opacity: 0.36 },
  { d: LETTERS.map((l, i) => at(FIRST_LETTER_X + i * LETTER_STEP, l)).join(' '), opacity: 1 },
];

/** The word mark as an SVG document in one colour. */
export function wordmarkSvg(color: string): string {
  const paths = WORDMARK_PATHS.map((p) => `<path d="${p.d}" fill="${color}" fill-opacity="${p.opacity}"/>`).join('');
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${WORDMARK_VIEW_BOX.width} ${WORDMARK_VIEW_BOX.height}">${paths}</svg>`;
}
