// A log: one transaction's public data with its status, batch and block, and the block's other logs.
import i18next from 'i18next';
import { useEffect, useState, type ReactNode } from 'react';
import { Link, useParams } from 'react-router';
import { isWendmarkEdition } from '../../core/editions/edition';
import { formatDisplayPrice } from '../../core/state/calc/format';
import { useAppState } from '../../core/state/app_state';
import { selectAssetMetas } from '../../core/state/market_selectors';
import { useEnsName } from '../../social';
import { toastSuccess } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { Icon } from '../../ui/icons/Icon';
import { buildSettings } from '../../services/build_settings';
import {
  accountPath,
  batchPath,
  blockPath,
  fieldLabelKey,
  fieldValue,
  l1TxLink,
  lastStatus,
  logPath,
  orderedFields,
  poolCounterpartKey,
  pubdataMember,
  relativeTimeText,
  scaledAmountText,
  showsAccountName,
  statusHash,
  usdcAmountText,
} from './explorer_rules';
import { ExplorerFrame, ExplorerLoading, ExplorerNotFound, MarketName, OutsideLink, RowsTable, statusLabel, useExplorerCrumb, useExplorerMarkets, useKnownLogs, useLogColumns, useOpenLog, useTimeText, pubdataTypeLongText } from './parts';
import { useAccountName, useBatch, useBlock, useLog } from './queries';

const LABELS: Record<string, string> = {
  from: 'From',
  to: 'To',
  market: 'Market',
  asset: 'Asset',
  account_index_raw: 'Account index',
  minimum_operator_share: 'Minimum operator share',
  sub_account_index: 'Sub-account index',
  usdc_amount: 'USDC amount',
  usdc_fee: 'USDC fee',
  usdg_amount: 'USDG amount',
  usdg_fee: 'USDG fee',
  depositor_index: 'Depositor index',
  fee_account: 'Fee account',
  public_pool: 'Public pool',
  staking_pool: 'Staking pool',
};

const labelText = (key: string) => tr(key, LABELS[key] ?? key.replace(/_/g, ' ').replace(/^./, (c) => c.toUpperCase()));

function AddressValue({ address }: { address: string }) {
  const ens = useEnsName(address);
  const path = accountPath(address);
  const text = ens.data ?? address;
  return path ? (
    <Link to={path} className="break-all text-link hover:underline">
      {text}
    </Link>
  ) : (
    <span className="break-all">{text}</span>
  );
}
AddressValue.displayName = 'AddressValue';

/** An account index linked to its page, with the name the account goes by when it has one. */
function AccountIndexValue({ name, text, path, txType }: { name: string; text: string; path: string | null; txType?: string }) {
  const named = useAccountName(showsAccountName(name) ? text : null);
  const suffix = poolCounterpartKey(txType, name);
  const link = path ? (
    <Link to={path} className="text-link hover:underline">
      {text}
    </Link>
  ) : (
    <>{text}</>
  );
  if (!named.data) return link;
  return (
    <span className="inline-flex flex-wrap items-center justify-end gap-1.5">
      {link}
      <span className="text-muted" data-testid="account-name">
        {suffix ? `${named.data} (${labelText(suffix)})` : named.data}
      </span>
    </span>
  );
}
AccountIndexValue.displayName = 'AccountIndexValue';

/** One public-data value as the log page shows it (`txType` names the counterpart pool of pool transactions). */
export function FieldValueView({ name, value, txType }: { name: string; value: unknown; txType?: string }) {
  const assets = useAppState(selectAssetMetas);
  const member = fieldValue(name, value);
  if (name === 'asset_amounts' && Array.isArray(value)) {
    if (value.length === 0) return <>-</>;
    return <>{value.map((p: { asset_index?: unknown; moved_asset_amount?: unknown }) => `${assets[Number(p.asset_index)]?.symbol ?? String(p.asset_index)}: ${String(p.moved_asset_amount)}`).join(', ')}</>;
  }
  switch (member.kind) {
    case 'masked':
      return <span data-testid="masked-value">{member.text}</span>;
    case 'fee_collector':
      return <span data-testid="fee-collector">{tr('quarvel_fee_collector', 'Quarvel fee collector')}</span>;
    case 'account':
      if (name === 'l1_address') return <AddressValue address={member.text} />;
      return <AccountIndexValue name={name} text={member.text} path={member.path} txType={txType} />;
    case 'usdc':
      return <>{`${usdcAmountText(member.value) ?? member.value} ${isWendmarkEdition() ? 'USDG' : 'USDC'}`}</>;
    case 'market':
      return <MarketName marketId={member.marketIndex} />;
    case 'asset': {
      const a = assets[member.assetIndex];
      return (
        <span className="flex items-center gap-2">
          {a && <Icon name={a.symbol} className="size-4" />}
          {a?.symbol ?? String(member.assetIndex)}
        </span>
      );
    }
    case 'yes_no':
      return <>{member.value ? tr('yes', 'Yes') : tr('no', 'No')}</>;
    case 'percent':
      return <>{member.text}</>;
    default:
      return <>{member.text}</>;
  }
}
FieldValueView.displayName = 'FieldValueView';

function DetailRow({ label, children, testId }: { label: ReactNode; children: ReactNode; testId?: string }) {
  return (
    <div className="flex items-start justify-between gap-4 border-b border-line py-2 text-sm last:border-0" data-testid={testId}>
      <span className="text-muted">{label}</span>
      <span className="min-w-0 text-right">{children}</span>
    </div>
  );
}
DetailRow.displayName = 'DetailRow';

