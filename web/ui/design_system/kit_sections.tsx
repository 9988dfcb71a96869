// Style-guide sections of the tables, sliders, menus, fields and data-display pieces, with fixed
// English sample texts.
import { useMemo, useRef, useState, type ReactNode } from 'react';
import { createColumnHelper, useTable, type ColumnDef, type SortingState } from '@tanstack/react-table';
import { Icon } from '../icons/Icon';
import { EmptyIllustration, type IllustrationVariant } from '../display/EmptyIllustration';
import { useHorizontalScroller } from '../display/scrolling';
import { Card, StatGrid, StatGroups, StatLine, TicketCard, ToolbarRow, ValueBlock } from '../display/stats';
import { LongShortSplit, Meter, RankBadge, StatusTag, StreakCell, ToneTag } from '../display/tags';
import { ExplanationTooltip, FieldLabel, InfoHint, SearchField } from '../fields/fields';
import { ChipSelect, DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuSubTrigger, DropdownMenuTrigger, Select } from '../menus/menus';
import { PercentageSlider } from '../sliders/PercentageSlider';
import { Slider } from '../sliders/Slider';
import { leverageSnapPoints } from '../sliders/slider_math';
import { SnapSlider } from '../sliders/SnapSlider';
import { columnMeta, kitTableFeatures, type KitRowFields } from '../table/column_meta';
import { useSafeSorting } from '../table/use_safe_sorting';
import { VirtualizedTable } from '../table/VirtualizedTable';

interface SampleRow extends KitRowFields {
  id: string;
  market: string;
  side: 'Long' | 'Short';
  price: number;
  size: number;
}

const MARKETS = ['ETH', 'BTC', 'SOL', 'ARB', 'DOGE', 'LINK', 'AVAX', 'SUI'];
const sampleRows = (count: number): SampleRow[] =>
  Array.from({ length: count }, (_, i) => ({
    id: String(i),
    market: MARKETS[i % MARKETS.length] as string,
    side: i % 3 === 0 ? 'Short' : 'Long',
    isLong: i % 3 !== 0,
    price: Math.round((1000 + ((i * 7919) % 5000) / 7) * 100) / 100,
    size: ((i * 37) % 100) / 10 + 0.1,
  }));

const helper = createColumnHelper<typeof kitTableFeatures, SampleRow>();
const COLUMNS = [
  helper.accessor('market', { header: 'Market', size: 120, meta: { ...columnMeta.fixed, stickyBackground: true } }),
  helper.accessor('side', {
    header: 'Side',
    size: 90,
    cell: (c) => <span className={c.getValue() === 'Long' ? 'text-up' : 'text-down'}>{c.getValue()}</span>,
  }),
  helper.accessor('price', { header: 'Price', size: 140, meta: columnMeta.flexible, cell: (c) => c.getValue().toFixed(2) }),
  helper.accessor('size', { header: 'Size', size: 120, meta: columnMeta.flexible, cell: (c) => c.getValue().toFixed(1) }),
] as ColumnDef<typeof kitTableFeatures, SampleRow, any>[];

const TEN_THOUSAND = sampleRows(10_000);
const NO_ROWS: SampleRow[] = [];

function SampleTable({ data, isLoading, testId, height, search }: { data: SampleRow[]; isLoading?: boolean; testId: string; height: number; search?: string }) {
  const [stored, setStored] = useState<SortingState>([]);
  const { sorting, onSortingChange } = useSafeSorting({ sorting: stored, setSorting: setStored, columns: COLUMNS, searchTerm: search });
  const rows = useMemo(() => (search ? data.filter((r) => r.market.toLowerCase().includes(search.toLowerCase())) : data), [data, search]);
  const table = useTable({ features: kitTableFeatures, columns: COLUMNS, data: rows, getRowId: (r) => r.id, state: { sorting }, onSortingChange });
  return <VirtualizedTable table={table} height={height} isLoading={isLoading} dataTestId={testId} zebra />;
}

function TablesSection() {
  const [search, setSearch] = useState('');
  return (
    <div className="flex flex-col gap-4">
      <div className="flex items-center gap-3">
        <SearchField value={search} onChange={setSearch} placeholder="Search markets" size="sm" className="w-64" />
        <span className="text-sm text-muted">10,000 rows; only those in view are drawn</span>
      </div>
      <SampleTable data={TEN_THOUSAND} testId="ds-table-10k" height={320} search={search} />
      <FieldLabel>Loading, no rows yet</FieldLabel>
      <SampleTable data={NO_ROWS} isLoading testId="ds-table-loading" height={360} />
    </div>
  );
}

