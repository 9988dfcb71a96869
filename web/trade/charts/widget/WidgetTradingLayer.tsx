// The account's lines on the advanced widget's active chart and the "+ TP"/"+ SL" handles beside
// the position's entry line. Mounted once the widget's first data is ready.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import type { LineActions } from '../use_chart_gestures';
import { parseChartTicker } from '../model/chart_ticker';
import { guarded, type ChartApi, type ChartWidget } from './chart_widget';
import { handlesAt, priceAtY, releasePlaces, yAtPrice, type HandleKind, type PriceRange } from './tpsl_handles';
import { WidgetLineRegistry, type LineAdapter, type LineTexts, type WidgetLineLook, type WidgetLineSpec } from './widget_lines';

export const LINE_DRAW_RETRY_MS = 500;
export const LINE_DRAW_RETRIES = 10;
const HANDLE_HIDE_MS = 100;

export interface HandleSetup {
  isLong: boolean;
  /** the entry price, display units */
  entry: number;
  offered: { tp: boolean; sl: boolean };
  /** the draft line's text at a display price */
  draftText: (kind: HandleKind, price: number) => string;
  draftLook: (kind: HandleKind) => Pick<WidgetLineLook, 'lineColor' | 'lineStyle' | 'lineLength'>;
  colors: Record<HandleKind, string>;
}

export interface WidgetTradingLayerProps {
  widget: ChartWidget;
  container: HTMLElement | null;
  symbol: string;
  specs: readonly WidgetLineSpec[];
  styleKey: string;
  /** the session can act and no cancel is pending */
  editable: boolean;
  actions: LineActions | undefined;
  texts: LineTexts;
  /** null: no handles (mobile, several charts, no position or the session cannot act) */
  handles: HandleSetup | null;
  onPlace: (kind: HandleKind, price: number) => Promise<unknown>;
  capture: (error: unknown) => void;
}

/** The first pane's visible price range and height, when the widget tells them. */
function paneGeometry(chart: ChartApi, container: HTMLElement): { range: PriceRange; height: number } | null {
  const pane = guarded('Failed to read chart pane:', () => chart.getPanes()[0]);
  const range = pane && guarded('Failed to read chart pane:', () => pane.getMainSourcePriceScale()?.getVisiblePriceRange?.());
  if (!pane || !range) return null;
  const height = guarded('Failed to read chart pane:', () => pane.getHeight?.()) ?? container.clientHeight;
  return { range, height };
}

export function WidgetTradingLayer(props: WidgetTradingLayerProps) {
  const latest = useRef(props);
  latest.current = props;
  const registry = useRef<{ chart: ChartApi; reg: WidgetLineRegistry } | null>(null);
  const [generation, setGeneration] = useState(0);
  const { widget, symbol, specs, styleKey, editable } = props;

  // a change of the active chart or of its symbol removes every line; they are drawn again
  useEffect(() => {
    const reset = () => {
      registry.current?.reg.clear();
      registry.current = null;
      setGeneration((g) => g + 1);
    };
    const chart = guarded('Failed to read active chart:', () => widget.activeChart());
    const symbolChanged = chart && guarded('Failed to read active chart:', () => chart.onSymbolChanged());
    guarded('Failed to follow chart events:', () => widget.subscribe('activeChartChanged', reset));
    guarded('Failed to follow chart events:', () => symbolChanged?.subscribe(null, reset));
    return () => {
      guarded('Failed to follow chart events:', () => widget.unsubscribe('activeChartChanged', reset));
      guarded('Failed to follow chart events:', () => symbolChanged?.unsubscribe(null, reset));
    };
  }, [widget, generation]);

  useEffect(
    () => () => {
      registry.current?.reg.clear();
      registry.current = null;
    },
    [],
  );

  // draw once the active chart shows this market with data in view; retried every 500 ms, 10 times
  useEffect(() => {
    let tries = 0;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const attempt = () => {
      const chart = guarded('Failed to read active chart:', () => widget.activeChart());
      const ready =
        !!chart &&
        guarded('Failed to read active chart:', () => parseChartTicker(chart.symbol()).symbol === symbol && chart.dataReady() && chart.getVisibleRange().from > 0) === true;
      if (!chart || !ready) {
        if (tries < LINE_DRAW_RETRIES) {
          tries += 1;
          timer = setTimeout(attempt, LINE_DRAW_RETRY_MS);
        } else latest.current.capture(new Error(`Chart is not ready for updating order lines after ${LINE_DRAW_RETRIES} retries`));
        return;
      }
      if (registry.current?.chart !== chart) {
        registry.current?.reg.clear();
        const gestures = {
          onDrag: async (order: Parameters<LineActions['drag']>[0], price: number) => (await latest.current.actions?.drag(order, price, 'tradingview')) ?? false,
          onCancel: (order: Parameters<LineActions['cancel']>[0]) => latest.current.actions?.cancel(order),
          onModify: (order: Parameters<LineActions['modify']>[0]) => latest.current.actions?.modify(order),
          onClosePosition: () => latest.current.actions?.closePosition(),
          onReversePosition: () => latest.current.actions?.reversePosition(),
          onModifyPosition: () => latest.current.actions?.modifyPosition(),
        };
        registry.current = { chart, reg: new WidgetLineRegistry(chart, gestures, latest.current.texts, (e) => latest.current.capture(e)) };
      }
      registry.current.reg.draw(specs, styleKey, editable);
    };
    attempt();
    return () => clearTimeout(timer);
  }, [widget, symbol, specs, styleKey, editable, generation]);

  return props.handles && props.container ? <TpSlHandles {...props} handles={props.handles} container={props.container} /> : null;
}
WidgetTradingLayer.displayName = 'WidgetTradingLayer';

