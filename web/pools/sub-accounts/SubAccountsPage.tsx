// The sub-accounts page (/sub-accounts): the summary of equities, the allocation bar of the ten
// largest accounts, and a card per account with its colour, name, badges, transfer and switch.
import { useMemo, useRef } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';
import { useAppState } from '../../core/state/app_state';
import { useAccountList } from '../../core/state/data_hooks';
import { useAccountsEquity } from '../../core/state/equity_hooks';
import { formatUsd } from '../../core/state/calc/format';
import { useFeatureBlock } from '../../core/state/preference_hooks';
import type { ListedAccount } from '../../core/state/account_list';
import type { AccountMetadata } from '../../core/rest';
import { Badge } from '../../ui/components/controls';
import { Button } from '../../ui/components/Button';
import { Card, StatLine } from '../../ui/display/stats';
import { tr } from '../../ui/i18n';
import { useSwitchAccount } from '../../wallet';
import { accountServices } from '../../wallet';
import { allocation } from './model';
import { ColorChooser, CreateSubAccountButton, CreateSubAccountDialog, InlineRename, useAccountMetadata } from './SubAccountViews';
import type { MetadataWrite } from './sub_account_actions';

export const CARD_PX = 87;
export const CARD_OVERSCAN = 10;

const usd = (v: number | null | undefined) => (v === null || v === undefined ? '-' : formatUsd(v));

function nameOf(a: ListedAccount, isMain: boolean, meta: AccountMetadata | undefined): { text: string; key: string | null } {
  if (isMain) return { key: 'main_account', text: 'Main account' };
  const n = meta?.name || a.name;
  return n ? { key: null, text: n } : { key: 'unnamed_account', text: 'Unnamed account' };
}

