// The portfolio's own tabs after the shared account tables, in their fixed order.
import type { ExtraTab } from '../../trade';
import { TransferHistoryTable } from '../../trade';
import { DepositsTable, LiquidationsTable, PoolHoldingsTable, WithdrawalsTable } from './HistoryTables';

export const PORTFOLIO_TABS: readonly ExtraTab[] = [
  { id: 'liquidations', label: 'liquidations', render: (accountIndex) => <LiquidationsTable accountIndex={accountIndex} /> },
  { id: 'public_pools', label: 'public_pools', render: (accountIndex) => <PoolHoldingsTable accountIndex={accountIndex} /> },
  { id: 'deposits', label: 'deposits', render: (accountIndex) => <DepositsTable accountIndex={accountIndex} /> },
  { id: 'withdrawals', label: 'withdrawals', render: (accountIndex) => <WithdrawalsTable accountIndex={accountIndex} /> },
  { id: 'transfers', label: 'transfers', render: (accountIndex) => <TransferHistoryTable accountIndex={accountIndex} allowActions={false} /> },
];
