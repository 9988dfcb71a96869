// One table of take-profit / stop-loss outcomes, checked against every place that shows a trigger's
// estimated PnL: the calculator, the position TP/SL dialog text, the order form's gain/loss figures
// and the chart's TP/SL order lines.
import { describe, expect, it } from 'vitest';
import { OrderType } from '../../core/rest/enumerations';
import { orderLine, type LineOrder, type OrderLineContext } from '../charts/model/trading_lines';
import { handleDraftText } from '../charts/widget/tpsl_handles';
import { childEstimatedPnl, childInfo, triggerPnl } from '../order/sizing';
import { estimatedPnlText } from './tpsl';

const market = { size_decimals: 4, price_decimals: 2, display_size_decimals: 4, display_price_decimals: 2, multiplier: '1' };

interface Case {
  name: string;
  isLong: boolean;
  kind: 'tp' | 'sl';
  entry: number;
  exit: number;
  size: number;
  leverage: number;
  pnl: number;
  roi: number;
  text: string;
}

// entry 100, 2 units at 10x unless stated
const CASES: Case[] = [
  { name: 'long TP above entry', isLong: true, kind: 'tp', entry: 100, exit: 110, size: 2, leverage: 10, pnl: 20, roi: 100, text: '$20.00 | +100.00% ROI' },
  { name: 'long SL below entry', isLong: true, kind: 'sl', entry: 100, exit: 95, size: 2, leverage: 10, pnl: -10, roi: -50, text: '-$10.00 | -50.00% ROI' },
  { name: 'long SL above entry (locks a gain)', isLong: true, kind: 'sl', entry: 100, exit: 102, size: 2, leverage: 10, pnl: 4, roi: 20, text: '$4.00 | +20.00% ROI' },
  { name: 'long TP below entry', isLong: true, kind: 'tp', entry: 100, exit: 98, size: 2, leverage: 10, pnl: -4, roi: -20, text: '-$4.00 | -20.00% ROI' },
  { name: 'short TP below entry', isLong: false, kind: 'tp', entry: 100, exit: 90, size: 2, leverage: 10, pnl: 20, roi: 100, text: '$20.00 | +100.00% ROI' },
  { name: 'short SL above entry', isLong: false, kind: 'sl', entry: 100, exit: 105, size: 2, leverage: 10, pnl: -10, roi: -50, text: '-$10.00 | -50.00% ROI' },
  { name: 'short SL below entry (locks a gain)', isLong: false, kind: 'sl', entry: 100, exit: 98, size: 2, leverage: 10, pnl: 4, roi: 20, text: '$4.00 | +20.00% ROI' },
  { name: 'short TP above entry', isLong: false, kind: 'tp', entry: 100, exit: 101, size: 2, leverage: 10, pnl: -2, roi: -10, text: '-$2.00 | -10.00% ROI' },
  // 19.84 ETH long at 3,210.36 on 20x with a stop at 3,100
  { name: 'the ETH stop below a 20x long', isLong: true, kind: 'sl', entry: 3210.36, exit: 3100, size: 19.84, leverage: 20, pnl: -2189.5424, roi: -68.7524, text: '-$2189.54 | -68.75% ROI' },
];

describe('estimated PnL of a trigger', () => {
  it.each(CASES)('calculator: $name', (c) => {
    const est = triggerPnl({ isLong: c.isLong, entry: c.entry, exit: c.exit, size: c.size, leverage: c.leverage });
    expect(est.pnl).toBeCloseTo(c.pnl, 4);
    expect(est.roi).toBeCloseTo(c.roi, 3);
  });

  it.each(CASES)('position dialog and order form: $name', (c) => {
    const info = childInfo({ kind: c.kind, pinned: 'triggerPrice', text: c.exit.toFixed(2), limitText: '', parentIsBuy: c.isLong, refPrice: c.entry, size: c.size, leverage: c.leverage, market });
    // the form's gain field is the PnL, its loss field the PnL negated
    expect(info.amount).toBeCloseTo(c.kind === 'tp' ? c.pnl : -c.pnl, 4);
    const est = childEstimatedPnl(c.kind, info);
    expect(est?.pnl).toBeCloseTo(c.pnl, 4);
    expect(est?.roi).toBeCloseTo(c.roi, 3);
    expect(estimatedPnlText(est)).toBe(c.text);
  });

  it.each(CASES)('typing the figure back gives the same estimate: $name', (c) => {
    // the loss of a stop-loss is typed as a positive amount when it is a loss
    const typed = (c.kind === 'tp' ? c.pnl : -c.pnl).toFixed(4);
    const info = childInfo({ kind: c.kind, pinned: 'usd', text: typed, limitText: '', parentIsBuy: c.isLong, refPrice: c.entry, size: c.size, leverage: c.leverage, market });
    expect(info.triggerPrice).toBeCloseTo(c.exit, 2);
    expect(estimatedPnlText(childEstimatedPnl(c.kind, info))).toBe(c.text);
  });

  it.each(CASES)('chart line: $name', (c) => {
    const o: LineOrder = {
      order_id: '7',
      type: c.kind === 'sl' ? OrderType.StopLoss : OrderType.TakeProfit,
      status: 'pending',
      is_ask: c.isLong,
      price: 0,
      trigger_price: c.exit,
      initial_base_amount: 0,
      remaining_base_amount: 0,
      trigger_status: 'mark-price',
    };
    const ctx: OrderLineContext = {
      position: { size: c.isLong ? c.size : -c.size, avgEntry: c.entry, initialMarginFraction: 1 / c.leverage },
      parent: undefined,
      isMobile: false,
      hidePnl: false,
      formatPrice: (p) => p.toFixed(2),
      formatSize: (s) => s.toFixed(4),
      formatPnl: (p) => p.toFixed(2),
      t: (k) => k,
      // what the trade page's chart hands its lines
      estimatePnl: ({ size, trigger, reference, isLong, leverage }) => triggerPnl({ isLong, entry: reference, exit: trigger, size, leverage }).pnl,
    };
    expect(orderLine(o, ctx).pnlText).toBe(`PnL ${c.pnl.toFixed(2)}`);
  });

  it.each(CASES)('chart handle being dragged: $name', (c) => {
    const text = handleDraftText(c.kind, c.exit, {
      position: { size: c.isLong ? c.size : -c.size, avgEntry: c.entry },
      market,
      decimals: 2,
      showPnl: true,
      formatPnl: (p) => p.toFixed(2),
      t: (k) => k,
    });
    expect(text).toBe(`PnL ${c.pnl.toFixed(2)} · ${c.kind} ${c.exit.toFixed(2)}`);
  });

  it('no trigger or no entry gives no estimate', () => {
    const none = childInfo({ kind: 'sl', pinned: 'triggerPrice', text: '', limitText: '', parentIsBuy: true, refPrice: 100, size: 2, leverage: 10, market });
    expect(estimatedPnlText(childEstimatedPnl('sl', none))).toBe('N/A');
    expect(triggerPnl({ isLong: true, entry: 0, exit: 95, size: 2, leverage: 10 })).toEqual({ pnl: 0, roi: 0 });
  });
});
