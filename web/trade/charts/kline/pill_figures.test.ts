import { describe, expect, it } from 'vitest';
import { hoveredTooltipText, pillFigures, tooltipFigures, withHoveredTooltip, type PillData } from './pill_figures';

const order: PillData = {
  pill1: 'Limit 100.00',
  pill3: '0.50',
  lineColor: '#32D695',
  priceText: '100.00',
  overlayType: 'order',
  orderStyle: 'limit',
  actions: [{ type: 'cancel', text: '' }],
  tooltips: { cancel: 'Cancel Order', pill3: 'Modify Order' },
};
// 5 px a character: "Cancel Order" is 60 px of text, a 76 px box
const box = (text: string, anchor: { x: number; width: number; top: number; bottom: number }, chartWidth = 800) => {
  const rect = tooltipFigures(text, anchor, chartWidth)[0].attrs as { x: number; y: number; width: number; height: number };
  return [rect.x, rect.y, rect.width, rect.height];
};

describe('pill tooltips', () => {
  it.each<[string, { x: number; width: number; top: number; bottom: number }, number, number[]]>([
    ['centred 6 px above the hovered segment', { x: 200, width: 20, top: 100, bottom: 120 }, 800, [172, 72, 76, 22]],
    ['below the pill when there is no room above', { x: 200, width: 20, top: 10, bottom: 30 }, 800, [172, 36, 76, 22]],
    ['kept inside the chart on the left', { x: 0, width: 10, top: 100, bottom: 120 }, 800, [0, 72, 76, 22]],
    ['kept inside the chart on the right', { x: 790, width: 10, top: 100, bottom: 120 }, 800, [724, 72, 76, 22]],
  ])('%s', (_name, anchor, width, expected) => {
    expect(box('Cancel Order', anchor, width)).toEqual(expected);
  });

  it('shows the tooltip of the hovered segment or action only, and none for a segment without one', () => {
    expect(hoveredTooltipText(order, 'action-cancel')).toBe('Cancel Order');
    expect(hoveredTooltipText(order, 'segment-pill3')).toBe('Modify Order');
    expect(hoveredTooltipText(order, 'segment-pill1')).toBeNull();
    expect(hoveredTooltipText({ ...order, tooltips: {} }, 'action-cancel')).toBeNull();
    const figures = pillFigures(order, 100, 200, 800);
    expect(withHoveredTooltip(figures, order, 'segment-pill1', 800)).toBe(figures);
    const shown = withHoveredTooltip(figures, order, 'action-cancel', 800).filter((f) => f.key === 'tooltip');
    expect(shown.map((f) => f.attrs.text ?? f.type)).toEqual(['rect', 'Cancel Order']);
  });
});
