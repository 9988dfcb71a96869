// Creating a pool: the button (a switch to the main account on a sub-account, "authenticate"
// without a trading key), the access note with the support chat, and the form.
import { useState } from 'react';
import { useNavigate } from 'react-router';
import Decimal from 'decimal.js';
import { showToastFromError } from '../services/errors/error_toasts';
import { useAppState } from '../core/state/app_state';
import { useAccountList, useAccountLimitsQuery } from '../core/state/data_hooks';
import { sanitizeNumericInput } from '../core/state/calc/amounts';
import { Button } from '../ui/components/Button';
import { useBusySend } from '../ui/components/busy_send';
import { Input, InlineBanner } from '../ui/components/controls';
import { PoolTextFields } from './PoolTextFields';
import { Modal } from '../ui/components/Modal';
import { tr } from '../ui/i18n';
import { useSwitchAccount } from '../wallet';
import { accountServices } from '../wallet';
import { createPool, pageCreatePoolDeps } from './actions';
import {
  clampMinOperatorShare,
  clampOperatorFee,
  createFormValid,
  DEFAULT_OPERATOR_FEE_PERCENT,
  MIN_INITIAL_DEPOSIT_USDC,
  MIN_OPERATOR_SHARE_PERCENT,
  MIN_POOL_NAME_LENGTH,
  safe,
} from './model/shares';
import { openPoolSupportChat, supportChatOffered } from '../wallet';
import { useUsdcAvailable } from './pool_view';

export function CreatePoolButton() {
  const [open, setOpen] = useState(false);
  const existence = useAppState((s) => s.accountExistence);
  const accountIndex = useAppState((s) => s.accountIndex);
  const { mainAccount } = useAccountList();
  const switchAccount = useSwitchAccount(accountServices);
  if (existence === 'NoWallet' || existence === 'Deciding' || existence === 'GeoBlocked') return null;
  if (existence === 'KeysDontMatch' || existence === 'ShouldDeposit') {
    return <Button variant="neutral" size="sm" text={tr('authenticate', 'Authenticate')} dataTestId="create-pool-authenticate" onClick={() => useAppState.setState({ showOnboarding: true })} />;
  }
  if (existence !== 'Exists') return null;
  if (mainAccount && mainAccount.index !== accountIndex) {
    return (
      <Button
        variant="neutral"
        size="sm"
        text={tr('create_public_pool', 'Create Public Pool')}
        tooltip={tr('switch_create_pp', 'Switch to your main account to create a public pool')}
        dataTestId="create-pool-switch"
        onClick={() => switchAccount.mutate(mainAccount)}
      />
    );
  }
  return (
    <>
      <Button variant="primary" size="sm" text={tr('create_public_pool', 'Create Public Pool')} dataTestId="create-pool" onClick={() => setOpen(true)} />
      <CreatePoolDialog open={open} onClose={() => setOpen(false)} />
    </>
  );
}
CreatePoolButton.displayName = 'CreatePoolButton';

function CreatePoolDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const limits = useAccountLimitsQuery().data;
  const [busy, setBusy] = useState(false);
  return (
    <Modal open={open} onOpenChange={(next) => !next && !busy && onClose()} preventClose={busy} title={tr('create_public_pool', 'Create Public Pool')} dataTestId="create-pool-modal">
      {open && limits && !limits.can_create_public_pool && (
        <div className="flex flex-col gap-3" data-testid="create-pool-access">
          <p className="text-sm text-dim">{tr('create_pool_access_modal_description', 'Creating a public pool is open on request. Contact support to get access.')}</p>
          {supportChatOffered() && <Button variant="primary" text={tr('contact_support', 'Contact support')} dataTestId="create-pool-support" onClick={() => void openPoolSupportChat()} />}
        </div>
      )}
      {open && limits?.can_create_public_pool && <CreatePoolForm onBusy={setBusy} onDone={onClose} />}
    </Modal>
  );
}

