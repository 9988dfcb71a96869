// The explorer's main page: totals, the recent batches and blocks, and the market figures of the
// newest block (tabs on small screens). Everything refreshes every 10 seconds while shown.
import { useMemo, useState, type ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { usePreference } from '../../core/state/preference_hooks';
import { formatDisplayPrice } from '../../core/state/calc/format';
import type { MarketMeta } from '../../core/state/market_selectors';
import { PillTabs } from '../../ui/components/PillTabs';
import { useViewport } from '../../ui/components/hooks';
import { StatGrid } from '../../ui/display/stats';
import { tr } from '../../ui/i18n';
import type { ExplorerBatch, ExplorerBlock, ExplorerBlockDetail } from '../../services/explorer';
import { batchPath, batchStatusRank, blockPath, fundingRateText, openInterestAmount, symbolRank, totalText } from './explorer_rules';
import { ExplorerFrame, MarketName, openInterestText, RowsTable, StatusProgress, statusLabel, useExplorerMarkets, useTimeText, type Column } from './parts';
import { useBlock, useRecentBatches, useRecentBlocks, useTotals } from './queries';

type Sort = { id: string; desc: boolean };

function SortHeader({ id, label, sort, onSort }: { id: string; label: string; sort: Sort | null; onSort: (id: string) => void }) {
  return (
    <button type="button" data-testid={`sort-${id}`} className="text-left" onClick={() => onSort(id)}>
      {label}
      {sort?.id === id ? (sort.desc ? ' ▼' : ' ▲') : ''}
    </button>
  );
}
SortHeader.displayName = 'SortHeader';

const nextSort = (sort: Sort | null, id: string): Sort => (sort?.id === id ? { id, desc: !sort.desc } : { id, desc: true });
const byNumber = (a: number, b: number, desc: boolean) => (desc ? b - a : a - b);

export function BatchesTable({ batches }: { batches: readonly ExplorerBatch[] }) {
  const navigate = useNavigate();
  const time = useTimeText();
  const [sort, setSort] = useState<Sort | null>(null);
  const onSort = (id: string) => setSort((s) => nextSort(s, id));
  const rows = useMemo(() => {
    if (!sort) return batches;
    const key: Record<string, (b: ExplorerBatch) => number> = {
      number: (b) => b.batch_number,
      time: (b) => Date.parse(b.updated_at) || 0,
      size: (b) => b.batch_size,
      status: (b) => batchStatusRank(b.batch_status),
    };
    return [...batches].sort((a, b) => byNumber(key[sort.id](a), key[sort.id](b), sort.desc));
  }, [batches, sort]);
  const columns: Column<ExplorerBatch>[] = [
    { id: 'number', label: <SortHeader id="number" label={tr('batch', 'Batch')} sort={sort} onSort={onSort} />, cell: (b) => `#${b.batch_number}` },
    { id: 'time', label: <SortHeader id="time" label={tr('timestamp', 'Timestamp')} sort={sort} onSort={onSort} />, cell: (b) => time(b.updated_at) },
    { id: 'size', label: <SortHeader id="size" label={tr('blocks', 'Blocks')} sort={sort} onSort={onSort} />, cell: (b) => b.batch_size },
    { id: 'status', label: <SortHeader id="status" label={tr('status', 'Status')} sort={sort} onSort={onSort} />, cell: (b) => <StatusProgress status={b.batch_status} /> },
  ];
  return (
    <RowsTable
      testId="batches-table"
      title={tr('recent_batches', 'Recent batches')}
      rows={rows}
      columns={columns}
      rowKey={(b) => String(b.batch_number)}
      onOpen={(b) => {
        const to = batchPath(b.batch_number);
        if (to) void navigate(to);
      }}
    />
  );
}
BatchesTable.displayName = 'BatchesTable';

export function BlocksTable({ blocks, title, testId = 'blocks-table' }: { blocks: readonly { block_number: number; updated_at: string; size: number; status?: string }[]; title?: ReactNode; testId?: string }) {
  const navigate = useNavigate();
  const time = useTimeText();
  type Row = (typeof blocks)[number];
  const columns: Column<Row>[] = [
    { id: 'height', label: tr('block_height', 'Block height'), cell: (b) => `#${b.block_number}` },
    { id: 'time', label: tr('timestamp', 'Timestamp'), cell: (b) => time(b.updated_at) },
    { id: 'txs', label: tr('total_transactions', 'Total transactions'), cell: (b) => b.size },
    { id: 'status', label: tr('batch_status', 'Batch status'), cell: (b) => statusLabel(b.status) },
  ];
  return (
    <RowsTable
      testId={testId}
      title={title ?? tr('recent_blocks', 'Recent blocks')}
      rows={blocks}
      columns={columns}
      rowKey={(b) => String(b.block_number)}
      onOpen={(b) => {
        const to = blockPath(b.block_number);
        if (to) void navigate(to);
      }}
    />
  );
}
BlocksTable.displayName = 'BlocksTable';

export const blockRows = (blocks: readonly ExplorerBlock[]) => blocks.map((b) => ({ block_number: b.block_height, updated_at: b.updated_at, size: b.block_size, status: b.batch_status }));

type MarketEntry = ExplorerBlockDetail['markets'][number];

/** A block's funding rate with "%", coloured by its sign ("-" when it is no number). */
export function FundingRate({ value }: { value: unknown }) {
  const rate = fundingRateText(value);
  if (!rate) return <>-</>;
  return (
    <span className={rate.up ? 'text-up' : 'text-down'} data-testid="funding-rate">
      {rate.text}
    </span>
  );
}
FundingRate.displayName = 'FundingRate';

/** The market figures of a block: sortable (kept in the preferences) and searchable on the main page. */
export function MarketsTable({ block, searchable = false, maxRows }: { block: ExplorerBlockDetail | undefined; searchable?: boolean; maxRows?: number }) {
  const navigate = useNavigate();
  const { byId } = useExplorerMarkets();
  const [stored, setStored] = usePreference('tableSortingExplorerMarkets');
  const [query, setQuery] = useState('');
  const [pickedWhileSearching, setPicked] = useState(false);
  const sort = stored[0] ?? null;
  const onSort = (id: string) => {
    setStored([nextSort(sort, id)]);
    setPicked(true);
  };
  const rows = useMemo(() => {
    const entries = (block?.markets ?? []).filter((m) => byId[m.market_index] !== undefined);
    const ranked = entries.map((m) => ({ m, rank: symbolRank(byId[m.market_index].symbol, query) })).filter((r) => r.rank !== null);
    const searching = query.trim() !== '' && !pickedWhileSearching;
    if (searching) return ranked.sort((a, b) => (a.rank as number) - (b.rank as number)).map((r) => r.m);
    const key: Record<string, (m: MarketEntry) => number | string> = {
      name: (m) => byId[m.market_index].symbol,
      markPrice: (m) => Number(m.market_price),
      indexPrice: (m) => Number(m.index_price),
      openInterest: (m) => openInterestAmount(m.open_interest) ?? 0,
      fundingRate: (m) => Number(m.last_funding_rate) || 0,
    };
    const list = ranked.map((r) => r.m);
    if (!sort || !key[sort.id]) return list;
    const k = key[sort.id];
    return list.sort((a, b) => {
      const x = k(a);
      const y = k(b);
      const c = typeof x === 'string' ? x.localeCompare(String(y)) : x - (y as number);
      return sort.desc ? -c : c;
    });
  }, [block, byId, query, sort, pickedWhileSearching]);
  const price = (m: MarketEntry, v: string) => formatDisplayPrice(Number(v), byId[m.market_index]);
  const columns: Column<MarketEntry>[] = [
    { id: 'name', label: <SortHeader id="name" label={tr('name', 'Name')} sort={sort} onSort={onSort} />, cell: (m) => <MarketName marketId={m.market_index} /> },
    { id: 'markPrice', label: <SortHeader id="markPrice" label={tr('mark_price', 'Mark price')} sort={sort} onSort={onSort} />, cell: (m) => price(m, m.market_price) },
    { id: 'indexPrice', label: <SortHeader id="indexPrice" label={tr('index_price', 'Index price')} sort={sort} onSort={onSort} />, cell: (m) => price(m, m.index_price) },
    { id: 'openInterest', label: <SortHeader id="openInterest" label={tr('open_interest', 'Open interest')} sort={sort} onSort={onSort} />, cell: (m) => openInterestText(m.open_interest, byId[m.market_index] as MarketMeta) },
    {
      id: 'fundingRate',
      label: <SortHeader id="fundingRate" label={tr('funding_rate', 'Funding rate')} sort={sort} onSort={onSort} />,
      cell: (m) => <FundingRate value={m.last_funding_rate} />,
    },
  ];
  return (
    <RowsTable
      testId="markets-table"
      title={block ? `${tr('markets', 'Markets')} · ${tr('block', 'Block')} #${block.block_number}` : tr('markets', 'Markets')}
      header={
        searchable ? (
          <input
            data-testid="markets-table-search"
            className="h-8 w-40 rounded-control border border-line bg-surface px-2 text-sm"
            placeholder={tr('search', 'Search')}
            value={query}
            onChange={(e) => {
              setQuery(e.target.value);
              setPicked(false);
            }}
          />
        ) : undefined
      }
      rows={rows}
      columns={columns}
      rowKey={(m) => String(m.market_index)}
      maxHeight={maxRows ? 36 + 44 * maxRows : undefined}
      onOpen={(m) => {
        const base = block ? blockPath(block.block_number) : null;
        const symbol = byId[m.market_index]?.symbol;
        if (base && symbol) void navigate(`${base}/${encodeURIComponent(symbol)}`);
      }}
    />
  );
}
MarketsTable.displayName = 'MarketsTable';

type MobileTab = 'recent_blocks' | 'recent_batches' | 'markets';

export default function ExplorerPage() {
  const { isMobile } = useViewport();
  const totals = useTotals();
  const batches = useRecentBatches();
  const blocks = useRecentBlocks();
  const newest = blocks.data?.[0]?.block_height ?? null;
  const block = useBlock(newest, true);
  const [tab, setTab] = useState<MobileTab>('recent_blocks');
  const t = totals.data;
  const batchesTable = <BatchesTable batches={batches.data ?? []} />;
  const blocksTable = <BlocksTable blocks={blockRows(blocks.data ?? [])} />;
  const marketsTable = <MarketsTable block={block.data} searchable />;
  return (
    <ExplorerFrame testId="explorer-page" title={tr('quarvel_explorer', 'Quarvel Explorer')}>
      <StatGrid
        stats={[
          { label: tr('total_batches', 'Total batches'), value: totalText(t?.batches) },
          { label: tr('total_blocks', 'Total blocks'), value: totalText(t?.blocks) },
          { label: tr('total_txs', 'Total transactions'), value: totalText(t?.txs) },
          { label: tr('total_users', 'Total users'), value: totalText(t?.accounts) },
        ]}
      />
      {isMobile ? (
        <>
          <PillTabs<MobileTab>
            items={[
              { id: 'recent_blocks', label: tr('recent_blocks', 'Recent blocks') },
              { id: 'recent_batches', label: tr('recent_batches', 'Recent batches') },
              { id: 'markets', label: tr('markets', 'Markets') },
            ]}
            value={tab}
            onChange={setTab}
          />
          {tab === 'recent_blocks' ? blocksTable : tab === 'recent_batches' ? batchesTable : marketsTable}
        </>
      ) : (
        <>
          <div className="grid grid-cols-2 gap-4">
            {batchesTable}
            {blocksTable}
          </div>
          {marketsTable}
        </>
      )}
    </ExplorerFrame>
  );
}
