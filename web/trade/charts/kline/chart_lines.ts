// The trading lines of the built-in chart as pill records: order, position, liquidation and
// mark-price lines with their texts and colours (the gestures are attached by the chart).
import { toDisplayPrice } from '../../../core/state/calc/amounts';
import { displayOrderLine, hasOrderLine, type LineOrder, type TradingLinesInput } from '../model/trading_lines';
import { SCALE, type PillData } from './pill_figures';

export interface ChartPill {
  id: string;
  price: number;
  data: PillData;
  kind: 'order' | 'position' | 'liquidation' | 'mark';
  order?: LineOrder;
}

export interface ChartLinesInput extends TradingLinesInput {
  canAct: boolean;
}

/** Lines of the current market, prices in display units, in a stable order. */
export function chartPills(input: ChartLinesInput): ChartPill[] {
  const { market, ctx } = input;
  const out: ChartPill[] = [];
  const fmt = ctx.formatPrice;
  if (input.show.orders) {
    for (const o of input.orders) {
      if (!hasOrderLine(o)) continue;
      const line = displayOrderLine(o, input);
      out.push({
        id: line.key,
        price: line.price,
        kind: 'order',
        order: o,
        data: {
          overlayType: 'order',
          orderStyle: line.limitLike ? 'limit' : 'stop',
          pill1: line.pnlText ?? line.label,
          pill2: line.pnlText ? line.label : undefined,
          pill3: line.quantityText,
          lineColor: o.is_ask ? SCALE.red5 : SCALE.green5,
          priceText: fmt(line.price),
          actions: input.canAct ? [{ type: 'cancel', text: '×' }] : [],
          tooltips: input.canAct ? { cancel: ctx.t('cancel_order'), pill3: ctx.t('modify_order') } : {},
        },
      });
    }
  }
  const pos = input.position;
  if (pos && pos.size !== 0 && input.show.position) {
    const entry = toDisplayPrice(pos.avgEntry, market);
    const pnl = input.pnlPrice === null ? null : pos.size * (input.pnlPrice - pos.avgEntry);
    const hidden = input.hidePnl || pnl === null;
    const loss = pnl !== null && pnl < 0;
    out.push({
      id: `position-${input.marketId}`,
      price: entry,
      kind: 'position',
      data: {
        overlayType: 'position',
        pill1: `PnL ${hidden ? '***' : ctx.formatPnl(pnl as number)}`,
        pill2: input.hidePositionSize ? '***' : ctx.formatSize(Math.abs(pos.size)),
        lineColor: input.hidePnl ? SCALE.gray5 : loss ? SCALE.red7 : SCALE.green5,
        textColor: input.hidePnl || loss ? SCALE.gray0 : SCALE.black,
        priceText: fmt(entry),
        actions: input.canAct
          ? [
              { type: 'reverse', text: ctx.t('reverse_position') },
              { type: 'close', text: ctx.t('close_position') },
            ]
          : [],
        tooltips: input.canAct ? { reverse: ctx.t('reverse_position'), close: ctx.t('close_position'), pill2: ctx.t('set_tp_sl') } : {},
      },
    });
    if (input.show.liquidation && input.liquidationPrice !== null && input.liquidationPrice > 0) {
      const liq = toDisplayPrice(input.liquidationPrice, market);
      out.push({
        id: `liquidation-${input.marketId}`,
        price: liq,
        kind: 'liquidation',
        data: { overlayType: 'liquidation', pill1: ctx.t('liq_price'), lineColor: SCALE.red5, priceText: fmt(liq) },
      });
    }
  }
  if (input.show.markPrice && input.markPrice !== null && input.markPrice > 0) {
    const mark = toDisplayPrice(input.markPrice, market);
    out.push({ id: `mark-price-${input.marketId}`, price: mark, kind: 'mark', data: { overlayType: 'mark', lineColor: SCALE.orange5, textColor: SCALE.black, axisFillColor: SCALE.orange5, priceText: fmt(mark) } });
  }
  return out;
}

/** The crosshair pill's price: rounded to the tick, upward above the mid. */
export function crosshairPrice(price: number, tick: number, mid: number | null): number {
  const steps = price / tick;
  const rounded = mid !== null && price > mid ? Math.ceil(steps - 1e-9) : Math.floor(steps + 1e-9);
  const decimals = Math.max(0, -Math.floor(Math.log10(tick) + 1e-9));
  return Number((rounded * tick).toFixed(decimals));
}

/** Change from the last close as a signed percentage with 2 decimals. */
export function changeText(price: number, lastClose: number): string {
  if (!lastClose) return '';
  const pct = ((price - lastClose) / lastClose) * 100;
  const text = pct.toFixed(2);
  return `${Number(text) > 0 ? '+' : ''}${text}%`;
}
