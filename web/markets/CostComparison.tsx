// The statistics page's cost comparison: what a perpetual trade of a given size costs on each venue
// (slippage plus base fee), and what an up/down round trip costs, from the execution statistics.
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { buildSettings } from '../services/build_settings';
import { isMainEdition } from '../core/editions/edition';
import { apiGroup } from '../core/state';
import { PillTabs } from '../ui/components/PillTabs';
import { Card } from '../ui/display/stats';
import { tr } from '../ui/i18n';
import { statisticsPalette } from '../ui/tokens/palettes';
import { useDocumentTheme } from '../portfolio';
import {
  boAssetsOffered,
  boCostRows,
  boSizesOffered,
  costTone,
  costUsdText,
  DEFAULT_PERP_COST_SIZE,
  latestSlippage,
  PERP_COST_ASSETS,
  PERP_COST_SIZES,
  perpCostRows,
  type CostTone,
} from './cost_comparison';
import { toggled } from './stats';

/** GET /api/v1/executeStats on the main chain's REST host (a plain read). */
async function executeStats(): Promise<unknown> {
  const response = await fetch(`${buildSettings.restBaseUrl}/api/v1/executeStats?period=d`);
  if (!response.ok) throw new Error(`Failed to fetch execute stats: ${response.statusText}`);
  return response.json();
}

const sizeLabel = (usd: number) => (usd >= 1_000_000 ? `$${usd / 1_000_000}M` : usd >= 1_000 ? `$${usd / 1_000}K` : `$${usd}`);

function toneColour(tone: CostTone, palette: ReturnType<typeof statisticsPalette>): string {
  switch (tone) {
    case 'upBright':
      return palette.upHover;
    case 'up':
      return palette.up;
    case 'warn':
      return palette.warn;
    case 'warnDown':
      return `color-mix(in srgb, ${palette.warn} 50%, ${palette.down})`;
    default:
      return palette.down;
  }
}

type CostKind = 'perps' | 'bo';

export function CostComparison() {
  const boEnabled = isMainEdition(buildSettings.env);
  const bo = useQuery({ queryKey: ['boExecuteStats'], queryFn: () => apiGroup('orderApi').boExecuteStats(), refetchInterval: 60_000, enabled: boEnabled });
  const boAssets = boEnabled ? boAssetsOffered(bo.data) : [];
  const [kind, setKind] = useState<CostKind>('perps');
  const shownKind: CostKind = boAssets.length > 0 ? kind : 'perps';
  return (
    <Card
      title={tr('cost_comparison', 'Cost Comparison')}
      dataTestId="stats-cost-comparison"
      trailing={
        boAssets.length > 0 && (
          <PillTabs
            items={[
              { id: 'perps', label: tr('slippage_comparison', 'Perpetuals'), dataTestId: 'stats-cost-kind-perps' },
              { id: 'bo', label: tr('bo_cost_comparison', 'Up/Down'), dataTestId: 'stats-cost-kind-bo' },
            ]}
            value={shownKind}
            onChange={setKind}
          />
        )
      }
    >
      {shownKind === 'perps' ? <PerpCosts /> : <BoCosts stats={bo.data} assets={boAssets} />}
    </Card>
  );
}
CostComparison.displayName = 'CostComparison';