interface Drag {
  kind: HandleKind;
  startY: number;
  price: number;
  draft: LineAdapter | null;
  ended: boolean;
}

function TpSlHandles(props: WidgetTradingLayerProps & { handles: HandleSetup; container: HTMLElement }) {
  const { widget, container, handles } = props;
  const [at, setAt] = useState<{ x: number; y: number } | null>(null);
  const [dragging, setDragging] = useState<HandleKind | null>(null);
  const drag = useRef<Drag | null>(null);
  const hideTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const overHandles = useRef(false);
  const placing = useRef(false);
  const latest = useRef(props);
  latest.current = props;

  // the handles follow the pointer near the entry line and hide 100 ms after it moves away
  useEffect(() => {
    const scheduleHide = () => {
      clearTimeout(hideTimer.current);
      hideTimer.current = setTimeout(() => {
        if (!overHandles.current && !drag.current) setAt(null);
      }, HANDLE_HIDE_MS);
    };
    const onMove = (e: PointerEvent) => {
      if (drag.current) return;
      const chart = guarded('Failed to read active chart:', () => widget.activeChart());
      const geometry = chart && paneGeometry(chart, container);
      if (!geometry) return;
      const rect = container.getBoundingClientRect();
      const entryY = yAtPrice(latest.current.handles.entry, geometry.range, geometry.height);
      const place = handlesAt(e.clientY - rect.top, entryY, rect.width);
      if (place) {
        clearTimeout(hideTimer.current);
        setAt(place);
      } else scheduleHide();
    };
    container.addEventListener('pointermove', onMove);
    container.addEventListener('pointerleave', scheduleHide);
    return () => {
      clearTimeout(hideTimer.current);
      container.removeEventListener('pointermove', onMove);
      container.removeEventListener('pointerleave', scheduleHide);
    };
  }, [widget, container]);

  const endDrag = (place: boolean, y?: number) => {
    const d = drag.current;
    if (!d || d.ended) return;
    d.ended = true;
    drag.current = null;
    setDragging(null);
    if (d.draft) guarded('Failed to remove chart line:', () => d.draft?.remove());
    if (place && y !== undefined && releasePlaces(d.startY, y) && !placing.current) {
      placing.current = true;
      void latest.current
        .onPlace(d.kind, d.price)
        .catch((error: unknown) => latest.current.capture(error))
        .finally(() => {
          placing.current = false;
        });
    }
  };

  // a lost right to act or a layout change (the handles go) ends any drag
  useEffect(() => () => endDrag(false), []);

  const start = (kind: HandleKind, e: ReactPointerEvent<HTMLButtonElement>) => {
    if (e.button !== 0 || drag.current) return;
    e.preventDefault();
    const chart = guarded('Failed to read active chart:', () => widget.activeChart());
    if (!chart) return;
    const h = latest.current.handles;
    const d: Drag = { kind, startY: e.clientY, price: h.entry, draft: null, ended: false };
    drag.current = d;
    setDragging(kind);
    const show = (line: LineAdapter) => {
      if (d.ended) return void guarded('Failed to remove chart line:', () => line.remove());
      d.draft = line;
      const look = h.draftLook(kind);
      guarded('Failed to update chart line:', () => {
        line.setEditable?.(false);
        line.setCancellable?.(false);
        line.setLineColor(look.lineColor).setLineStyle(look.lineStyle).setLineLength(look.lineLength);
        line.setText(h.draftText(kind, d.price)).setQuantity('').setPrice(d.price);
      });
    };
    try {
      const made = chart.createOrderLine();
      if (typeof (made as PromiseLike<unknown> | null)?.then === 'function') (made as PromiseLike<LineAdapter>).then(show, (error: unknown) => props.capture(error));
      else show(made as LineAdapter);
    } catch (error) {
      props.capture(error);
    }
    const move = (ev: PointerEvent) => {
      const geometry = paneGeometry(chart, container);
      if (!geometry || d.ended) return;
      const rect = container.getBoundingClientRect();
      d.price = priceAtY(ev.clientY - rect.top, geometry.range, geometry.height);
      const line = d.draft;
      if (line) guarded('Failed to update chart line:', () => line.setText(latest.current.handles.draftText(kind, d.price)).setPrice(d.price));
    };
    const up = (ev: PointerEvent) => {
      cleanup();
      endDrag(true, ev.clientY);
    };
    const cancel = () => {
      cleanup();
      endDrag(false);
    };
    const cleanup = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      window.removeEventListener('pointercancel', cancel);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
    window.addEventListener('pointercancel', cancel);
  };

  if (!at && !dragging) return null;
  const kinds = (['tp', 'sl'] as const).filter((k) => handles.offered[k] && (dragging === null || dragging === k));
  if (kinds.length === 0) return null;
  const y = at?.y ?? 0;
  return (
    <div
      className="pointer-events-none absolute inset-0 z-10"
      data-testid="tpsl-handles"
      onPointerEnter={() => (overHandles.current = true)}
      onPointerLeave={() => (overHandles.current = false)}
    >
      <div className="pointer-events-auto absolute flex gap-1" style={{ left: at?.x ?? 0, top: y - 10, visibility: dragging ? 'hidden' : undefined }}>
        {kinds.map((kind) => (
          <button
            key={kind}
            type="button"
            data-testid={`tpsl-handle-${kind}`}
            className="h-5 touch-none select-none rounded-sm border bg-surface px-1.5 text-[10px] font-semibold leading-none text-text"
            style={{ borderColor: handles.colors[kind] }}
            onPointerEnter={() => (overHandles.current = true)}
            onPointerLeave={() => (overHandles.current = false)}
            onPointerDown={(e) => start(kind, e)}
          >
            {kind === 'tp' ? '+ TP' : '+ SL'}
          </button>
        ))}
      </div>
    </div>
  );
}
