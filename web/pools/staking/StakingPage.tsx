// The staking page (/staking): stake, unstake and fee-credit actions, the staking pool's TVL chart,
// its details, and the tabs (rewards, fee credits, activity, pending unstakes).
import { useEffect, useMemo, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useAppState } from '../../core/state/app_state';
import { PERIODS, type Period } from '../../core/state/preferences';
import { TxType } from '../../core/signing/pipeline/tx_kinds';
import { Button } from '../../ui/components/Button';
import { PillTabs } from '../../ui/components/PillTabs';
import { Card, StatLine } from '../../ui/display/stats';
import { chartPalette } from '../../ui/tokens/palettes';
import { tr } from '../../ui/i18n';
import { useAccountPnl, useQueryRange } from '../../portfolio';
import { useDocumentTheme } from '../../portfolio';
import { chartOption } from '../../portfolio';
import { SeriesChartBody } from '../../portfolio';
import { chartSeries } from '../../portfolio';
import { PeriodPicker } from '../../portfolio';
import type { Timeline } from '../../portfolio';
import type { DateRange } from '../../core/state/preferences';
import type Decimal from 'decimal.js';
import { stakingTxQrv, unlockProgress } from './model';
import { StakeDialog, UnstakeDialog, qrvText } from './StakeDialogs';
import { LeaseDialog, LeaseList, RewardCards } from './LeaseViews';
import { PENDING_REFRESH_MS, useStakingTxs, useStakingView, type StakingView } from './staking_view';

/** the TVL chart offers every period but the single day */
const TVL_PERIODS: readonly Period[] = PERIODS.filter((p) => p !== '1d');

function TvlChart({ poolIndex }: { poolIndex: number }) {
  const [timeline, setTimeline] = useState<Timeline>('1m');
  const [custom, setCustom] = useState<DateRange | undefined>(undefined);
  const range = useQueryRange(timeline, custom);
  const query = useAccountPnl(poolIndex, range);
  const theme = useDocumentTheme();
  const series = useMemo(
    () => (query.data ? chartSeries(query.data.points, { tab: 'balance', type: 'total', resolution: range.resolution, start: range.startTimestamp, isPoolAccount: true, partnerEdition: false }) : []),
    [query.data, range.resolution, range.startTimestamp],
  );
  const option = useMemo(() => chartOption({ tab: 'balance', series, timeline, palette: chartPalette(theme) }), [series, timeline, theme]);
  return (
    <Card title={tr('tvl', 'TVL')} dataTestId="staking-tvl">
      <PeriodPicker
        timeline={timeline}
        range={custom}
        periods={TVL_PERIODS}
        onSelect={(next) => {
          if (typeof next === 'string') setTimeline(next);
          else {
            setCustom(next);
            setTimeline('custom');
          }
        }}
        testId="staking-tvl-period"
      />
      <div className="relative mt-2 h-[240px]">
        <SeriesChartBody pending={query.isPending} empty={series.length === 0} option={option} chartTestId="staking-tvl-chart" emptyTestId="staking-tvl-empty" />
      </div>
    </Card>
  );
}

