// Fee-credit leases: the lease dialog (premium accounts), the lease list with its filters and
// remaining bars, and the reward cards.
import { useMemo, useState } from 'react';
import Decimal from 'decimal.js';
import { useAppState } from '../../core/state/app_state';
import { selectFeeTierConfigs, selectTotalEffectiveQrv } from '../../core/state/fee_selectors';
import { tierProgressByStake, type TierProgress } from '../../core/state/calc/fees';
import { formatPercent } from '../../core/state/calc/format';
import { showToastFromError } from '../../services/errors/error_toasts';
import { useBusySend } from '../../ui/components/busy_send';
import { Button } from '../../ui/components/Button';
import { InlineBanner } from '../../ui/components/controls';
import { Modal } from '../../ui/components/Modal';
import { PillTabs } from '../../ui/components/PillTabs';
import { Card, StatLine } from '../../ui/display/stats';
import { tr } from '../../ui/i18n';
import { AmountField } from '../../wallet';
import {
  DAY_MS,
  LATENCY_LEASE_MIN_DAYS,
  MIN_LEASE_FEE_QRV,
  latencyQualifiedQrv,
  leaseFee,
  leaseMessage,
  leaseRemaining,
  qrvNeededForNextTier,
  rewardCards,
  toBaseUnits,
  type LeaseRecord,
  type RewardCard,
} from './model';
import { QLP_ALLOWANCE_PER_QRV } from '../model/shares';
import { openPageSupportChat, supportChatOffered } from '../../wallet';
import { lease } from './actions';
import { qrvText } from './StakeDialogs';
import { useLeaseOptions, useLeases, useQrvDecimals, type StakingView } from './staking_view';

const SYMBOL = 'QRV';
const fromUnits = (units: bigint | string, decimals: number) => new Decimal(units.toString()).div(new Decimal(10).pow(decimals));

/** A premium sub-tier by its place among the premium rows, counted from 1 as the fee schedule counts them. */
function TierBox({ progress, testId }: { progress: TierProgress | null; testId: string }) {
  if (!progress) return <div className="flex-1 rounded-card border border-line p-2 text-sm">-</div>;
  const row = progress.currentTier;
  return (
    <div className="flex flex-1 flex-col gap-0.5 rounded-card border border-line p-2 text-xs" data-testid={testId} data-tier={row.key}>
      <span className="text-sm font-semibold" data-testid={`${testId}-name`}>
        {tr('tier', 'Tier')} {progress.currentIndex + 1}
      </span>
      <span>
        {tr('discount', 'Discount')}: {row.discountPercent}
      </span>
      <span>
        {tr('maker_fee', 'Maker fee')}: {formatPercent(row.maker, 4, 4)}
      </span>
      <span>
        {tr('taker_fee', 'Taker fee')}: {formatPercent(row.taker, 4, 4)}
      </span>
      <span>
        {tr('taker_latency', 'Taker latency')}: {row.takerLatency}
      </span>
    </div>
  );
}