function useNow(intervalMs: number): number {
  const [now, setNow] = useState(Date.now());
  useEffect(() => {
    const id = window.setInterval(() => setNow(Date.now()), intervalMs);
    return () => window.clearInterval(id);
  }, [intervalMs]);
  return now;
}

export function Log() {
  const { log_hash } = useParams();
  const hash = log_hash && logPath(log_hash) ? log_hash : null;
  const query = useLog(hash);
  const log = query.data;
  const batch = useBatch(log?.batch_number ?? null);
  const block = useBlock(log?.block_number ?? null);
  const others = useKnownLogs(block.data?.logs.filter((l) => l.hash !== log?.hash));
  const { byId } = useExplorerMarkets();
  const assets = useAppState(selectAssetMetas);
  const columns = useLogColumns();
  const openLog = useOpenLog();
  const time = useTimeText();
  const root = useExplorerCrumb();
  const now = useNow(30_000);
  const title = `${tr('log', 'Log')} ${log_hash ?? ''}`;
  if (hash === null || query.isError || (query.isSuccess && !log?.hash)) return <ExplorerNotFound title={title} />;
  if (!log) return <ExplorerLoading testId="log-page" />;

  const status = log.status ?? lastStatus(batch.data?.status_changes);
  const l1 = l1TxLink(buildSettings.l1ExplorerBase, statusHash(batch.data?.batch_details, status));
  const changedAt = Date.parse(batch.data?.status_changes.at(-1)?.updated_at ?? log.time);
  const member = pubdataMember(log.pubdata as Record<string, unknown>);
  const forcedBurn = log.tx_type === 'L2ForceBurnShares';
  const partnerChain = isWendmarkEdition();
  const marketOf = member ? byId[Number(member.fields.market_index)] : undefined;
  const fields = member ? orderedFields(member.fields) : [];
  const shown = fields;
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(log.hash);
      toastSuccess({ title: tr('copied_to_clipboard', 'Copied to clipboard') });
    } catch {
      // the clipboard refused; nothing to undo
    }
  };
  const assetOf = member ? assets[Number(member.fields.asset_index)] : undefined;
  const valueOf = (name: string, value: unknown): ReactNode => {
    const masked = String(value).includes('***');
    if (name === 'size' && marketOf) return `${String(value)} ${marketOf.symbol}`;
    if (name === 'price' && marketOf && !masked) return formatDisplayPrice(Number(value), marketOf);
    if (name === 'accepted_amount' && assetOf && !masked) {
      // an integer in the asset's own decimals, shown in the asset's display decimals
      const text = scaledAmountText(value, assetOf.size_decimals, assetOf.display_size_decimals, assetOf.display_size_decimals);
      if (text !== null) return `${text} ${assetOf.symbol}`;
    }
    return <FieldValueView name={name} value={value} txType={log.tx_type} />;
  };
  const labelOf = (name: string, value: unknown) => {
    if (name === 'fee_account_index' && fieldValue(name, value).kind === 'fee_collector') return labelText('fee_account');
    return labelText(fieldLabelKey(name, { partnerChain, forcedBurn }));
  };
  const half = Math.ceil((shown.length + 3) / 2);
  const rows: ReactNode[] = [
    <DetailRow key="batch" label={tr('batch', 'Batch')}>
      <Link to={batchPath(log.batch_number) ?? '/explorer'} className="text-link hover:underline">{`#${log.batch_number}`}</Link>
    </DetailRow>,
    <DetailRow key="block" label={tr('block', 'Block')}>
      <Link to={blockPath(log.block_number) ?? '/explorer'} className="text-link hover:underline">{`#${log.block_number}`}</Link>
    </DetailRow>,
    <DetailRow key="created" label={tr('created_at', 'Created at')}>
      {time(log.time)}
    </DetailRow>,
    ...shown.map(([name, value]) => (
      <DetailRow key={name} label={labelOf(name, value)} testId={`log-field-${name}`}>
        {valueOf(name, value)}
      </DetailRow>
    )),
  ];
  return (
    <ExplorerFrame testId="log-page" breadcrumbs={[root, { label: `${tr('block', 'Block')} #${log.block_number}` }, { label: tr('log', 'Log') }]}>
      <header data-testid="log-header" className="flex flex-col gap-2">
        <h1 className="font-display text-3xl" data-testid="log-type-long">
          {pubdataTypeLongText(log.pubdata_type)}
        </h1>
        <div className="flex flex-wrap items-center gap-3 text-sm">
          <span data-testid="log-status">{l1 ? <OutsideLink href={l1}>{statusLabel(status)}</OutsideLink> : statusLabel(status)}</span>
          <span className="text-muted">{Number.isFinite(changedAt) ? relativeTimeText(changedAt, now, i18next.language || 'en') : ''}</span>
        </div>
        <div className="flex items-center gap-2">
          <span className="break-all font-mono text-sm" data-testid="log-hash">
            {log.hash}
          </span>
          <button type="button" aria-label={tr('copy', 'Copy')} data-testid="log-copy-hash" onClick={() => void copy()}>
            <Icon name="copy" className="size-4 text-muted" />
          </button>
        </div>
      </header>
      <section data-testid="log-details-card" className="grid gap-x-8 rounded-panel border-[0.5px] border-line bg-overlay px-4 py-2 md:grid-cols-2">
        <div>{rows.slice(0, half)}</div>
        <div>{rows.slice(half)}</div>
      </section>
      {(block.isPending || others.length > 0) && (
        <div className="max-w-[560px]">
          <RowsTable testId="more-logs-table" title={tr('more_logs_in_this_block', 'More logs in this block')} rows={others} columns={columns} rowKey={(l) => l.hash} onOpen={openLog} />
        </div>
      )}
    </ExplorerFrame>
  );
}
Log.displayName = 'Log';
