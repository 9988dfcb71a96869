// Deposit into and withdraw from a pool: what may go in or come out, every message, and the mint
// or burn with the shares the amount buys or sells.
import { useState } from 'react';
import { Link } from 'react-router';
import Decimal from 'decimal.js';
import { formatPercent, formatUsd } from '../core/state/calc/format';
import { Button } from '../ui/components/Button';
import { InlineBanner } from '../ui/components/controls';
import { Modal } from '../ui/components/Modal';
import { StatLine } from '../ui/display/stats';
import { tr } from '../ui/i18n';
import { AmountField } from '../wallet';
import { depositToPool, withdrawFromPool } from './actions';
import { useBusySend } from '../ui/components/busy_send';
import { showToastFromError } from '../services/errors/error_toasts';
import {
  capacityUsed,
  depositMessage,
  depositShares,
  MIN_POOL_AMOUNT_USDC,
  QLP_ALLOWANCE_PER_QRV,
  withdrawMessage,
  withdrawPlan,
  withdrawShares,
  type DepositMessage,
  type WithdrawMessage,
} from './model/shares';
import type { PoolView } from './pool_view';

const usd = (v: Decimal.Value | null) => (v === null ? '-' : formatUsd(new Decimal(v).toNumber()));
const floorCents = (v: Decimal) => v.toDecimalPlaces(2, Decimal.ROUND_DOWN).toFixed(2);

/** A duration as "3m", "1h 5m", "2d 4h". */
export function durationText(ms: number): string {
  const minutes = Math.ceil(ms / 60_000);
  const d = Math.floor(minutes / 1440);
  const h = Math.floor((minutes % 1440) / 60);
  const m = minutes % 60;
  return [d ? `${d}d` : '', h ? `${h}h` : '', m || (!d && !h) ? `${m}m` : ''].filter(Boolean).join(' ');
}

function StakingLink() {
  return (
    <Link to="/staking" className="text-accent underline" data-testid="staking-link">
      {tr('staking', 'Staking')}
    </Link>
  );
}

function depositMessageText(m: DepositMessage): string {
  switch (m.key) {
    case 'operator_share_rate_too_low':
      return tr('operator_share_rate_too_low', 'The operator’s share is at its minimum; the pool takes no deposits until it rises.');
    case 'insufficient_funds':
      return tr('insufficient_funds', 'Insufficient funds');
    case 'qlp_deposit_limit_remaining':
      return tr('qlp_deposit_limit_remaining', 'You can deposit {{remaining}} more of your {{limit}} limit ({{allowance}} USDC per staked QRV).', {
        remaining: usd(m.remaining),
        limit: usd(m.limit),
        allowance: QLP_ALLOWANCE_PER_QRV,
      });
    case 'qlp_zero_deposit_limit':
      return tr('qlp_zero_deposit_limit', 'You have used your {{limit}} deposit limit ({{allowance}} USDC per staked QRV). Stake more QRV to deposit more.', {
        limit: usd(m.limit),
        allowance: QLP_ALLOWANCE_PER_QRV,
      });
    case 'min_deposit_usd':
      return tr('min_deposit_usd', 'The minimum deposit is {{amount}} USDC', { amount: MIN_POOL_AMOUNT_USDC });
  }
}

