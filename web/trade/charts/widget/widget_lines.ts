// The account's trading lines on the advanced widget: what each line reads and how it looks in
// the "v3" and "classic" line styles, and the registry that keeps the widget's line objects in
// step with them (created once per key, replaced in place, removed when no longer wanted, every
// call guarded). The gestures (drag, cancel, modify, close, reverse) are handed in.
import { toDisplayPrice } from '../../../core/state/calc/amounts';
import { SCALE } from '../kline/pill_figures';
import { displayOrderLine, hasOrderLine, positionPnl, type LineOrder, type TradingLinesInput } from '../model/trading_lines';
import { guarded } from './chart_widget';

/** The widget's line object (order and position lines share these calls). */
export interface LineAdapter {
  setText(text: string): LineAdapter;
  setQuantity(text: string): LineAdapter;
  setPrice(price: number): LineAdapter;
  getPrice(): number;
  setLineColor(color: string): LineAdapter;
  setLineStyle(style: number): LineAdapter;
  setLineLength(percent: number): LineAdapter;
  setBodyFont(font: string): LineAdapter;
  setQuantityFont(font: string): LineAdapter;
  setBodyTextColor(color: string): LineAdapter;
  setBodyBackgroundColor(color: string): LineAdapter;
  setBodyBorderColor(color: string): LineAdapter;
  setQuantityTextColor(color: string): LineAdapter;
  setQuantityBackgroundColor(color: string): LineAdapter;
  setQuantityBorderColor(color: string): LineAdapter;
  setTooltip(text: string): LineAdapter;
  remove(): void;
  // order lines
  setEditable?(on: boolean): LineAdapter;
  setCancellable?(on: boolean): LineAdapter;
  setModifyTooltip?(text: string): LineAdapter;
  setCancelTooltip?(text: string): LineAdapter;
  setCancelButtonIconColor?(color: string): LineAdapter;
  setCancelButtonBorderColor?(color: string): LineAdapter;
  setCancelButtonBackgroundColor?(color: string): LineAdapter;
  onMove?(callback: () => void): LineAdapter;
  onCancel?(callback: () => void): LineAdapter;
  onModify?(callback: () => void): LineAdapter;
  // position lines
  setReverseButtonIconColor?(color: string): LineAdapter;
  setReverseButtonBackgroundColor?(color: string): LineAdapter;
  setCloseButtonIconColor?(color: string): LineAdapter;
  setCloseButtonBackgroundColor?(color: string): LineAdapter;
  onClose?(callback: () => void): LineAdapter;
  onReverse?(callback: () => void): LineAdapter;
}

export type LineStyleName = 'v3' | 'classic';

export const LINE_FONT = 'bold 10px Inter';
export const DOTTED = 1;
export const DASHED = 2;

export interface WidgetLineLook {
  lineColor: string;
  lineStyle: number;
  lineLength: number;
  bodyText: string;
  bodyBackground?: string;
  bodyBorder?: string;
  quantityText: string;
  quantityBackground?: string;
  quantityBorder?: string;
  reverseIcon?: string;
  reverseBackground?: string;
  closeIcon?: string;
  closeBackground?: string;
}

export interface WidgetLineSpec {
  key: string;
  kind: 'order' | 'position' | 'liquidation' | 'mark';
  price: number;
  text: string;
  quantity: string;
  look: WidgetLineLook;
  /** the order of an order line (exchange prices) */
  order?: LineOrder;
}

export interface WidgetLinePalette {
  up: string;
  down: string;
  warn: string;
}

export interface WidgetLinesInput extends TradingLinesInput {
  symbol: string;
  style: LineStyleName;
  theme: 'dark' | 'light';
  palette: WidgetLinePalette;
}

const THEME_BOX = { dark: { background: '#2B2B30', border: '#3A3A3E' }, light: { background: '#E6E7EB', border: '#D5D6DA' } } as const;

/** The TP/SL draft line of a "+ TP"/"+ SL" drag in the given style. */
export function draftLook(kind: 'tp' | 'sl', style: LineStyleName, palette: WidgetLinePalette): Pick<WidgetLineLook, 'lineColor' | 'lineStyle' | 'lineLength'> {
  const color = style === 'v3' ? (kind === 'tp' ? palette.up : palette.down) : kind === 'tp' ? SCALE.green5 : SCALE.red5;
  return { lineColor: color, lineStyle: DASHED, lineLength: 60 };
}