function CreatePoolForm({ onBusy, onDone }: { onBusy: (busy: boolean) => void; onDone: () => void }) {
  const navigate = useNavigate();
  const address = useAppState((s) => s.l1Address);
  const { mainAccount, publicPoolAccounts } = useAccountList();
  const available = useUsdcAvailable();
  const [name, setName] = useState('');
  const [description, setDescription] = useState('');
  const [deposit, setDeposit] = useState('');
  const [fee, setFee] = useState(String(DEFAULT_OPERATOR_FEE_PERCENT));
  const [minShare, setMinShare] = useState(String(MIN_OPERATOR_SHARE_PERCENT));
  const { busy: sending, send } = useBusySend(showToastFromError, onDone);
  const nameShort = name !== '' && name.trim().length < MIN_POOL_NAME_LENGTH;
  const share = safe(minShare);
  const valid = createFormValid({ name, deposit, available, minShare }) && !!safe(fee);

  const submit = async () => {
    if (!mainAccount || !valid) return;
    onBusy(true);
    const known = new Set(publicPoolAccounts.map((a) => a.index));
    await send(() => createPool({ mainAccountIndex: mainAccount.index, name, description, deposit, feePercent: fee, minSharePercent: minShare }, pageCreatePoolDeps(address, (index) => void navigate(`/public-pools/${index}`)), known));
    onBusy(false);
  };

  const numeric = (v: string, decimals: number, set: (v: string) => void, clamp?: (d: Decimal) => Decimal) => {
    const clean = sanitizeNumericInput(v, decimals);
    if (clean === null) return;
    const d = safe(clean);
    set(clamp && d ? (clamp(d).eq(d) ? clean : clamp(d).toString()) : clean);
  };

  return (
    <div className="flex flex-col gap-3" data-testid="create-pool-form">
      <PoolTextFields
        name={name}
        description={description}
        onName={setName}
        onDescription={setDescription}
        testIds={{ name: 'create-pool-name', description: 'create-pool-description' }}
        afterName={nameShort && <InlineBanner>{tr('public_pool_min_letters', 'The name needs at least {{count}} letters', { count: MIN_POOL_NAME_LENGTH })}</InlineBanner>}
      />
      <Input
        label={tr('initial_deposit', 'Initial Deposit')}
        variant="modal"
        inputMode="decimal"
        value={deposit}
        onChange={(e) => numeric(e.target.value, 2, setDeposit)}
        rightSlot={<button type="button" className="text-accent" data-testid="create-pool-deposit-max" onClick={() => available !== null && setDeposit(new Decimal(available).toFixed(2, Decimal.ROUND_DOWN))}>{tr('max', 'Max')}</button>}
        data-testid="create-pool-deposit"
      />
      <p className="text-xs text-muted">{tr('public_pool_min_initial_deposit', 'At least {{amount}} USDC', { amount: MIN_INITIAL_DEPOSIT_USDC })}</p>
      <Input label={tr('operator_fee_percent', 'Operator Fee (%)')} variant="modal" inputMode="decimal" value={fee} onChange={(e) => numeric(e.target.value, 4, setFee, clampOperatorFee)} data-testid="create-pool-fee" />
      <Input label={tr('min_operator_share_percent', 'Minimum Operator Share (%)')} variant="modal" inputMode="decimal" value={minShare} onChange={(e) => numeric(e.target.value, 2, setMinShare, clampMinOperatorShare)} data-testid="create-pool-min-share" />
      {share && share.lt(MIN_OPERATOR_SHARE_PERCENT) && <InlineBanner>{tr('min_operator_share_description', 'The minimum operator share is at least {{amount}}%', { amount: MIN_OPERATOR_SHARE_PERCENT })}</InlineBanner>}
      <InlineBanner variant="neutral">{tr('public_pool_will_be_premium_tier_warning', 'The pool trades at the premium tier fees.')}</InlineBanner>
      <Button variant="primary" text={tr('create_public_pool', 'Create Public Pool')} disabled={!valid || sending} dataTestId="create-pool-submit" onClick={() => void submit()} />
    </div>
  );
}
