// A block: its batch's status with the L1 links, its counts, its logs and its markets. A block the
// service does not know yet but that lies close above the chain height is shown as being indexed.
import { useNavigate, useParams } from 'react-router';
import { useAppState } from '../../core/state/app_state';
import { StatGrid } from '../../ui/display/stats';
import { tr } from '../../ui/i18n';
import { StatusSummary } from './BatchPage';
import { MarketsTable } from './ExplorerPage';
import { batchPath, blockPageState, blockPath, logsTableHeight } from './explorer_rules';
import { ExplorerFrame, ExplorerLoading, ExplorerNotFound, PrevNext, RowsTable, useExplorerCrumb, useKnownLogs, useLogColumns, useOpenLog } from './parts';
import { useBlock } from './queries';

/** The block number of the address; null when it is not one. */
export function useBlockNumber(): number | null {
  const { block_number } = useParams();
  return /^\d{1,15}$/.test(block_number ?? '') ? Number(block_number) : null;
}

export default function BlockPage() {
  const number = useBlockNumber();
  const height = useAppState((s) => s.height);
  const query = useBlock(number);
  const navigate = useNavigate();
  const root = useExplorerCrumb();
  const logs = useKnownLogs(query.data?.logs);
  const columns = useLogColumns();
  const openLog = useOpenLog();
  const title = `${tr('block', 'Block')} #${number ?? ''}`;
  const state = number === null ? 'not_found' : blockPageState(number, height, query.isError ? 'error' : query.isSuccess ? 'success' : 'pending');
  if (state === 'not_found') return <ExplorerNotFound title={title} />;
  if (state === 'loading' || number === null) return <ExplorerLoading testId="block-page" />;
  const block = state === 'ok' ? query.data : undefined;
  const batchCrumb = block?.batch_number ? [{ label: `${tr('batch', 'Batch')} #${block.batch_number}`, onClick: () => void navigate(batchPath(block.batch_number) ?? '/explorer') }] : [];
  return (
    <ExplorerFrame
      testId="block-page"
      title={title}
      breadcrumbs={[root, ...batchCrumb, { label: title }]}
      nav={<PrevNext prev={number > 1 ? blockPath(number - 1) : null} next={height !== null && number < height ? blockPath(number + 1) : null} />}
    >
      <div className="grid gap-4 md:grid-cols-2">
        <StatusSummary status={block?.batch_status} details={block?.batch_details} label={state === 'indexing' ? tr('indexing', 'Indexing') : undefined} />
        <StatGrid
          cols={2}
          stats={[
            { label: tr('total_transactions', 'Total transactions'), value: String(block?.total_transactions ?? 0) },
            { label: tr('total_logs', 'Total logs'), value: String(block?.logs.length ?? 0) },
          ]}
        />
      </div>
      <RowsTable testId="logs-table" title={tr('logs', 'Logs')} rows={logs} columns={columns} rowKey={(l) => l.hash} onOpen={openLog} maxHeight={logsTableHeight(logs.length)} />
      <MarketsTable block={block} maxRows={8} />
    </ExplorerFrame>
  );
}
