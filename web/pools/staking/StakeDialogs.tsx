// Stake and unstake: what may go in or come out, the lockup, every message, and the shares the
// amount mints or burns.
import { useState } from 'react';
import Decimal from 'decimal.js';
import { numberFormatter } from '../../core/state/calc/format';
import { Button } from '../../ui/components/Button';
import { InlineBanner } from '../../ui/components/controls';
import { Modal } from '../../ui/components/Modal';
import { StatLine } from '../../ui/display/stats';
import { tr } from '../../ui/i18n';
import { AmountField } from '../../wallet';
import { useBusySend } from '../../ui/components/busy_send';
import { showToastFromError } from '../../services/errors/error_toasts';
import { durationText } from '../PoolFundsDialogs';
import { MIN_STAKE_QRV, stakeMessage, stakeShares, unstakeMessage, unstakePlan, unstakeShares } from './model';
import { stake, unstake } from './actions';
import type { StakingView } from './staking_view';

const SYMBOL = 'QRV';
const floorCents = (v: Decimal.Value) => new Decimal(v).toDecimalPlaces(2, Decimal.ROUND_DOWN).toFixed(2);
/** a QRV amount floored to 2 decimals (in decimal arithmetic), then grouped by the shared number formatter */
export const qrvText = (v: Decimal.Value | null) => (v === null ? '-' : `${numberFormatter({ minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(new Decimal(v).toDecimalPlaces(2, Decimal.ROUND_DOWN).toNumber())} ${SYMBOL}`);

export function StakeDialog({ view, open, onClose }: { view: StakingView; open: boolean; onClose: () => void }) {
  const [amount, setAmount] = useState('');
  const { busy, send } = useBusySend(showToastFromError, onClose);
  const available = view.qrvAvailable;
  const message = stakeMessage(amount === '' ? null : amount, available);
  const shares = view.price && amount !== '' ? stakeShares(amount, view.price, view.maxShares) : new Decimal(0);
  const canSend = !view.frozen && !!view.price && amount !== '' && message === null && shares.gt(0) && !busy;
  const submit = () => send(() => stake({ accountIndex: view.accountIndex, poolIndex: view.poolIndex, shares }));
  return (
    <Modal open={open} onOpenChange={(next) => !next && !busy && onClose()} preventClose={busy} title={tr('stake', 'Stake')} dataTestId="stake-modal">
      {view.frozen ? (
        <p className="text-sm text-dim" data-testid="staking-frozen-description">
          {tr('staking_pool_frozen_description', 'The staking pool is frozen: it takes no new stakes. You can still unstake.')}
        </p>
      ) : (
        <div className="flex flex-col gap-3">
          <div className="flex flex-col divide-y divide-line [&>*]:py-1.5">
            <StatLine dataTestId="stake-available" valueTestId="stake-available-value" label={tr('available_to_stake', 'Available to Stake')} value={qrvText(available ?? 0)} />
            <StatLine dataTestId="stake-balance" label={tr('total_balance', 'Total Balance')} value={qrvText(view.qrvTotal ?? 0)} />
            <StatLine
              dataTestId="stake-lockup"
              label={tr('lockup_period', 'Lockup Period')}
              value={durationText(view.lockupMs)}
              info={tr('unstake_pending_notice', 'Unstaked QRV stays pending for {{duration}} before it returns to your balance.', { duration: durationText(view.lockupMs) })}
            />
          </div>
          <AmountField value={amount} onChange={setAmount} decimals={2} max={available === null ? null : floorCents(available)} testId="stake-amount" />
          {message && (
            <InlineBanner>
              <span data-testid="stake-message" data-key={message.key}>
                {message.key === 'insufficient_funds' ? tr('insufficient_funds', 'Insufficient funds') : `${tr('min_stake', 'Minimum stake:')} ${MIN_STAKE_QRV} ${SYMBOL}`}
              </span>
            </InlineBanner>
          )}
          <Button variant="primary" text={tr('stake', 'Stake')} disabled={!canSend} dataTestId="stake-submit" onClick={() => void submit()} />
        </div>
      )}
    </Modal>
  );
}

export function UnstakeDialog({ view, open, onClose }: { view: StakingView; open: boolean; onClose: () => void }) {
  const [amount, setAmount] = useState('');
  const [usedMax, setUsedMax] = useState(false);
  const { busy, send } = useBusySend(showToastFromError, onClose);
  const price = view.price;
  const plan = price ? unstakePlan({ heldShares: view.heldShares, price, qlpPrincipal: view.qlpPrincipal }) : null;
  const message = plan ? unstakeMessage(amount === '' ? null : amount, plan) : null;
  const shares = plan && price ? unstakeShares(amount === '' ? null : amount, price, plan, usedMax) : new Decimal(0);
  const canSend = !!plan && !busy && shares.gt(0) && (plan.unstakeAllOnly || (amount !== '' && message === null));
  const submit = () => send(() => unstake({ accountIndex: view.accountIndex, poolIndex: view.poolIndex, shares }));
  return (
    <Modal open={open} onOpenChange={(next) => !next && !busy && onClose()} preventClose={busy} title={tr('unstake', 'Unstake')} dataTestId="unstake-modal">
      <div className="flex flex-col gap-3">
        <div className="flex flex-col divide-y divide-line [&>*]:py-1.5">
          <StatLine dataTestId="unstake-staked" label={tr('staked', 'Staked')} value={qrvText(plan?.heldValue ?? null)} />
          {plan && plan.backing.gt(0) && (
            <StatLine
              dataTestId="unstake-backing"
              label={tr('min_staking_req', 'Min. Staking Req.')}
              value={qrvText(plan.backing)}
              info={tr('unstaking_qlp_deposit_rule_user', '{{amount}} stays staked to back your liquidity pool deposit (1 QRV per 10 USDC).', { amount: qrvText(plan.backing) })}
            />
          )}
          <StatLine dataTestId="unstake-available" valueTestId="unstake-available-value" label={tr('available_to_unstake', 'Available to Unstake')} value={qrvText(plan?.available ?? null)} />
          <StatLine dataTestId="unstake-lockup" label={tr('lockup_period', 'Lockup Period')} value={durationText(view.lockupMs)} />
        </div>
        {plan?.unstakeAllOnly ? (
          <Button variant="primary" text={tr('unstake_all', 'Unstake all')} disabled={busy || plan.freeShares.lte(0)} dataTestId="unstake-all" onClick={() => void submit()} />
        ) : (
          <>
            <AmountField
              value={amount}
              onChange={(v) => {
                setAmount(v);
                setUsedMax(!!plan && v === floorCents(plan.available));
              }}
              decimals={2}
              max={plan ? floorCents(plan.available) : null}
              testId="unstake-amount"
            />
            {message && (
              <InlineBanner>
                <span data-testid="unstake-message" data-key={message.key}>
                  {message.key === 'insufficient_funds' ? tr('insufficient_funds', 'Insufficient funds') : `${tr('min_unstake_amount', 'Minimum unstake amount is')} ${MIN_STAKE_QRV} ${SYMBOL}`}
                </span>
              </InlineBanner>
            )}
            <Button variant="primary" text={tr('unstake', 'Unstake')} disabled={!canSend} dataTestId="unstake-submit" onClick={() => void submit()} />
          </>
        )}
      </div>
    </Modal>
  );
}