/** The lines of the current market on the widget, prices in display units, in a stable order. */
export function widgetLineSpecs(input: WidgetLinesInput): WidgetLineSpec[] {
  const { market, ctx, style, palette } = input;
  const classic = style === 'classic';
  const out: WidgetLineSpec[] = [];
  const pos = input.position;
  if (pos && pos.size !== 0 && input.show.position) {
    const pnl = input.pnlPrice === null ? null : positionPnl(pos, input.pnlPrice);
    const pnlText = input.hidePnl || pnl === null ? '***' : ctx.formatPnl(pnl);
    const sizeText = input.hidePositionSize ? '***' : ctx.formatSize(Math.abs(pos.size));
    const long = pos.size > 0;
    const pnlColor = input.hidePnl || pnl === null ? SCALE.gray5 : pnl < 0 ? SCALE.red5 : SCALE.green5;
    const box = THEME_BOX[input.theme];
    const look: WidgetLineLook = classic
      ? {
          lineColor: pnlColor,
          lineStyle: DASHED,
          lineLength: 50,
          bodyText: SCALE.gray4,
          bodyBackground: SCALE.gray12,
          bodyBorder: pnlColor,
          quantityText: SCALE.gray12,
          quantityBackground: pnlColor,
          quantityBorder: pnlColor,
          reverseIcon: SCALE.orange7,
          reverseBackground: '#1F140B',
          closeIcon: SCALE.red7,
          closeBackground: '#1F0B13',
        }
      : {
          lineColor: long ? palette.up : palette.down,
          lineStyle: DASHED,
          lineLength: 50,
          bodyText: long ? palette.up : palette.down,
          bodyBackground: box.background,
          bodyBorder: box.border,
          quantityText: pnl === null || input.hidePnl ? SCALE.gray5 : pnl < 0 ? palette.down : palette.up,
          quantityBackground: box.background,
          quantityBorder: box.border,
          reverseIcon: palette.warn,
          reverseBackground: box.background,
          closeIcon: palette.down,
          closeBackground: box.background,
        };
    out.push({
      key: `entry-${input.marketId}`,
      kind: 'position',
      price: toDisplayPrice(pos.avgEntry, market),
      text: classic ? `PnL ${pnlText}` : `${ctx.t(long ? 'long' : 'short').toUpperCase()} ${sizeText} ${input.symbol}`,
      quantity: classic ? sizeText : pnlText,
      look,
    });
    if (input.show.liquidation && input.liquidationPrice !== null && input.liquidationPrice > 0) {
      out.push({
        key: `liquidation-${input.marketId}`,
        kind: 'liquidation',
        price: toDisplayPrice(input.liquidationPrice, market),
        text: ctx.t('liq_price'),
        quantity: '',
        look: classic
          ? { lineColor: SCALE.red5, lineStyle: DASHED, lineLength: 80, bodyText: SCALE.gray4, bodyBackground: SCALE.gray12, bodyBorder: SCALE.red5, quantityText: SCALE.gray4 }
          : { lineColor: palette.down, lineStyle: DASHED, lineLength: 80, bodyText: palette.down, quantityText: palette.down },
      });
    }
  }
  if (input.show.markPrice && input.markPrice !== null && input.markPrice > 0) {
    out.push({
      key: `mark-price-${input.marketId}`,
      kind: 'mark',
      price: toDisplayPrice(input.markPrice, market),
      text: '',
      quantity: '',
      look: { lineColor: classic ? SCALE.orange5 : palette.warn, lineStyle: DOTTED, lineLength: 100, bodyText: classic ? SCALE.orange5 : palette.warn, quantityText: classic ? SCALE.orange5 : palette.warn },
    });
  }
  if (input.show.orders) {
    for (const o of input.orders) {
      if (!hasOrderLine(o)) continue;
      const line = displayOrderLine(o, input);
      const side = o.is_ask ? (classic ? SCALE.red5 : palette.down) : classic ? SCALE.green5 : palette.up;
      out.push({
        key: line.key,
        kind: 'order',
        price: line.price,
        text: line.pnlText ? `${line.pnlText} · ${line.label}` : line.label,
        quantity: line.quantityText,
        order: o,
        look: classic
          ? { lineColor: side, lineStyle: DASHED, lineLength: 70, bodyText: SCALE.gray4, bodyBackground: SCALE.gray12, bodyBorder: side, quantityText: SCALE.gray4, quantityBackground: SCALE.gray12, quantityBorder: side }
          : { lineColor: side, lineStyle: DASHED, lineLength: 70, bodyText: side, quantityText: side, bodyBorder: side, quantityBorder: side },
      });
    }
  }
  return out;
}

