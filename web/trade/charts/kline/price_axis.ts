// The built-in chart's price axis: auto-scaling, or frozen at the range in view. The chart library
// freezes the axis itself while it is dragged; these calls read and set that state.
import type { Chart } from 'klinecharts';

interface AxisState {
  getRange(): unknown;
  setRange?(range: unknown): void;
  setAutoCalcTickFlag?(on: boolean): void;
  getAutoCalcTickFlag?(): boolean;
}

function candleAxis(chart: Chart, paneId: string): AxisState | null {
  const axis = chart.getYAxes({ paneId })[0] as unknown as AxisState | undefined;
  return axis && typeof axis.setAutoCalcTickFlag === 'function' && typeof axis.getAutoCalcTickFlag === 'function' ? axis : null;
}

/** True while the price axis follows the data in view. */
export function isPriceAxisAuto(chart: Chart, paneId: string): boolean {
  return candleAxis(chart, paneId)?.getAutoCalcTickFlag?.() ?? true;
}

/** Keeps the range now in view. */
export function freezePriceAxis(chart: Chart, paneId: string): void {
  const axis = candleAxis(chart, paneId);
  if (!axis) return;
  if (axis.setRange) axis.setRange(axis.getRange());
  else axis.setAutoCalcTickFlag?.(false);
}

/** Back to scaling with the data in view. */
export function autoScalePriceAxis(chart: Chart, paneId: string): void {
  candleAxis(chart, paneId)?.setAutoCalcTickFlag?.(true);
  // a layout pass rebuilds the axis from the data
  chart.resize();
}
