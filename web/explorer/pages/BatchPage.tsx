// A batch: its status with the L1 transactions of each step, the three-step progress and its blocks.
import { useParams } from 'react-router';
import { tr } from '../../ui/i18n';
import { BlocksTable } from './ExplorerPage';
import { batchPath, lastStatus, statusTint } from './explorer_rules';
import { ExplorerFrame, ExplorerLoading, ExplorerNotFound, L1HashLink, PrevNext, StatusProgress, statusLabel, useExplorerCrumb, useTimeText } from './parts';
import { useBatch, useRecentBatches } from './queries';
import type { ExplorerBatchDetail } from '../../services/explorer';

const TINT = { warn: 'border-warn/60 bg-warn/10', up: 'border-up/60 bg-up/10', plain: 'border-line bg-overlay' } as const;

/** The status card of a batch or block: its status, tinted, and the L1 links of the steps reached. */
export function StatusSummary({ status, details, label }: { status: string | undefined; details: ExplorerBatchDetail['batch_details'] | undefined; label?: string }) {
  return (
    <section data-testid="status-summary" data-status={status ?? 'pending'} className={`flex flex-col gap-2 rounded-panel border p-4 ${TINT[statusTint(status)]}`}>
      <span className="font-mono text-2xs uppercase tracking-caps text-muted">{tr('batch_status', 'Batch status')}</span>
      <span className="text-2xl font-semibold" data-testid="status-summary-label">
        {label ?? statusLabel(status)}
      </span>
      <L1HashLink details={details} status="committed" testId="l1-committed" />
      <L1HashLink details={details} status="verified" testId="l1-verified" />
      {status !== 'nothing_to_execute' && <L1HashLink details={details} status="executed" testId="l1-executed" />}
    </section>
  );
}
StatusSummary.displayName = 'StatusSummary';

export function BatchStatusDetails({ batch }: { batch: ExplorerBatchDetail }) {
  const time = useTimeText();
  return (
    <section data-testid="batch-status-details" className="flex flex-col gap-3 rounded-panel border-[0.5px] border-line bg-overlay p-4">
      <span className="text-sm text-muted">
        {tr('timestamp', 'Timestamp')}: <span className="text-ink">{time(batch.updated_at)}</span>
      </span>
      <StatusProgress status={lastStatus(batch.status_changes)} animate labels />
    </section>
  );
}
BatchStatusDetails.displayName = 'BatchStatusDetails';

export function Batch() {
  const { batch_number } = useParams();
  const number = /^\d{1,15}$/.test(batch_number ?? '') ? Number(batch_number) : null;
  const query = useBatch(number);
  const recent = useRecentBatches();
  const root = useExplorerCrumb();
  const title = `${tr('batch', 'Batch')} #${batch_number ?? ''}`;
  if (number === null || query.isError || (query.isSuccess && !query.data?.batch_number)) return <ExplorerNotFound title={title} />;
  if (!query.data) return <ExplorerLoading testId="batch-page" />;
  const batch = query.data;
  const newest = recent.data?.[0]?.batch_number ?? null;
  const status = lastStatus(batch.status_changes);
  return (
    <ExplorerFrame
      testId="batch-page"
      title={title}
      breadcrumbs={[root, { label: title }]}
      nav={<PrevNext prev={number > 1 ? batchPath(number - 1) : null} next={newest !== null && number < newest ? batchPath(number + 1) : null} />}
    >
      <div className="grid gap-4 md:grid-cols-2">
        <StatusSummary status={status} details={batch.batch_details} />
        <BatchStatusDetails batch={batch} />
      </div>
      <BlocksTable
        title={`${tr('blocks', 'Blocks')} (${batch.blocks.length})`}
        testId="batch-blocks-table"
        blocks={batch.blocks.map((b) => ({ block_number: b.block_number, updated_at: b.updated_at, size: b.total_transactions, status }))}
      />
    </ExplorerFrame>
  );
}
Batch.displayName = 'Batch';