function SlidersSection() {
  const [plain, setPlain] = useState(40);
  const [size, setSize] = useState(25);
  const [leverage, setLeverage] = useState(10);
  const [price, setPrice] = useState(3.2);
  const snaps = useMemo(() => leverageSnapPoints(50), []);
  return (
    <div className="grid max-w-xl gap-6">
      <div className="flex flex-col gap-1">
        <FieldLabel>Slider</FieldLabel>
        <Slider value={plain} onValueChange={setPlain} type="neutral" dataTestId="ds-slider" />
      </div>
      <div className="flex flex-col gap-1">
        <FieldLabel>Percentage slider (long)</FieldLabel>
        <PercentageSlider side="long" value={size} onChange={setSize} dataTestId="ds-percentage-slider" />
      </div>
      <div className="flex flex-col gap-1">
        <FieldLabel>Leverage {leverage}x</FieldLabel>
        <SnapSlider value={leverage} onChange={setLeverage} min={1} max={50} mainSnaps={snaps} ramp ruler rulerSuffix="x" marker={20} ariaLabel="Leverage" dataTestId="ds-snap-slider" />
      </div>
      <div className="flex flex-col gap-1">
        <FieldLabel>Fine ruler {price.toFixed(1)}%</FieldLabel>
        <SnapSlider value={price} onChange={setPrice} min={0} max={10} step={0.1} ruler rulerStep={0.1} rulerSuffix="%" accent="94, 133, 255" ariaLabel="Offset" />
      </div>
    </div>
  );
}

function MenusSection() {
  const [period, setPeriod] = useState<string>('1w');
  const [chip, setChip] = useState<string>('all');
  const [checked, setChecked] = useState('compact');
  const options = [
    { key: '1d', text: '1 day', triggerText: '1D' },
    { key: '1w', text: '1 week', triggerText: '1W' },
    { key: '1m', text: '1 month', triggerText: '1M', explanation: 'Thirty days back from today' },
    { key: 'more', text: 'More', subOptions: [{ key: 'ytd', text: 'Year to date', onClick: () => setPeriod('ytd') }] },
  ];
  return (
    <ToolbarRow>
      <Select options={options} selectedOption={period} onChange={setPeriod} dataTestId="ds-select" />
      <Select options={options} selectedOption={null} placeholder="Choose a period" size="sm" />
      <ChipSelect
        options={[
          { key: 'all', text: 'All sides' },
          { key: 'long', text: 'Long' },
          { key: 'short', text: 'Short' },
        ]}
        selectedOption={chip}
        onChange={setChip}
        indicator="radio"
      />
      <DropdownMenu>
        <DropdownMenuTrigger text="Density" startIcon={<Icon name="sliders" className="h-3.5 w-3.5" />} />
        <DropdownMenuContent>
          <DropdownMenuItem text="Compact" selected={checked === 'compact'} onSelect={() => setChecked('compact')} />
          <DropdownMenuItem text="Comfortable" selected={checked === 'comfortable'} onSelect={() => setChecked('comfortable')} badge={{ text: 'New', color: 'gray' }} />
          <DropdownMenuSubTrigger text="Export" options={[{ key: 'csv', text: 'CSV', onClick: () => {} }]} />
        </DropdownMenuContent>
      </DropdownMenu>
    </ToolbarRow>
  );
}

function FieldsSection() {
  const [value, setValue] = useState('');
  return (
    <div className="grid max-w-xl gap-3">
      <SearchField value={value} onChange={setValue} placeholder="Search" />
      <SearchField value={value} onChange={setValue} placeholder="Search" variant="ghost" size="sm" />
      <div className="flex items-center gap-2">
        <FieldLabel htmlFor="ds-amount">Amount</FieldLabel>
        <ExplanationTooltip explanation="The amount you send, before fees." />
        <InfoHint hint="Fees are taken from the amount." />
      </div>
    </div>
  );
}

const ILLUSTRATIONS: IllustrationVariant[] = ['rows', 'search', 'favorites', 'history', 'transfers', 'keys', 'trophy', 'referrals', 'positions'];