function PerpCosts() {
  const palette = statisticsPalette(useDocumentTheme());
  const query = useQuery({ queryKey: ['executeStats', 'd'], queryFn: executeStats });
  const [asset, setAsset] = useState<string>(PERP_COST_ASSETS[0]);
  const [size, setSize] = useState<number>(DEFAULT_PERP_COST_SIZE);
  const [hidden, setHidden] = useState<ReadonlySet<string>>(new Set());
  const rows = perpCostRows(latestSlippage(query.data), asset, size);
  const shown = rows.filter((r) => !hidden.has(r.venue));
  const largest = Math.max(0, ...shown.map((r) => r.usd));
  const toggle = (venue: string) => setHidden(toggled(hidden, venue));
  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center gap-2">
        <PillTabs items={PERP_COST_ASSETS.map((a) => ({ id: a, label: a, dataTestId: `stats-cost-asset-${a}` }))} value={asset} onChange={setAsset} />
        <PillTabs items={PERP_COST_SIZES.map((s) => ({ id: String(s), label: sizeLabel(s), dataTestId: `stats-cost-size-${s}` }))} value={String(size)} onChange={(s) => setSize(Number(s))} />
      </div>
      <div className="flex flex-wrap gap-3 text-xs">
        {rows.map((r) => (
          <label key={r.venue} className="flex items-center gap-1">
            <input type="checkbox" data-testid={`stats-cost-venue-${r.venue}`} checked={!hidden.has(r.venue)} onChange={() => toggle(r.venue)} />
            {r.label}
          </label>
        ))}
      </div>
      {query.isError ? (
        <p className="text-sm text-muted">{(query.error as Error).message}</p>
      ) : (
        <ul className="flex flex-col gap-2 text-sm tabular-nums">
          {shown.map((r) => (
            <li key={r.venue} data-testid={`stats-cost-row-${r.venue}`} className="grid grid-cols-[9rem_1fr_4.5rem_4rem] items-center gap-2" title={`Base fee: ${r.baseFeeBps} bps`}>
              <span>{r.label}</span>
              <span className="h-3 rounded-sm" style={{ width: `${largest > 0 ? (r.usd / largest) * 100 : 0}%`, background: toneColour(costTone(r.bps), palette) }} />
              <span className="text-right" data-testid={`stats-cost-usd-${r.venue}`}>
                {costUsdText(r.usd, true)}
              </span>
              <span className="text-right text-muted">{r.bps.toFixed(2)} bps</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function BoCosts({ stats, assets }: { stats: Parameters<typeof boCostRows>[0]; assets: string[] }) {
  const [assetChoice, setAsset] = useState(assets[0]);
  const asset = assets.includes(assetChoice) ? assetChoice : assets[0];
  const sizes = boSizesOffered(stats, asset);
  const [sizeChoice, setSize] = useState<number>(sizes[0]);
  const size = sizes.includes(sizeChoice) ? sizeChoice : sizes[0];
  const rows = boCostRows(stats, asset, size);
  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center gap-2">
        <PillTabs items={assets.map((a) => ({ id: a, label: a, dataTestId: `stats-bo-cost-asset-${a}` }))} value={asset} onChange={setAsset} />
        <PillTabs items={sizes.map((s) => ({ id: String(s), label: sizeLabel(s), dataTestId: `stats-bo-cost-size-${s}` }))} value={String(size)} onChange={(s) => setSize(Number(s))} />
      </div>
      <p className="text-sm text-muted">
        {tr('compare_cost_for', 'Compare cost for')} {asset} 15m {tr('up', 'Up')}/{tr('down', 'Down')} {tr('trades_at', 'trades at')} {sizeLabel(size)} {tr('size', 'Size').toLowerCase()}
      </p>
      <ul className="flex flex-col gap-2 text-sm tabular-nums">
        {rows.map(({ venue, label, cost }) => (
          <li key={venue} data-testid={`stats-bo-cost-row-${venue}`} className="flex justify-between gap-2">
            <span>{label}</span>
            {cost.status === 'ok' ? (
              <span title={`${cost.slippagePct.toFixed(1)}% + ${cost.feePct.toFixed(1)}%`}>
                {cost.totalPct.toFixed(1)}% · {costUsdText(cost.costUsd)}
              </span>
            ) : (
              <span className="text-muted" title={tr('bo_not_enough_data_tooltip', 'Not enough data to compare costs')}>
                {tr('na', 'N/A')}
              </span>
            )}
          </li>
        ))}
      </ul>
      <p className="text-xs text-faint">{tr('bo_cost_comparison_footnote', 'Cost of a round trip at this size: slippage plus fees, from recent execution statistics.')}</p>
    </div>
  );
}
BoCosts.displayName = 'BoCosts';