export function DepositDialog({ view, open, onClose, initialAmount }: { view: PoolView; open: boolean; onClose: () => void; initialAmount?: string }) {
  const [amount, setAmount] = useState(initialAmount ?? '');
  const [usedMax, setUsedMax] = useState(false);
  const { busy, send } = useBusySend(showToastFromError, onClose);
  const { info, price, isQlp, maxMint, availableToDeposit, holding, available, maxQlpAmount, cooldownMs } = view;
  const qlp = isQlp && maxQlpAmount !== null ? { maxAmount: maxQlpAmount, principal: holding?.principal ?? 0 } : null;
  const message = depositMessage({ amount: amount === '' ? null : amount, availableToDeposit, balance: available, info, isOperator: view.isOperator, qlp });
  const capacity = capacityUsed(info);
  const shares = price && amount !== '' ? depositShares(amount, price, maxMint, usedMax) : new Decimal(0);
  const canSend = !view.frozen && !!price && amount !== '' && message === null && shares.gt(0) && !busy;

  const submit = () => send(() => depositToPool({ accountIndex: view.accountIndex, poolIndex: view.poolIndex, shares }));

  return (
    <Modal open={open} onOpenChange={(next) => !next && !busy && onClose()} preventClose={busy} title={tr('deposit_funds', 'Deposit Funds')} dataTestId="pool-deposit-modal">
      {view.frozen ? (
        <p className="text-sm text-dim" data-testid="pool-frozen-description">
          {tr('public_pool_frozen_description', 'This pool is frozen: it takes no deposits. Holders can still withdraw.')}
        </p>
      ) : (
        <div className="flex flex-col gap-3">
          <div className="flex flex-col divide-y divide-line [&>*]:py-1.5">
            <StatLine dataTestId="deposit-available" valueTestId="deposit-available-value" label={tr('available_to_deposit', 'Available to Deposit')} value={usd(floorCents(availableToDeposit))} />
            {isQlp && (
              <>
                <StatLine dataTestId="deposit-balance" label={tr('available_balance', 'Available Balance')} value={usd(available)} />
                <StatLine
                  dataTestId="deposit-max-limit"
                  valueTestId="deposit-max-limit-value"
                  label={tr('max_deposit_limit', 'Max Deposit Limit')}
                  value={usd(maxQlpAmount)}
                  info={tr('public_pool_staking_deposit_rule_user', 'You can deposit {{allowance}} USDC for every QRV you stake.', { allowance: QLP_ALLOWANCE_PER_QRV })}
                />
                <StatLine
                  dataTestId="deposit-cooldown"
                  label={tr('cooldown_period', 'Cooldown Period')}
                  value={durationText(cooldownMs)}
                  info={tr('qlp_deposit_pending_notice', 'Deposits can be withdrawn after {{duration}}.', { duration: durationText(cooldownMs) })}
                />
              </>
            )}
            {capacity !== null && <StatLine dataTestId="deposit-capacity" label={tr('capacity_used', 'Capacity Used')} value={formatPercent(capacity.toNumber(), 0, 2)} />}
          </div>
          <AmountField
            value={amount}
            onChange={(v) => {
              setAmount(v);
              setUsedMax(v === floorCents(availableToDeposit));
            }}
            decimals={2}
            max={floorCents(availableToDeposit)}
            testId="pool-deposit-amount"
          />
          {message && (
            <InlineBanner>
              <span data-testid="pool-deposit-message" data-key={message.key}>
                {depositMessageText(message)}
              </span>{' '}
              {(message.key === 'qlp_deposit_limit_remaining' || message.key === 'qlp_zero_deposit_limit') && <StakingLink />}
            </InlineBanner>
          )}
          {!holding?.shares && !view.isOperator && (
            <InlineBanner variant="neutral">
              <span data-testid="pool-disclaimer">{tr('public_pool_disclaimer', 'Pools trade with the money in them and can lose it. Deposit only what you can afford to lose.')}</span>
            </InlineBanner>
          )}
          <Button variant="primary" text={tr('deposit', 'Deposit')} disabled={!canSend} dataTestId="pool-deposit-submit" onClick={() => void submit()} />
        </div>
      )}
    </Modal>
  );
}

function withdrawMessageText(m: WithdrawMessage): string {
  switch (m.key) {
    case 'withdraw_modal_min_withdraw_error_symbol':
      return tr('withdraw_modal_min_withdraw_error_symbol', 'The minimum withdrawal is {{amount}} {{symbol}}', { amount: MIN_POOL_AMOUNT_USDC, symbol: 'USDC' });
    case 'insufficient_funds':
      return tr('insufficient_funds', 'Insufficient funds');
    case 'public_pool_too_much_equity':
      return tr('public_pool_too_much_equity', 'The pool has {{amount}} free to pay out right now; the rest is in use by its positions.', { amount: usd(m.amount) });
  }
}