function HorizontalStrip() {
  const ref = useRef<HTMLDivElement>(null);
  const { canBack, canNext, back, next } = useHorizontalScroller(ref);
  return (
    <div className="flex items-center gap-2">
      <button type="button" aria-label="Back" disabled={!canBack} onClick={back} className="text-muted disabled:opacity-30">
        <Icon name="chevron" className="h-4 w-4 rotate-180" />
      </button>
      <div ref={ref} className="flex min-w-0 flex-1 gap-2 overflow-x-auto">
        {MARKETS.concat(MARKETS).map((m, i) => (
          <ToneTag key={i} tone={i % 2 ? 'up' : 'down'}>
            {m} {i % 2 ? '+' : '-'}
            {((i + 1) * 1.7).toFixed(1)}%
          </ToneTag>
        ))}
      </div>
      <button type="button" aria-label="Next" disabled={!canNext} onClick={next} className="text-muted disabled:opacity-30">
        <Icon name="chevron" className="h-4 w-4" />
      </button>
    </div>
  );
}

function KitDataDisplaySection() {
  return (
    <div className="flex flex-col gap-6">
      <div className="flex flex-wrap items-center gap-2">
        {(['neutral', 'up', 'down', 'warn', 'accent'] as const).map((t) => (
          <ToneTag key={t} tone={t}>
            {t}
          </ToneTag>
        ))}
        <StatusTag status="active" />
        <StatusTag status="soon" />
        <StatusTag status="over" />
      </div>
      <div className="flex flex-wrap items-center gap-4">
        {[1, 2, 3, 14, null].map((r, i) => (
          <RankBadge key={i} rank={r} />
        ))}
        <LongShortSplit long={62.6} short={37.4} />
        <LongShortSplit long={62.6} short={undefined} />
        <StreakCell streak={6} longest={21} />
      </div>
      <div className="grid max-w-md gap-2">
        {[20, 55, 80, 150].map((v) => (
          <Meter key={v} value={v} />
        ))}
      </div>
      <StatGrid
        stats={[
          { label: 'Volume', value: '$12.4M', sub: '30 days', info: 'Traded volume' },
          { label: 'PnL', value: '+$8,210', tone: 'up' },
          { label: 'Drawdown', value: '-4.2%', tone: 'down' },
          { label: 'Win rate', value: '58%', isLoading: true },
        ]}
      />
      <div className="grid gap-4 md:grid-cols-2">
        <Card title="Account" trailing={<ToneTag tone="accent">Main</ToneTag>}>
          <StatGroups
            groups={[
              {
                label: 'Margin',
                rows: [
                  { id: 'eq', label: 'Equity', value: '$24,310.00', leader: true },
                  { id: 'mu', label: 'Margin usage', value: '41%', meter: 41, info: 'Used margin over equity' },
                  { id: 'lev', label: 'Leverage', value: '3.2x', tone: 'warn' },
                ],
              },
            ]}
          />
        </Card>
        <TicketCard footer={<div className="flex justify-between text-sm"><span className="text-muted">Ticket</span><span>#00421</span></div>}>
          <div className="flex justify-between">
            <ValueBlock label="Stake" value="250 USDC" size="lg" align="start" />
            <ValueBlock label="Payout" value="480 USDC" sub="x1.92" tone="up" />
          </div>
        </TicketCard>
      </div>
      <StatLine label="Fees paid" value="$31.20" onValueClick={() => {}} size="sm" mono />
      <HorizontalStrip />
      <div className="flex flex-wrap gap-4">
        {ILLUSTRATIONS.map((v) => (
          <EmptyIllustration key={v} variant={v} still />
        ))}
      </div>
    </div>
  );
}

/** A style-guide section: drawn under its group, in list order. */
export interface KitSection {
  id: string;
  group: 'Foundations' | 'Components';
  title: string;
  render: () => ReactNode;
}

export const KIT_SECTIONS: KitSection[] = [
  { id: 'tables', group: 'Components', title: 'Tables', render: () => <TablesSection /> },
  { id: 'sliders', group: 'Components', title: 'Sliders', render: () => <SlidersSection /> },
  { id: 'menus', group: 'Components', title: 'Menus and selects', render: () => <MenusSection /> },
  { id: 'fields', group: 'Components', title: 'Fields', render: () => <FieldsSection /> },
  { id: 'stats', group: 'Components', title: 'Tags, stats and cards', render: () => <KitDataDisplaySection /> },
];