function Details({ view }: { view: StakingView }) {
  const [tab, setTab] = useState<'details' | 'about'>('details');
  const pool = view.pool;
  return (
    <Card dataTestId="staking-details">
      <PillTabs<'details' | 'about'>
        items={[
          { id: 'details', label: tr('details', 'Details'), dataTestId: 'staking-details-tab' },
          { id: 'about', label: tr('about', 'About'), dataTestId: 'staking-about-tab' },
        ]}
        value={tab}
        onChange={setTab}
      />
      <div className="mt-3 flex flex-col divide-y divide-line [&>*]:py-1.5">
        {tab === 'details' ? (
          <>
            <StatLine dataTestId="staking-total-staked" label={tr('total_staked', 'Total Staked')} value={qrvText(pool?.assets?.find((a) => a.asset_id === 2)?.balance ?? null)} />
            <StatLine dataTestId="staking-share-price" label={tr('share_price', 'Share Price')} value={view.price ? `${view.price.toSignificantDigits(6).toFixed()} QRV` : '-'} />
            <StatLine dataTestId="staking-your-stake" valueTestId="staking-your-stake-value" label={tr('your_stake', 'Your Stake')} value={view.exists ? qrvText(view.stakedQrv) : '-'} />
            <StatLine dataTestId="staking-leader" label={tr('leader', 'Leader')} value={pool?.l1_address ?? '-'} mono />
          </>
        ) : (
          <p className="text-sm text-dim" data-testid="staking-about">
            {tr('staking_about', 'Stake QRV to raise your fee tier, open liquidity pool deposits (10 USDC per staked QRV) and unlock rewards. Unstaked QRV returns after the lockup period.')}
          </p>
        )}
      </div>
    </Card>
  );
}

function PendingUnstakes({ view }: { view: StakingView }) {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const t = setInterval(() => setNow(Date.now()), PENDING_REFRESH_MS);
    return () => clearInterval(t);
  }, []);
  if (view.pendingUnlocks.length === 0) {
    return (
      <p className="p-4 text-center text-sm text-muted" data-testid="pending-unstakes-empty">
        {tr('no_pending_unstakes', 'No pending unstakes')}
      </p>
    );
  }
  return (
    <div className="flex flex-col divide-y divide-line" data-testid="pending-unstakes">
      {view.pendingUnlocks.map((u, i) => {
        const p = unlockProgress(u.unlock_timestamp, now, view.lockupMs);
        return (
          <div key={`${u.unlock_timestamp}-${i}`} className="flex items-center gap-4 py-2 text-sm" data-testid="pending-unstake-row">
            <span className="w-32 tabular-nums" data-testid="pending-unstake-amount">
              {qrvText(u.amount)}
            </span>
            <span className="w-24" data-testid="pending-unstake-days">
              {p.daysLeft} {tr('days', 'days')}
            </span>
            <span className="w-32 text-dim">{new Date(u.unlock_timestamp).toLocaleDateString('en-US', { month: 'short', day: 'numeric', year: 'numeric' })}</span>
            <span className="h-1.5 flex-1 rounded bg-fill">
              <span className="block h-full rounded bg-accent" style={{ width: `${p.progress}%` }} />
            </span>
          </div>
        );
      })}
    </div>
  );
}

