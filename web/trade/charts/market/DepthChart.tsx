// The order book's depth around the mid price, from the same book the order book panel reads.
import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import type { BookLevel } from '../../../core/state/types';
import { ChartSkeleton } from '../../../ui/components/chart_skeleton';
import type { ChartPalette } from '../../../ui/tokens/palettes';
import { depthChartData } from '../model/depth_data';
import { depthOptions } from './depth_options';
import { EChart } from '../../../ui/charts/EChart';

export interface DepthChartProps {
  bids: readonly BookLevel[] | null;
  asks: readonly BookLevel[] | null;
  mid: number | null;
  palette: ChartPalette;
  priceDecimals: number;
  sizeDecimals: number;
  baseSymbol: string;
}

const compact = new Intl.NumberFormat('en-US', { notation: 'compact', maximumFractionDigits: 2 });

export function DepthChart({ bids, asks, mid, palette, priceDecimals, sizeDecimals, baseSymbol }: DepthChartProps) {
  const { t } = useTranslation();
  const data = useMemo(() => depthChartData(bids ?? [], asks ?? [], mid), [bids, asks, mid]);
  const option = useMemo(
    () =>
      depthOptions(data, palette, {
        price: (p) => p.toFixed(priceDecimals),
        size: (s) => s.toFixed(sizeDecimals),
        compactSize: (s) => compact.format(s),
        t: (k) => t(k),
        baseSymbol,
      }),
    [data, palette, priceDecimals, sizeDecimals, baseSymbol, t],
  );
  if (!bids || !asks) return <ChartSkeleton kind="line" />;
  return (
    <div className="h-full w-full" data-testid="depth-chart">
      <EChart option={option} notMerge style={{ height: '100%', width: '100%' }} />
    </div>
  );
}
DepthChart.displayName = 'DepthChart';
