// The markets page's volume heatmap.
import { useEffect, useMemo, useRef, useState } from 'react';
import { formatCompactUsd } from '../core/state';
import { Button } from '../ui/components/Button';
import { tr } from '../ui/i18n';
import { useDocumentTheme } from '../portfolio';
import { changeText } from '../trade';
import type { MarketRow } from '../trade';
import { selectMarket } from '../trade';
import { heatmapTiles, squarify, tileColour, tileLabel } from './heatmap';

export const HEATMAP_HEIGHT = 320;

function useWidth() {
  const ref = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    setWidth(el.clientWidth);
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setWidth(el.clientWidth));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  return { ref, width };
}

export function MarketHeatmap({ rows, onResetFilters, onShowList }: { rows: readonly MarketRow[]; onResetFilters: () => void; onShowList: () => void }) {
  const theme = useDocumentTheme();
  const { ref, width } = useWidth();
  const [hover, setHover] = useState<number | null>(null);
  const tiles = useMemo(() => heatmapTiles(rows), [rows]);
  const rects = useMemo(() => squarify(tiles.map((t) => t.size), width, HEATMAP_HEIGHT), [tiles, width]);
  const total = tiles.reduce((s, t) => s + (t.volume ?? 0), 0);
  let body;
  if (rows.length === 0) {
    body = (
      <div className="flex h-full flex-col items-center justify-center gap-2 text-sm text-muted">
        {tr('no_markets_found', 'No markets found')}
        <Button size="sm" variant="neutral" text={tr('reset_filters', 'Reset filters')} onClick={onResetFilters} />
      </div>
    );
  } else if (tiles.length === 0) {
    body = (
      <div className="flex h-full flex-col items-center justify-center gap-2 text-sm text-muted">
        {tr('market_heatmap_no_volume', 'No market has traded in the last 24 hours')}
        <Button size="sm" variant="neutral" text={tr('view_market_list', 'View market list')} onClick={onShowList} />
      </div>
    );
  } else {
    body = tiles.map((tile, i) => {
      const r = rects[i];
      if (!r) return null;
      const change = changeText(tile.change);
      const label = tileLabel(r.w, r.h, [[tile.symbol, change, tile.isSpot ? 'Spot' : 'Perp', formatCompactUsd(tile.volume ?? 0)], [tile.symbol, change], [tile.symbol]]);
      const colour = tileColour(tile.change, theme, hover === tile.marketId);
      return (
        <button
          key={tile.marketId}
          type="button"
          data-testid={`heatmap-tile-${tile.symbol}`}
          title={`${formatCompactUsd(tile.volume ?? 0)} · ${tr('24h_change', '24h Change')}: ${change}`}
          onMouseEnter={() => setHover(tile.marketId)}
          onMouseLeave={() => setHover(null)}
          onClick={() => selectMarket(tile.marketId, tile.symbol, 'markets_heatmap')}
          className={`absolute flex flex-col items-center justify-center overflow-hidden border border-bg text-ink ${colour ? '' : 'bg-fill'}`}
          style={{ left: r.x, top: r.y, width: r.w, height: r.h, ...(colour ? { background: colour } : {}) }}
        >
          {label?.lines.map((line, j) => (
            <span key={j} className={j === 0 ? 'font-semibold leading-tight' : 'leading-tight opacity-80'} style={{ fontSize: j === 0 ? label.fontSize : label.fontSize * 0.7 }}>
              {line}
            </span>
          ))}
        </button>
      );
    });
  }
  return (
    <section data-testid="market-heatmap" className="flex flex-col gap-2">
      <div className="flex items-baseline justify-between text-sm">
        <span className="font-medium text-ink">{tr('market_heatmap', 'Market heatmap')}</span>
        <span className="text-muted" data-testid="heatmap-caption">
          {formatCompactUsd(total)} {tr('24h_volume', '24h Volume')} · {tr('market_heatmap_market_count', '{{shown}} / {{count}} markets', { shown: tiles.length, count: rows.length })}
        </span>
      </div>
      <div ref={ref} className="relative w-full overflow-hidden rounded-card" style={{ height: HEATMAP_HEIGHT }}>
        {body}
      </div>
    </section>
  );
}