export default function SubAccountsPage() {
  const { mainAccount, subAccounts, publicPoolAccounts } = useAccountList();
  const accounts = useMemo(() => [...(mainAccount ? [mainAccount] : []), ...subAccounts, ...publicPoolAccounts], [mainAccount, subAccounts, publicPoolAccounts]);
  const equities = useAccountsEquity(accounts);
  const metadata = useAccountMetadata();
  const metaByIndex = useMemo(() => new Map((metadata.data ?? []).map((m) => [m.account_index, m])), [metadata.data]);
  const currentIndex = useAppState((s) => s.accountIndex);
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  const transferBlock = useFeatureBlock('external_transfer');
  const switchBlock = useFeatureBlock('sub_account_switch');
  const switchAccount = useSwitchAccount(accountServices);

  const equityOf = (a: ListedAccount) => equities[a.index]?.totalEquity ?? null;
  const shownName = (a: ListedAccount) => {
    const n = nameOf(a, a.index === mainAccount?.index, metaByIndex.get(a.index));
    return n.key ? tr(n.key, n.text) : n.text;
  };
  const allocationView = allocation(accounts.map((a) => ({ index: a.index, name: shownName(a), color: metaByIndex.get(a.index)?.metadata?.color || null, equity: equityOf(a) })));
  const known = accounts.every((a) => equityOf(a) !== null);
  const sum = (list: readonly ListedAccount[]) => (list.every((a) => equityOf(a) !== null) ? list.reduce((s, a) => s + (equityOf(a) ?? 0), 0) : null);

  const scroll = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({ count: accounts.length, getScrollElement: () => scroll.current, estimateSize: () => CARD_PX, overscan: CARD_OVERSCAN, getItemKey: (i) => accounts[i]?.index ?? i });

  const writeOf = (a: ListedAccount): MetadataWrite => {
    const m = metaByIndex.get(a.index);
    return { mainIndex: mainAccount?.index, target: a.index, current: m ?? { name: a.name ?? '', description: '', metadata: { color: '' }, instance: 0 } };
  };

  return (
    <div data-testid="sub-accounts-page" className="mx-auto flex w-full max-w-[1240px] flex-col gap-4 px-6 py-10">
      <header className="flex flex-wrap items-center justify-between gap-3">
        <h1 className="font-display text-3xl">{tr('sub_accounts', 'Sub-accounts')}</h1>
        <div className="flex gap-2">
          {exists && (
            <Button
              variant="neutral"
              size="sm"
              text={tr('transfer', 'Transfer')}
              disabled={transferBlock.isBlocked}
              disabledTooltip={transferBlock.isBlocked ? tr(transferBlock.tooltipKey ?? '', '') : undefined}
              dataTestId="sub-accounts-transfer"
              onClick={() => useAppState.setState({ showTransferModal: true, transferModalToAccountIndex: 0 })}
            />
          )}
          <CreateSubAccountButton />
        </div>
      </header>
      <div className="grid gap-4 md:grid-cols-4" data-testid="sub-accounts-summary">
        <Card>
          <StatLine dataTestId="sub-accounts-total-equity" label={tr('total_equity', 'Total Equity')} value={usd(known ? sum(accounts) : null)} />
        </Card>
        <Card>
          <StatLine dataTestId="sub-accounts-count" valueTestId="sub-accounts-count-value" label={tr('accounts', 'Accounts')} value={String(accounts.length)} />
        </Card>
        <Card>
          <StatLine dataTestId="sub-accounts-main-equity" label={tr('main_account', 'Main account')} value={usd(mainAccount ? equityOf(mainAccount) : null)} />
        </Card>
        <Card>
          <StatLine dataTestId="sub-accounts-sub-equity" label={tr('sub_accounts', 'Sub-accounts')} value={usd(sum(subAccounts))} />
        </Card>
      </div>
      <Card title={tr('equity_allocation', 'Equity Allocation')} dataTestId="sub-accounts-allocation">
        <div className="flex h-3 w-full overflow-hidden rounded bg-fill" data-testid="allocation-bar">
          {allocationView.segments.map((s) => (
            <span key={s.index} style={{ width: `${s.width * 100}%`, background: s.color }} data-testid="allocation-segment" />
          ))}
        </div>
        <div className="mt-2 flex flex-wrap gap-3 text-xs">
          {allocationView.legend.map((l) => (
            <span key={l.index} className="flex items-center gap-1" data-testid="allocation-legend">
              <span className="inline-block size-2 rounded-full" style={{ background: l.color }} />
              {l.name} {l.percent}
            </span>
          ))}
          {allocationView.more > 0 && (
            <span className="text-muted" data-testid="allocation-more">
              +{allocationView.more} {tr('more', 'more')}
            </span>
          )}
        </div>
      </Card>
      <div ref={scroll} className="max-h-[70vh] overflow-auto" data-testid="sub-accounts-list">
        <div style={{ height: virtualizer.getTotalSize(), position: 'relative' }}>
          {virtualizer.getVirtualItems().map((item) => {
            const a = accounts[item.index];
            const isMain = a.index === mainAccount?.index;
            const isPool = publicPoolAccounts.some((p) => p.index === a.index);
            const equity = equityOf(a);
            const total = known ? sum(accounts) : null;
            const share = equity !== null && total ? (equity / total) * 100 : null;
            const write = writeOf(a);
            const current = a.index === currentIndex;
            return (
              <div
                key={item.key}
                className="absolute left-0 right-0 flex items-center gap-3 border-b border-line px-2"
                style={{ top: item.start, height: CARD_PX }}
                data-testid={`sub-account-card-${a.index}`}
              >
                <ColorChooser write={write} loaded={metadata.isSuccess} />
                <div className="flex min-w-0 flex-1 flex-col">
                  <span className="flex items-center gap-2">
                    {isMain ? <span data-testid={`account-name-${a.index}`}>{shownName(a)}</span> : <InlineRename write={write} shown={shownName(a)} />}
                    <Badge
                      text={isMain ? tr('account_type_main_title', 'Main') : isPool ? tr('account_type_public_title', 'Public Pool') : tr('account_type_sub_title', 'Sub-account')}
                      color="gray"
                    />
                    {current && <span data-testid={`sub-account-active-${a.index}`}><Badge text={tr('active', 'Active')} color="green" /></span>}
                  </span>
                  <span className="text-sm text-dim tabular-nums">
                    {usd(equity)} · {share === null ? '-' : `${share.toFixed(1)}%`} {tr('percent_of_equity', 'of equity')}
                  </span>
                </div>
                {exists && (
                  <div className="flex gap-2">
                    <Button
                      variant="neutral"
                      size="sm"
                      text={tr('transfer', 'Transfer')}
                      disabled={isPool || switchAccount.isPending}
                      dataTestId={`sub-account-transfer-${a.index}`}
                      onClick={() => useAppState.setState({ showTransferModal: true, transferModalToAccountIndex: current ? 0 : a.index })}
                    />
                    <Button
                      variant="neutral"
                      size="sm"
                      text={tr('switch', 'Switch')}
                      disabled={current || switchAccount.isPending || switchBlock.isBlocked}
                      dataTestId={`sub-account-switch-${a.index}`}
                      onClick={() => switchAccount.mutate(a)}
                    />
                  </div>
                )}
              </div>
            );
          })}
        </div>
      </div>
      <CreateSubAccountDialog />
    </div>
  );
}
SubAccountsPage.displayName = 'SubAccountsPage';