export function WithdrawDialog({ view, open, onClose }: { view: PoolView; open: boolean; onClose: () => void }) {
  const [amount, setAmount] = useState('');
  const [usedMax, setUsedMax] = useState(false);
  const { busy, send } = useBusySend(showToastFromError, onClose);
  const { price, maxBurn, holding, poolAvailable, info } = view;
  const held = holding?.shares ?? 0;
  const plan = withdrawPlan({
    price,
    maxShares: maxBurn,
    held,
    poolAvailable,
    cooldown: view.isQlp && holding ? { entryTimestamp: holding.entryTimestamp, periodMs: view.cooldownMs } : null,
    now: Date.now(),
  });
  const blocked = plan.cooldownLeftMs > 0;
  const message = plan.withdrawAllOnly ? null : withdrawMessage(amount === '' ? null : amount, plan, poolAvailable);
  const sharesOf = (): Decimal => {
    if (plan.withdrawAllOnly) return Decimal.min(maxBurn, held);
    if (!price || amount === '') return new Decimal(0);
    return withdrawShares(amount, price, maxBurn, plan, usedMax);
  };
  const shares = sharesOf();
  const canSend = !blocked && !busy && shares.gt(0) && (plan.withdrawAllOnly || (amount !== '' && (message === null || message.key === 'public_pool_too_much_equity') && !new Decimal(amount).gt(plan.maxAmount.plus('0.0099'))));

  const submit = () => send(() => withdrawFromPool({ accountIndex: view.accountIndex, poolIndex: view.poolIndex, shares }));

  return (
    <Modal open={open} onOpenChange={(next) => !next && !busy && onClose()} preventClose={busy} title={tr('withdraw_funds', 'Withdraw Funds')} dataTestId="pool-withdraw-modal">
      <div className="flex flex-col gap-3">
        <StatLine
          dataTestId="withdraw-available"
          valueTestId="withdraw-available-value"
          label={tr('available_to_withdraw', 'Available to Withdraw')}
          value={usd(floorCents(plan.available))}
          info={
            plan.limited
              ? tr('public_pool_withdraw_withdraw_limit', 'You can withdraw {{amount}} while keeping the minimum operator share of {{minOperatorShareRate}}%.', {
                  amount: usd(floorCents(plan.available)),
                  minOperatorShareRate: info?.min_operator_share_rate ?? 0,
                })
              : undefined
          }
        />
        {blocked && (
          <InlineBanner variant="warning">
            <span data-testid="pool-withdraw-cooldown">{tr('qlp_withdraw_pending_notice', 'Your last deposit can be withdrawn in {{duration}}.', { duration: durationText(plan.cooldownLeftMs) })}</span>
          </InlineBanner>
        )}
        {plan.withdrawAllOnly ? (
          <Button variant="primary" text={tr('withdraw_all', 'Withdraw all')} disabled={blocked || busy || maxBurn.isZero()} dataTestId="pool-withdraw-all" onClick={() => void submit()} />
        ) : (
          <>
            <AmountField
              value={amount}
              onChange={(v) => {
                setAmount(v);
                setUsedMax(v === floorCents(plan.maxAmount));
              }}
              decimals={2}
              max={floorCents(plan.maxAmount)}
              testId="pool-withdraw-amount"
            />
            {message && (
              <InlineBanner variant={message.key === 'public_pool_too_much_equity' ? 'warning' : 'danger'}>
                <span data-testid="pool-withdraw-message" data-key={message.key}>
                  {withdrawMessageText(message)}
                </span>
              </InlineBanner>
            )}
            <Button variant="primary" text={tr('withdraw', 'Withdraw')} disabled={!canSend} dataTestId="pool-withdraw-submit" onClick={() => void submit()} />
          </>
        )}
        <span className="text-xs text-muted" data-testid="pool-withdraw-shares">
          {shares.toFixed(0)} {tr('shares', 'shares')}
        </span>
      </div>
    </Modal>
  );
}