// ---- the registry ------------------------------------------------------------------------------

export interface LineChart {
  createOrderLine(): unknown;
  createPositionLine(): unknown;
}

export interface LineGestures {
  /** a dropped order line: resolves true when the order was modified (the line stays), false to put it back */
  onDrag(order: LineOrder, price: number): Promise<boolean>;
  onCancel(order: LineOrder): Promise<void> | void;
  onModify(order: LineOrder): void;
  onClosePosition(): void;
  onReversePosition(): void;
  onModifyPosition(): void;
}

export interface LineTexts {
  cancel: string;
  modify: string;
  drag: string;
  setTpSl: string;
  reverse: string;
  close: string;
}

interface Entry {
  spec: WidgetLineSpec;
  line: LineAdapter | null;
  /** the style key the line was created under */
  styleKey: string;
  /** the signature last written to the line */
  written: string;
  /** a modification or cancel of this line's order runs */
  busy: boolean;
  /** the wanted price last given to the line */
  price: number | null;
}

const signature = (s: WidgetLineSpec, editable: boolean, busy: boolean) => JSON.stringify([s.price, s.text, s.quantity, s.look, editable && !busy]);

const isThenable = (v: unknown): v is PromiseLike<unknown> => typeof (v as PromiseLike<unknown> | null)?.then === 'function';

/**
 * One registry per chart: `draw` brings the chart's lines to the wanted set. Creation may answer a
 * promise; a draw for a key being created is replayed once it exists, and a line that arrives for a
 * dropped key or under a changed style is removed at once. A failed creation is forgotten, so the
 * next draw creates the line again.
 */
export class WidgetLineRegistry {
  private entries = new Map<string, Entry>();
  private styleKey = '';
  private editable = false;

  constructor(
    private readonly chart: LineChart,
    private readonly gestures: LineGestures,
    private readonly texts: LineTexts,
    private readonly capture: (error: unknown) => void = () => {},
  ) {}

  /** `styleKey` names the line style and theme; `editable`: the session can act and no cancel is pending. */
  draw(specs: readonly WidgetLineSpec[], styleKey: string, editable: boolean): void {
    if (styleKey !== this.styleKey) {
      this.clear();
      this.styleKey = styleKey;
    }
    this.editable = editable;
    const wanted = new Map(specs.map((s) => [s.key, s]));
    for (const [key, entry] of this.entries) {
      if (wanted.has(key)) continue;
      this.entries.delete(key);
      if (entry.line) guarded('Failed to remove chart line:', () => entry.line?.remove());
    }
    for (const spec of specs) {
      const entry = this.entries.get(spec.key);
      if (!entry) this.create(spec);
      else {
        entry.spec = spec;
        if (entry.line) this.write(entry);
      }
    }
  }

  /** Removes every line (style, theme, active chart or symbol changed; unmount). */
  clear(): void {
    for (const entry of this.entries.values()) if (entry.line) guarded('Failed to remove chart line:', () => entry.line?.remove());
    this.entries.clear();
  }

  keys(): string[] {
    return [...this.entries.keys()];
  }

  private create(spec: WidgetLineSpec): void {
    const entry: Entry = { spec, line: null, styleKey: this.styleKey, written: '', busy: false, price: null };
    this.entries.set(spec.key, entry);
    let made: unknown;
    try {
      made = spec.kind === 'position' ? this.chart.createPositionLine() : this.chart.createOrderLine();
    } catch (error) {
      this.entries.delete(spec.key);
      this.capture(error);
      return;
    }
    const finish = (line: LineAdapter) => {
      if (this.entries.get(spec.key) !== entry || entry.styleKey !== this.styleKey) {
        guarded('Failed to remove chart line:', () => line.remove());
        return;
      }
      entry.line = line;
      this.attach(entry, line);
      this.write(entry);
    };
    if (isThenable(made))
      made.then(
        (line) => finish(line as LineAdapter),
        (error: unknown) => {
          if (this.entries.get(spec.key) === entry) this.entries.delete(spec.key);
          this.capture(error);
        },
      );
    else finish(made as LineAdapter);
  }