export function LeaseDialog({ view, open, onClose }: { view: StakingView; open: boolean; onClose: () => void }) {
  const decimals = useQrvDecimals();
  const premium = useAppState((s) => s.userTier === 'premium');
  const config = useAppState(selectFeeTierConfigs);
  const effective = useAppState(selectTotalEffectiveQrv);
  const options = useLeaseOptions();
  const shown = useMemo(() => [...(options.data?.options ?? [])].reverse(), [options.data]);
  const [amount, setAmount] = useState('');
  const [picked, setPicked] = useState<number | null>(null);
  const { busy, send } = useBusySend(showToastFromError, onClose);
  const option = shown.find((o) => o.duration_days === picked) ?? shown[0];
  const fee = option && amount !== '' ? leaseFee(amount, option.annual_rate, option.duration_days, decimals) : null;
  const availableUnits = view.qrvAvailable === null ? null : toBaseUnits(view.qrvAvailable, decimals);
  const message = leaseMessage(amount === '' ? null : amount, fee, availableUnits, decimals);
  const rows = config?.premium ?? [];
  const now = tierProgressByStake(rows, effective);
  const after = tierProgressByStake(rows, new Decimal(effective).plus(amount === '' ? 0 : amount).toNumber());
  const needed = after && after.nextIndex !== after.currentIndex ? qrvNeededForNextTier(after.nextTier.stakedQrv, effective, amount === '' ? null : amount) : null;
  const incentives = options.data?.qrv_incentives_account_index;
  const leaseUnits = amount === '' ? null : toBaseUnits(amount, decimals);
  const canSend = premium && !busy && !!option && incentives !== undefined && fee !== null && fee > 0n && message === null && !!leaseUnits && leaseUnits > 0n;

  const confirm = async () => {
    if (!canSend || !option || incentives === undefined || fee === null || !leaseUnits) return;
    await send(() => lease({ accountIndex: view.accountIndex, incentivesAccountIndex: incentives, fee, leaseAmount: leaseUnits, durationDays: option.duration_days }));
  };

  return (
    <Modal open={open} onOpenChange={(next) => !next && !busy && onClose()} preventClose={busy} title={tr('leasing_modal_title', 'Get QRV Fee Credits')} dataTestId="lease-modal">
      <div className="relative flex flex-col gap-3">
        {!premium && (
          <div className="absolute inset-0 z-10 flex flex-col items-center justify-center gap-3 bg-surface/80 p-4 text-center backdrop-blur-sm" data-testid="lease-premium-gate">
            <p className="text-sm">{tr('leasing_premium_tier_description', 'Fee credits are available to premium accounts. Switch your account tier to lease QRV.')}</p>
            <Button variant="primary" size="sm" text={tr('switch_tier', 'Switch tier')} dataTestId="lease-switch-tier" onClick={() => useAppState.setState({ showAccountTierSwitch: true })} />
          </div>
        )}
        <AmountField value={amount} onChange={setAmount} decimals={decimals} max={null} testId="lease-amount" />
        <div className="flex flex-wrap gap-2" data-testid="lease-durations">
          <PillTabs<string>
            items={shown.map((o) => ({ id: String(o.duration_days), label: `${o.duration_days}D`, dataTestId: `lease-duration-${o.duration_days}` }))}
            value={option ? String(option.duration_days) : ''}
            onChange={(id) => setPicked(Number(id))}
          />
        </div>
        <div className="flex items-stretch gap-2" data-testid="lease-tier-impact">
          <TierBox progress={now} testId="lease-tier-now" />
          <span className="self-center">→</span>
          <TierBox progress={after} testId="lease-tier-after" />
        </div>
        <div className="flex justify-between text-xs">
          {needed && needed.gt(0) ? (
            <button type="button" className="text-accent underline" data-testid="lease-qrv-needed" onClick={() => setAmount(new Decimal(amount === '' ? 0 : amount).plus(needed).toFixed())}>
              {tr('qrv_needed_for_next_tier', '{{amount}} QRV needed for the next tier', { amount: needed.toFixed() })}
            </button>
          ) : (
            <span />
          )}
          <button type="button" className="text-accent underline" data-testid="lease-fee-schedule" onClick={() => useAppState.setState({ showFeeTiersModal: true })}>
            {tr('view_fee_schedule', 'View fee schedule')}
          </button>
        </div>
        <div className="flex flex-col divide-y divide-line [&>*]:py-1.5">
          <StatLine dataTestId="lease-credit-amount" label={tr('credit_amount', 'Credit Amount')} value={amount === '' ? '-' : `${amount} ${SYMBOL}`} />
          <StatLine dataTestId="lease-duration" label={tr('duration', 'Duration')} value={option ? `${option.duration_days} ${tr('days', 'days')}` : '-'} />
          <StatLine dataTestId="lease-rate" label={tr('annual_rate', 'Annual Rate')} value={option ? `${option.annual_rate}%` : '-'} />
          <StatLine dataTestId="lease-effective" label={tr('effective_qrv', 'Effective QRV')} value={qrvText(effective)} />
          <StatLine dataTestId="lease-available" label={tr('available_balance', 'Available Balance')} value={qrvText(view.qrvAvailable)} />
          <StatLine dataTestId="lease-fee" valueTestId="lease-fee-value" label={tr('total_upfront_fee', 'Total Upfront Fee')} value={fee === null ? '-' : `${fromUnits(fee, decimals).toFixed(decimals)} ${SYMBOL}`} />
        </div>
        {message && (
          <InlineBanner>
            <span data-testid="lease-message" data-key={message.key}>
              {message.key === 'lease_minimum_fee'
                ? tr('lease_minimum_fee', 'The fee must be at least {{amount}} {{symbol}}', { amount: MIN_LEASE_FEE_QRV, symbol: SYMBOL })
                : tr('insufficient_balance', 'Insufficient balance')}
            </span>
          </InlineBanner>
        )}
        <Button
          variant="primary"
          text={`${tr('confirm_sign_pay', 'Confirm, sign, pay')} ${fee === null ? '' : `${fromUnits(fee, decimals).toFixed(decimals)} ${SYMBOL}`}`}
          disabled={!canSend}
          dataTestId="lease-confirm"
          onClick={() => void confirm()}
        />
      </div>
    </Modal>
  );
}

