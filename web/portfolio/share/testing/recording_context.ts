// A 2-d context that records what is drawn (for tests): every call with the state it was drawn in.
import type { CardCanvas, CardRenderEnv } from '../renderer';

export interface DrawOp {
  op: string;
  args: unknown[];
  font: string;
  fillStyle: unknown;
  globalAlpha: number;
  letterSpacing: string;
}

const fontPx = (font: string) => Number(/(\d+(?:\.\d+)?)px/.exec(font)?.[1] ?? 10);

export class RecordingContext {
  ops: DrawOp[] = [];
  font = '10px sans-serif';
  fillStyle: unknown = '#000';
  globalAlpha = 1;
  letterSpacing = '0px';
  textBaseline = 'alphabetic';
  textAlign = 'start';
  private stack: { font: string; fillStyle: unknown; globalAlpha: number; letterSpacing: string }[] = [];
  /** width of one character as a share of the font size */
  constructor(readonly charWidth = 0.6) {}

  private record(op: string, args: unknown[]) {
    this.ops.push({ op, args, font: this.font, fillStyle: this.fillStyle, globalAlpha: this.globalAlpha, letterSpacing: this.letterSpacing });
  }
  measureText(text: string) {
    const px = fontPx(this.font);
    return { width: text.length * px * this.charWidth, actualBoundingBoxAscent: px * 0.36, actualBoundingBoxDescent: px * 0.36 };
  }
  createLinearGradient(...args: number[]) {
    const stops: [number, string][] = [];
    this.record('createLinearGradient', args);
    return { stops, addColorStop: (o: number, c: string) => stops.push([o, c]) };
  }
  save() {
    this.stack.push({ font: this.font, fillStyle: this.fillStyle, globalAlpha: this.globalAlpha, letterSpacing: this.letterSpacing });
    this.record('save', []);
  }
  restore() {
    Object.assign(this, this.stack.pop());
    this.record('restore', []);
  }
  texts() {
    return this.ops.filter((o) => o.op === 'fillText').map((o) => ({ text: o.args[0] as string, x: o.args[1] as number, y: o.args[2] as number, font: o.font, fillStyle: o.fillStyle, alpha: o.globalAlpha }));
  }
}
for (const name of ['scale', 'translate', 'drawImage', 'fillRect', 'fillText', 'beginPath', 'roundRect', 'fill']) {
  (RecordingContext.prototype as unknown as Record<string, unknown>)[name] = function (this: RecordingContext, ...args: unknown[]) {
    (this as unknown as { record(op: string, a: unknown[]): void }).record(name, args);
  };
}

export function recordingEnv(ctx = new RecordingContext(), qrSize = 21): { env: CardRenderEnv; ctx: RecordingContext; canvas: CardCanvas & { getContext: () => unknown } } {
  const canvas = {
    width: 0,
    height: 0,
    getContext: () => ctx as unknown as CanvasRenderingContext2D,
    toDataURL: (type: string) => `data:${type};base64,AAAA`,
  };
  return {
    ctx,
    canvas,
    env: {
      createCanvas: () => canvas,
      path: (d) => ({ d }) as unknown as Path2D,
      qr: () => ({ size: qrSize, isDark: () => true }),
    },
  };
}