function Activity({ accountIndex, enabled, price, testId }: { accountIndex: number; enabled: boolean; price: Decimal | null; testId: string }) {
  const query = useStakingTxs(accountIndex, enabled);
  const txs = query.data ?? [];
  if (txs.length === 0) {
    return (
      <p className="p-4 text-center text-sm text-muted" data-testid={`${testId}-empty`}>
        {tr('no_activity', 'No activity yet')}
      </p>
    );
  }
  return (
    <table className="w-full text-sm" data-testid={testId}>
      <thead className="text-left text-xs text-dim">
        <tr>
          <th>{tr('type', 'Type')}</th>
          <th>{tr('amount', 'Amount')}</th>
          <th>{tr('account', 'Account')}</th>
          <th>{tr('time', 'Time')}</th>
        </tr>
      </thead>
      <tbody>
        {txs.map((tx) => (
          <tr key={tx.hash} data-testid={`${testId}-row`}>
            <td>{tx.type === TxType.L2StakeAssets ? tr('stake', 'Stake') : tr('unstake', 'Unstake')}</td>
            <td className="tabular-nums" data-testid={`${testId}-amount`}>
              {qrvText(stakingTxQrv(tx.info, price))}
            </td>
            <td>#{tx.account_index}</td>
            <td>{tx.executed_at ? new Date(Number(tx.executed_at)).toLocaleString('en-US') : '-'}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

type StakingTab = 'rewards' | 'qrv_fee_credits' | 'staking_activity' | 'my_activity' | 'pending_unstakes';

export default function StakingPage() {
  const view = useStakingView();
  const existence = useAppState((s) => s.accountExistence);
  const client = useQueryClient();
  const [tab, setTab] = useState<StakingTab>('rewards');
  const [dialog, setDialog] = useState<'stake' | 'unstake' | 'lease' | null>(null);
  // the pending unstakes come from the account record: read it again every minute while shown
  useEffect(() => {
    const t = setInterval(() => void client.invalidateQueries({ queryKey: ['account'] }), PENDING_REFRESH_MS);
    return () => clearInterval(t);
  }, [client]);
  const showActions = existence !== 'GeoBlocked' && !view.isPool;
  const tabs: { id: StakingTab; label: string }[] = [
    { id: 'rewards', label: tr('rewards', 'Rewards') },
    { id: 'qrv_fee_credits', label: tr('qrv_fee_credits', 'QRV Fee Credits') },
    { id: 'staking_activity', label: tr('staking_activity', 'Staking Activity') },
    { id: 'my_activity', label: tr('my_activity', 'My Activity') },
    { id: 'pending_unstakes', label: `${tr('pending_unstakes', 'Pending Unstakes')} (${view.pendingUnlocks.length})` },
  ];
  return (
    <div data-testid="staking-page" className="mx-auto flex w-full max-w-[1240px] flex-col gap-4 px-6 py-10">
      <header className="flex flex-wrap items-center justify-between gap-3">
        <h1 className="font-display text-3xl">{tr('staking', 'Staking')}</h1>
        {showActions && (
          <div className="flex flex-wrap gap-2">
            <Button
              variant="neutral"
              size="sm"
              text={tr('qrv_fee_credits', 'QRV Fee Credits')}
              dataTestId="staking-open-credits"
              onClick={() => setTab('qrv_fee_credits')}
            />
            <Button variant="neutral" size="sm" text={tr('unstake', 'Unstake')} disabled={!view.exists || view.heldShares <= 0} dataTestId="staking-unstake" onClick={() => setDialog('unstake')} />
            <Button variant="primary" size="sm" text={tr('stake', 'Stake')} disabled={!view.exists} dataTestId="staking-stake" onClick={() => setDialog('stake')} />
          </div>
        )}
      </header>
      <div className="grid gap-4 md:grid-cols-[2fr_1fr]">
        <TvlChart poolIndex={view.poolIndex} />
        <Details view={view} />
      </div>
      <Card>
        <PillTabs<StakingTab> items={tabs.map((t) => ({ ...t, dataTestId: `staking-tab-${t.id}` }))} value={tab} onChange={setTab} />
        <div className="mt-3">
          {tab === 'rewards' && <RewardCards view={view} />}
          {tab === 'qrv_fee_credits' && (
            <div className="flex flex-col gap-3">
              {view.exists && <Button variant="primary" size="sm" text={tr('get_credits', 'Get Credits')} dataTestId="staking-get-credits" onClick={() => setDialog('lease')} />}
              <LeaseList />
            </div>
          )}
          {tab === 'staking_activity' && <Activity accountIndex={view.poolIndex} enabled price={view.price} testId="staking-pool-activity" />}
          {tab === 'my_activity' && <Activity accountIndex={view.accountIndex} enabled={view.exists} price={view.price} testId="staking-my-activity" />}
          {tab === 'pending_unstakes' && <PendingUnstakes view={view} />}
        </div>
      </Card>
      {dialog === 'stake' && <StakeDialog view={view} open onClose={() => setDialog(null)} />}
      {dialog === 'unstake' && <UnstakeDialog view={view} open onClose={() => setDialog(null)} />}
      {dialog === 'lease' && <LeaseDialog view={view} open onClose={() => setDialog(null)} />}
    </div>
  );
}
StakingPage.displayName = 'StakingPage';