// ---- the lease list --------------------------------------------------------------------------

type LeaseFilter = 'all' | 'active' | 'expired';
const ACTIVE: readonly LeaseRecord['status'][] = ['leased', 'waiting_fee'];
const inFilter = (f: LeaseFilter, l: LeaseRecord) => f === 'all' || (f === 'active' ? ACTIVE.includes(l.status) : !ACTIVE.includes(l.status));
const dateText = (ms: number) => new Date(ms).toLocaleDateString('en-US', { month: 'short', day: 'numeric', year: 'numeric' });
const STATUS_TEXT: Record<LeaseRecord['status'], [string, string]> = {
  waiting_fee: ['lease_status_waiting_fee', 'Pending Fee'],
  leased: ['active', 'Active'],
  expired: ['expired', 'Expired'],
  canceled: ['canceled', 'Canceled'],
};

export function LeaseList() {
  const decimals = useQrvDecimals();
  const query = useLeases();
  const [filter, setFilter] = useState<LeaseFilter>('all');
  const leases = query.data ?? [];
  const now = Date.now();
  const count = (f: LeaseFilter) => leases.filter((l) => inFilter(f, l)).length;
  const shown = leases.filter((l) => inFilter(filter, l));
  return (
    <div className="flex flex-col gap-2" data-testid="lease-list">
      <PillTabs<LeaseFilter>
        items={(['all', 'active', 'expired'] as const).map((f) => ({ id: f, label: `${tr(f, f)} (${count(f)})`, dataTestId: `lease-filter-${f}` }))}
        value={filter}
        onChange={setFilter}
      />
      {shown.length === 0 ? (
        <p className="p-4 text-center text-sm text-muted" data-testid="lease-list-empty">
          {tr('no_leases', 'No leases yet')}
        </p>
      ) : (
        <table className="w-full text-sm">
          <thead className="text-left text-xs text-dim">
            <tr>
              <th>{tr('credits', 'Credits')}</th>
              <th>{tr('duration', 'Duration')}</th>
              <th>{tr('fee_paid', 'Fee Paid')}</th>
              <th>{tr('period', 'Period')}</th>
              <th>{tr('remaining', 'Remaining')}</th>
              <th>{tr('status', 'Status')}</th>
            </tr>
          </thead>
          <tbody>
            {shown.map((l) => {
              const left = leaseRemaining(l, now);
              const [key, text] = STATUS_TEXT[l.status];
              return (
                <tr key={l.id} data-testid="lease-row" data-status={l.status}>
                  <td>{fromUnits(l.lease_amount, decimals).toFixed(2)}</td>
                  <td>
                    {Math.round((l.end - l.start) / DAY_MS)} {tr('days', 'days')}
                  </td>
                  <td>{fromUnits(l.fee_amount, decimals).toFixed(2)}</td>
                  <td>{`${dateText(l.start)} - ${dateText(l.end)}`}</td>
                  <td data-testid="lease-remaining">
                    {left.over ? (
                      '-'
                    ) : (
                      <span className="flex items-center gap-2">
                        <span className="h-1.5 w-16 rounded bg-fill">
                          <span className={`block h-full rounded ${left.low ? 'bg-orange' : 'bg-accent'}`} style={{ width: `${left.fraction * 100}%` }} />
                        </span>
                        {left.count} {tr(left.unit, left.unit)}
                      </span>
                    )}
                  </td>
                  <td data-testid="lease-status">{tr(key, text)}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </div>
  );
}

// ---- reward cards --------------------------------------------------------------------------

const CARD_TEXT: Record<RewardCard, [string, string, string, string]> = {
  borrowing: ['staking_rewards_borrowing_title', 'QRV Fee Credits', 'staking_rewards_borrowing_description', 'Lease QRV fee credits that count toward your fee tier.'],
  qlp: ['staking_rewards_qlp_title', 'Liquidity Pool Access', 'staking_rewards_qlp_description', 'Deposit up to {{amount}} USDC into the liquidity pool.'],
  discount: ['staking_rewards_discount_title', 'Fee Discounts', 'staking_rewards_discount_description', 'Premium fee schedule discounts.'],
  latency: ['staking_rewards_latency_title', 'Low-latency Access', 'staking_rewards_latency_description', 'Bypass the edge network for lower latency.'],
};

export function RewardCards({ view }: { view: StakingView }) {
  const decimals = useQrvDecimals();
  const effective = useAppState(selectTotalEffectiveQrv);
  const leases = useLeases().data ?? [];
  const staked = view.stakedQrv;
  const qualified = latencyQualifiedQrv(view.effectiveQrv, leases, Date.now(), decimals);
  const cards = rewardCards({ totalEffectiveQrv: effective, stakedQrvByAccount: staked, latencyQualifiedQrv: qualified });
  return (
    <div className="grid gap-3 md:grid-cols-3" data-testid="reward-cards">
      {cards.map((c) => {
        const [titleKey, title, textKey, text] = CARD_TEXT[c.card];
        return (
          <Card key={c.card} dataTestId={`reward-card-${c.card}`}>
            <div className="flex flex-col gap-2" data-eligible={c.eligible}>
              <span className="font-semibold">{tr(titleKey, title)}</span>
              <span className="text-sm text-dim">{tr(textKey, text, { amount: staked.times(QLP_ALLOWANCE_PER_QRV).floor().toFixed(0) })}</span>
              {c.card === 'latency' &&
                (c.eligible && view.isMain && view.exists ? (
                  supportChatOffered() ? (
                    <Button variant="neutral" size="sm" text={tr('contact_support', 'Contact support')} dataTestId="reward-latency-support" onClick={() => void openPageSupportChat('marketMaker')} />
                  ) : (
                    // no support bot in this build: nothing to press
                    <span className="text-xs text-green" data-testid="reward-card-latency-state">
                      {tr('eligible', 'Eligible')}
                    </span>
                  )
                ) : (
                  <span className="text-xs text-muted" data-testid="reward-latency-requirement">
                    {tr('minimum', 'Minimum')}: {c.minimum.toLocaleString('en-US')} {SYMBOL} ·{' '}
                    {tr('staking_rewards_fee_credit_expiry_requirement', 'Fee credits count when they end at least {{days}} days from now.', { days: LATENCY_LEASE_MIN_DAYS })}
                  </span>
                ))}
              {c.card !== 'latency' && (
                <span className={`text-xs ${c.eligible ? 'text-green' : 'text-muted'}`} data-testid={`reward-card-${c.card}-state`}>
                  {c.eligible ? tr('eligible', 'Eligible') : `${tr('minimum', 'Minimum')}: ${c.minimum.toLocaleString('en-US')} ${SYMBOL}`}
                </span>
              )}
            </div>
          </Card>
        );
      })}
      <Card dataTestId="reward-card-coming-soon">
        <span className="text-sm text-muted">{tr('coming_soon', 'Coming soon')}</span>
      </Card>
    </div>
  );
}