  private attach(entry: Entry, line: LineAdapter): void {
    const key = entry.spec.key;
    const current = () => (this.entries.get(key) === entry ? entry : null);
    guarded('Failed to set chart line handlers:', () => {
      if (entry.spec.kind === 'order') {
        line.onMove?.(() => {
          const e = current();
          const order = e?.spec.order;
          if (!e || !order) return;
          const from = e.spec.price;
          const to = guarded('Failed to read chart line:', () => line.getPrice());
          if (!this.editable || e.busy || to === undefined) {
            guarded('Failed to move chart line:', () => line.setPrice(from));
            return;
          }
          e.busy = true;
          this.write(e);
          void this.gestures
            .onDrag(order, to)
            .catch(() => false)
            .then((kept) => {
              e.busy = false;
              if (current() !== e) return;
              // a kept drag leaves the line at its dropped price until the stored order follows
              if (!kept) guarded('Failed to move chart line:', () => line.setPrice(e.spec.price));
              this.write(e, true);
            });
        });
        line.onCancel?.(() => {
          const e = current();
          const order = e?.spec.order;
          if (!e || !order || !this.editable || e.busy) return;
          e.busy = true;
          this.write(e);
          let settled: Promise<void> | void = undefined;
          try {
            settled = this.gestures.onCancel(order);
          } catch (error) {
            this.capture(error);
          }
          void Promise.resolve(settled)
            .catch(() => undefined)
            .then(() => {
              e.busy = false;
              if (current() === e) this.write(e, true);
            });
        });
        line.onModify?.(() => {
          const e = current();
          if (e?.spec.order && this.editable) this.gestures.onModify(e.spec.order);
        });
      } else if (entry.spec.kind === 'position') {
        line.onClose?.(() => this.editable && this.gestures.onClosePosition());
        line.onReverse?.(() => this.editable && this.gestures.onReversePosition());
        line.onModify?.(() => this.editable && this.gestures.onModifyPosition());
      }
    });
  }

  /** Writes the spec to the line when it changed (or `force`). */
  private write(entry: Entry, force = false): void {
    const line = entry.line;
    if (!line) return;
    const editable = this.editable && entry.spec.kind !== 'liquidation' && entry.spec.kind !== 'mark';
    const sig = signature(entry.spec, editable, entry.busy);
    if (!force && sig === entry.written) return;
    entry.written = sig;
    const { spec } = entry;
    const l = spec.look;
    const t = this.texts;
    guarded('Failed to update chart line:', () => {
      line.setText(spec.text).setQuantity(spec.quantity).setBodyFont(LINE_FONT).setQuantityFont(LINE_FONT);
      line.setLineColor(l.lineColor).setLineStyle(l.lineStyle).setLineLength(l.lineLength);
      line.setBodyTextColor(l.bodyText).setQuantityTextColor(l.quantityText);
      if (l.bodyBackground) line.setBodyBackgroundColor(l.bodyBackground);
      line.setBodyBorderColor(l.bodyBorder ?? 'rgba(0,0,0,0)');
      if (l.quantityBackground) line.setQuantityBackgroundColor(l.quantityBackground);
      line.setQuantityBorderColor(l.quantityBorder ?? 'rgba(0,0,0,0)');
      if (spec.kind === 'position') {
        if (l.reverseIcon) line.setReverseButtonIconColor?.(l.reverseIcon);
        if (l.reverseBackground) line.setReverseButtonBackgroundColor?.(l.reverseBackground);
        if (l.closeIcon) line.setCloseButtonIconColor?.(l.closeIcon);
        if (l.closeBackground) line.setCloseButtonBackgroundColor?.(l.closeBackground);
        line.setTooltip(editable ? t.setTpSl : '');
      }
      if (spec.kind === 'order') {
        const on = editable && !entry.busy;
        line.setEditable?.(on);
        line.setCancellable?.(on);
        line.setTooltip(on ? t.drag : '');
        line.setModifyTooltip?.(on ? t.modify : '');
        line.setCancelTooltip?.(on ? t.cancel : '');
        line.setCancelButtonIconColor?.(SCALE.gray5);
        line.setCancelButtonBorderColor?.(l.lineColor);
      } else {
        line.setEditable?.(false);
        line.setCancellable?.(false);
      }
      // a dragged line keeps its dropped price until the modification settles and the order follows
      if (!entry.busy && entry.price !== spec.price) {
        line.setPrice(spec.price);
        entry.price = spec.price;
      }
    });
  }
}
