// Fill markers of the built-in chart: fill groups on loaded bars, stacked sells first, at the bar's
// high (or the average price when the bar has none).
import { fillText, type FillGroup, type FillTextFormat } from '../model/fill_marks';

export interface FillMarker {
  id: string;
  timestamp: number;
  price: number;
  isAsk: boolean;
  label: 'B' | 'S';
  tooltip: string;
  stackIndex: number;
}

export function fillMarkers(marketId: number, groups: readonly FillGroup[], bars: readonly { timestamp: number; high: number }[], format: FillTextFormat): FillMarker[] {
  const highs = new Map(bars.map((b) => [b.timestamp, b.high]));
  const onBars = groups.filter((g) => highs.has(g.barTime));
  const byBar = new Map<number, FillGroup[]>();
  for (const g of onBars) byBar.set(g.barTime, [...(byBar.get(g.barTime) ?? []), g]);
  const out: FillMarker[] = [];
  for (const [time, list] of byBar) {
    const sorted = [...list].sort((a, b) => Number(b.isAsk) - Number(a.isAsk));
    sorted.forEach((g, stackIndex) => {
      out.push({
        id: `fill-${marketId}-${time}_${g.isAsk ? 'ask' : 'bid'}`,
        timestamp: time,
        price: highs.get(time) ?? g.average,
        isAsk: g.isAsk,
        label: g.isAsk ? 'S' : 'B',
        tooltip: fillText(g, format, '  '),
        stackIndex,
      });
    });
  }
  return out.sort((a, b) => a.timestamp - b.timestamp || a.stackIndex - b.stackIndex);
}
