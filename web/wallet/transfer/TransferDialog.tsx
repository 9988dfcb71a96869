// The transfer dialog: to another account (wallet-signed, with the exchange's fee), between the
// wallet's own main and sub-accounts (unsigned, no fee) and between the spot and perps routes of
// one account; and the spot-and-perps dialog other pages open on its own. Their buttons are in
// transfer_buttons.tsx, so that the page carries this module only once a dialog opens.
import { useQuery } from '@tanstack/react-query';
import { useMemo, useState } from 'react';
import { showToastFromError } from '../../services/errors/error_toasts';
import { Analytics, Events } from '../../services/analytics';
import type { Account } from '../../core/rest';
import { prepareTransfer, sendTransfer } from '../../core/signing/pipeline';
import { useAppState } from '../../core/state/app_state';
import { selectAvailableBalancesToTransfer, selectClassicAvailablePerpsUSDCToTransfer, selectNotEnoughTransferableMargin } from '../../core/state/account_selectors';
import type { AccountListData } from '../../core/state/account_list';
import { isFrozenPool, isPoolAccount } from '../../core/state/account_list';
import { useAccountList } from '../../core/state/data_hooks';
import { apiGroup, successful } from '../../core/state/query_client';
import { Button, TextButton } from '../../ui/components/Button';
import { Input, InlineBanner } from '../../ui/components/controls';
import { Modal } from '../../ui/components/Modal';
import { dismissToast, toastLoading, toastSuccess, toastWarning } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { AmountField } from '../AmountField';
import { pagePostActionPollDeps, pollAccountsAfterAction } from '../account_hooks';
import * as clients from '../connect/clients';
import { pageClientSources } from '../connect/wallet_access';
import { guardedAction } from '../strategies';
import { ETHEREUM_CHAIN_ID, resolveEthName } from '../withdraw/resolve_name';
import { useTransferFee } from '../withdraw/withdraw_queries';
import { amountWithFee } from '../withdraw/withdraw_rules';
import { requireWallet } from '../wallet_services';
import { closeSpotPerpsTransfer, closeTransferDialog } from './transfer_store';
import { amountUnits, feeUnits, parseTransferTarget, transferAmountError, transferAvailable, waitForSubAccountArrival, type TransferMode } from './transfer_rules';

const USDC = 3;
const PERPS = 0;
const SPOT = 1;
const COMPLETED_TOAST_MS = 8_000;
const SPOT_READ_DELAY_MS = 1_000;
const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

interface RouteChoice {
  key: string;
  assetId: number;
  route: number;
  label: string;
}

/** USDC on perps, then every spot asset. */
function useRouteChoices(): RouteChoice[] {
  const assets = useAppState((s) => s.assetMetas);
  return useMemo(
    () => [
      { key: `${USDC}:0`, assetId: USDC, route: PERPS, label: `USDC ${tr('perps', 'perps')}` },
      ...Object.values(assets)
        .filter((a) => a !== undefined)
        .map((a) => ({ key: `${a!.asset_id}:1`, assetId: a!.asset_id, route: SPOT, label: a!.asset_id === USDC ? `USDC ${tr('spot', 'spot')}` : a!.symbol })),
    ],
    [assets],
  );
}

/** The transferable amount of a route of the current account. */
function useRouteBalance(choice: RouteChoice | undefined): number | null {
  const accountIndex = useAppState((s) => s.accountIndex);
  const perps = useAppState((s) => selectClassicAvailablePerpsUSDCToTransfer(s, { accountIndex }));
  const spot = useAppState((s) => selectAvailableBalancesToTransfer(s, { accountIndex }));
  if (!choice) return null;
  return choice.route === PERPS ? perps : (spot?.[choice.assetId] ?? 0);
}

function RouteSelect({ choices, value, onChange, testId }: { choices: RouteChoice[]; value: string; onChange: (key: string) => void; testId: string }) {
  return (
    <label className="flex flex-col gap-1 text-sm text-dim">
      {tr('asset', 'Asset')}
      <select className="h-8 rounded bg-elevated px-2 text-base text-fg" data-testid={testId} value={value} onChange={(e) => onChange(e.target.value)}>
        {choices.map((c) => (
          <option key={c.key} value={c.key}>
            {c.label}
          </option>
        ))}
      </select>
    </label>
  );
}

/** The target account of a transfer among the wallet's own accounts. */
function AccountSelect({ label, accounts, value, onChange, testId }: { label: string; accounts: readonly Pick<Account, 'index' | 'account_type'>[]; value: number | undefined; onChange: (index: number) => void; testId: string }) {
  return (
    <label className="flex flex-col gap-1 text-sm text-dim">
      {label}
      <select className="h-8 rounded bg-elevated px-2 text-base text-fg" data-testid={testId} value={value} onChange={(e) => onChange(Number(e.target.value))}>
        {accounts.map((a) => (
          <option key={a.index} value={a.index}>
            {a.account_type === 0 ? tr('main_account', 'Main account') : `${tr('sub_account', 'Sub account')} ${a.index}`}
          </option>
        ))}
      </select>
    </label>
  );
}

/** The note when resting orders hold the margin the amount (with its USDC fee) would need. */
function MarginNote({ amount, assetId, route, testId }: { amount: number; assetId: number; route: number; testId: string }) {
  const accountIndex = useAppState((s) => s.accountIndex);
  const held = useAppState((s) => selectNotEnoughTransferableMargin(s, { accountIndex, amount, assetId, routeType: route }));
  if (!held) return null;
  return (
    <div data-testid={testId}>
      <InlineBanner variant="warning">{tr('margin_used_by_active_orders_transfer', 'Margin is used by your open orders. Cancel some of them to transfer this amount.')}</InlineBanner>
    </div>
  );
}

function amountErrorText(error: ReturnType<typeof transferAmountError>, minimum: string | undefined, symbol: string | undefined): string | null {
  if (error === 'insufficient_balance') return tr('insufficient_balance', 'Insufficient Balance');
  if (error === 'minimum') return tr('transfer_min_amount_error', 'The minimum transfer is {{amount}} {{symbol}}', { amount: minimum, symbol });
  return null;
}

// ---- the dialog ----------------------------------------------------------------------------------

export function TransferDialog() {
  const open = useAppState((s) => s.showTransferModal);
  const presetTarget = useAppState((s) => s.transferModalToAccountIndex);
  const { subAccounts } = useAccountList();
  const hasSubAccounts = subAccounts.length > 0;
  const [mode, setMode] = useState<TransferMode | null>(null);
  const [busy, setBusy] = useState(false);
  const shown = mode ?? (presetTarget ? 'sub' : null);
  const close = () => {
    if (busy) return;
    closeTransferDialog();
    setMode(null);
  };
  const titles: Record<TransferMode, string> = {
    quarvel: tr('send_on_quarvel', 'Send on Quarvel'),
    sub: tr('move_between_sub_accounts', 'Move between sub accounts'),
    venue: tr('transfer_between_spot_and_perps', 'Transfer between Spot & Perps'),
  };
  return (
    <Modal
      open={open}
      onOpenChange={(next) => !next && close()}
      preventClose={busy}
      title={shown ? titles[shown] : tr('transfer', 'Transfer')}
      onClickBack={shown && !busy ? () => setMode(null) : undefined}
      dataTestId="transfer-modal"
    >
      {open && shown === null && (
        <div className="flex flex-col gap-2">
          {(['quarvel', ...(hasSubAccounts ? ['sub'] : []), 'venue'] as TransferMode[]).map((m) => (
              <button key={m} type="button" data-testid={`transfer-mode-${m}`} className="rounded-card border border-line p-3 text-left hover:bg-fill" onClick={() => setMode(m)}>
                {titles[m]}
              </button>
            ))}
        </div>
      )}
      {open && shown === 'quarvel' && <SendView onBusy={setBusy} onDone={close} />}
      {open && shown === 'sub' && <SubAccountView onBusy={setBusy} onDone={close} preset={presetTarget} />}
      {open && shown === 'venue' && <SpotPerpsView onBusy={setBusy} onDone={close} initialFrom={SPOT} />}
    </Modal>
  );
}
TransferDialog.displayName = 'TransferDialog';

/** The spot and perps transfer on its own (the positions table, the binary-options pages). */
export function SpotPerpsTransferDialog() {
  const open = useAppState((s) => s.showSpotPerpsTransferModal);
  const from = useAppState((s) => s.spotPerpsTransferModalFrom);
  const [busy, setBusy] = useState(false);
  return (
    <Modal
      open={open}
      onOpenChange={(next) => !next && !busy && closeSpotPerpsTransfer()}
      preventClose={busy}
      title={tr('transfer_between_spot_and_perps', 'Transfer between Spot & Perps')}
      dataTestId="spot-perps-transfer-modal"
    >
      {open && <SpotPerpsView key={from} onBusy={setBusy} onDone={closeSpotPerpsTransfer} initialFrom={from} />}
    </Modal>
  );
}
SpotPerpsTransferDialog.displayName = 'SpotPerpsTransferDialog';

// ---- to another account --------------------------------------------------------------------------

type Lookup = { accounts: Account[]; address: string } | { error: string };

async function lookUpTarget(text: string, wallet: string): Promise<Lookup> {
  const target = parseTransferTarget(text, wallet);
  const invalid = { error: tr('api_errors.invalid_l1_address', 'Invalid L1 address') };
  const own = { error: tr('transfer_own_address_warning', 'You can’t transfer to your own account') };
  const notFound = { error: tr('api_errors.account_not_found', 'Account not found') };
  let by: 'index' | 'l1_address';
  let value: string;
  if (target.kind === 'index') {
    by = 'index';
    value = String(target.index);
  } else if (target.kind === 'address') {
    by = 'l1_address';
    value = target.address;
  } else if (target.kind === 'name') {
    let address: string | null;
    try {
      address = await resolveEthName(clients.unifiedPublicClient(await pageClientSources(), ETHEREUM_CHAIN_ID), target.name);
    } catch {
      address = null;
    }
    if (!address) return invalid;
    if (address.toLowerCase() === wallet.toLowerCase()) return own;
    by = 'l1_address';
    value = address;
  } else if (target.kind === 'own') return own;
  else return invalid;
  try {
    const accounts = successful(await apiGroup('accountApi').account({ by, value })).accounts;
    if (!accounts.length) return notFound;
    if (accounts[0].l1_address.toLowerCase() === wallet.toLowerCase()) return own;
    return { accounts, address: accounts[0].l1_address };
  } catch {
    return notFound;
  }
}

function SendView({ onBusy, onDone }: { onBusy: (b: boolean) => void; onDone: () => void }) {
  const wallet = useAppState((s) => s.l1Address);
  const accountIndex = useAppState((s) => s.accountIndex);
  const assets = useAppState((s) => s.assetMetas);
  const [targetText, setTargetText] = useState('');
  const [picked, setPicked] = useState<number | null>(null);
  const lookup = useQuery({
    queryKey: ['transferAccounts', targetText.trim().toLowerCase()],
    queryFn: () => lookUpTarget(targetText, wallet),
    enabled: targetText.trim() !== '',
    staleTime: 30_000,
  });
  const found = lookup.data && 'accounts' in lookup.data ? lookup.data : null;
  const selectable = found ? found.accounts.filter((a) => !(isPoolAccount(a) && isFrozenPool(a as never))) : [];
  const main = selectable.find((a) => a.account_type === 0) ?? selectable[0];
  const target = selectable.find((a) => a.index === picked) ?? main;
  const fee = useTransferFee(target?.index);
  const feeText = fee.data ?? '0';
  const choices = useRouteChoices();
  const [key, setKey] = useState(`${USDC}:0`);
  const choice = choices.find((c) => c.key === key) ?? choices[0];
  const balance = useRouteBalance(choice);
  const meta = assets[choice?.assetId ?? USDC];
  const decimals = meta?.size_decimals ?? 6;
  const usdcPaysFee = choice?.assetId === USDC;
  const available = transferAvailable(balance, feeText, usdcPaysFee, decimals);
  const spotUsdc = useRouteBalance(choices.find((c) => c.key === `${USDC}:1`));
  const needsSpotFee = choice?.route === SPOT && choice.assetId !== USDC && Number(feeText) > 0 && (spotUsdc ?? 0) < Number(feeText);
  const [amount, setAmount] = useState('');
  const [confirming, setConfirming] = useState(false);
  const [sending, setSending] = useState(false);
  const error = transferAmountError(amount, available, meta?.min_transfer_amount);
  const errorText = amountErrorText(error, meta?.min_transfer_amount, meta?.symbol);

  const moveFeeToSpot = async () => {
    try {
      await guardedAction(async () => {
        const request = await prepareTransfer({ accountIndex, toAccountIndex: accountIndex, assetId: USDC, fromRouteType: PERPS, toRouteType: SPOT, assetAmount: feeUnits(feeText), usdcFee: 0 });
        await sendTransfer(request);
      });
      toastSuccess({ title: tr('transfer_successful', 'Transfer successful') });
    } catch (e) {
      void showToastFromError(e);
    }
  };

  const send = async () => {
    if (!target || !choice || sending) return;
    setSending(true);
    onBusy(true);
    try {
      await guardedAction(async () => {
        const request = await prepareTransfer({
          accountIndex,
          toAccountIndex: target.index,
          assetId: choice.assetId,
          fromRouteType: choice.route,
          toRouteType: choice.route,
          assetAmount: amountUnits(amount, decimals),
          usdcFee: feeUnits(feeText),
          signMessage: (m) => requireWallet().signMessage(m),
        });
        await sendTransfer(request);
      });
      Analytics.track(Events.TRANSFER_SUBMITTED, { mode: 'quarvel', amount: Number(amount) });
      toastSuccess({ title: tr('transfer_successful', 'Transfer successful') });
      onBusy(false);
      onDone();
    } catch (e) {
      void showToastFromError(e);
      onBusy(false);
    } finally {
      setSending(false);
      setConfirming(false);
    }
  };

  if (confirming && target) {
    return (
      <div className="flex flex-col gap-2" data-testid="transfer-confirm">
        <Row label={tr('address', 'Address')} value={target.l1_address} testId="transfer-confirm-address" />
        <Row label={tr('account_index', 'Account index')} value={String(target.index)} testId="transfer-confirm-index" />
        <Row label={tr('amount', 'Amount')} value={`${amount} ${meta?.symbol ?? ''}`} testId="transfer-confirm-amount" />
        <Row label={tr('fee', 'Fee')} value={`${feeText} USDC`} testId="transfer-confirm-fee" />
        <Button dataTestId="transfer-confirm-submit" text={tr('confirm', 'Confirm')} isLoading={sending} disabled={sending} onClick={() => void send()} />
        {!sending && <TextButton text={tr('back', 'Back')} onClick={() => setConfirming(false)} />}
      </div>
    );
  }
  return (
    <div className="flex flex-col gap-3" data-testid="transfer-send">
      <Input
        label={tr('recipient', 'Recipient')}
        variant="modal"
        value={targetText}
        onChange={(e) => {
          setTargetText(e.target.value);
          setPicked(null);
        }}
        placeholder={tr('transfer_target_placeholder', 'Address, name.eth or account index')}
        data-testid="transfer-target"
      />
      {lookup.data && 'error' in lookup.data && (
        <div className="text-sm text-red" data-testid="transfer-target-error">
          {lookup.data.error}
        </div>
      )}
      {selectable.length > 1 && (
        <AccountSelect label={tr('account', 'Account')} accounts={selectable} value={target?.index} onChange={setPicked} testId="transfer-target-account" />
      )}
      <RouteSelect choices={choices} value={choice?.key ?? ''} onChange={setKey} testId="transfer-asset" />
      <AmountField value={amount} onChange={setAmount} decimals={decimals} max={available} testId="transfer-amount" />
      <Row label={tr('available', 'Available')} value={`${available} ${meta?.symbol ?? ''}`} testId="transfer-available" />
      <Row label={tr('fee', 'Fee')} value={`${Number(feeText).toFixed(6)} USDC`} testId="transfer-fee" />
      {needsSpotFee && (
        <InlineBanner variant="warning">
          {tr('transfer_spot_fee_needed', 'Spot transfers pay the fee in spot USDC.')}{' '}
          <TextButton dataTestId="transfer-move-fee" text={tr('transfer_move_fee_to_spot', 'Move {{fee}} USDC to spot', { fee: feeText })} onClick={() => void moveFeeToSpot()} />
        </InlineBanner>
      )}
      {choice && <MarginNote amount={amountWithFee(amount, feeText, choice.assetId)} assetId={choice.assetId} route={choice.route} testId="transfer-margin-note" />}
      {errorText && (
        <div className="text-sm text-red" data-testid="transfer-amount-error">
          {errorText}
        </div>
      )}
      <Button dataTestId="transfer-submit" text={tr('transfer', 'Transfer')} disabled={!target || !amount || Number(amount) <= 0 || error !== null || needsSpotFee} onClick={() => setConfirming(true)} />
    </div>
  );
}

function Row({ label, value, testId }: { label: string; value: string; testId: string }) {
  return (
    <div className="flex justify-between gap-2 text-sm">
      <span className="text-dim">{label}</span>
      <span className="break-all text-right" data-testid={testId}>
        {value}
      </span>
    </div>
  );
}

// ---- between own accounts ------------------------------------------------------------------------

function SubAccountView({ onBusy, onDone, preset }: { onBusy: (b: boolean) => void; onDone: () => void; preset: number }) {
  const wallet = useAppState((s) => s.l1Address);
  const accountIndex = useAppState((s) => s.accountIndex);
  const assets = useAppState((s) => s.assetMetas);
  const { mainAccount, subAccounts } = useAccountList();
  const targets = [...(mainAccount ? [mainAccount] : []), ...subAccounts].filter((a) => a.index !== accountIndex);
  const [picked, setPicked] = useState<number | null>(null);
  const target = targets.find((a) => a.index === (picked ?? preset)) ?? targets[0];
  const choices = useRouteChoices();
  const [key, setKey] = useState(`${USDC}:0`);
  const choice = choices.find((c) => c.key === key) ?? choices[0];
  const balance = useRouteBalance(choice);
  const meta = assets[choice?.assetId ?? USDC];
  const decimals = meta?.size_decimals ?? 6;
  const available = transferAvailable(balance, '0', true, decimals);
  const [amount, setAmount] = useState('');
  const [sending, setSending] = useState(false);
  const errorText = amountErrorText(transferAmountError(amount, available, meta?.min_transfer_amount), meta?.min_transfer_amount, meta?.symbol);

  const send = async () => {
    if (!target || !choice || sending) return;
    setSending(true);
    onBusy(true);
    const toastId = `sub-account-transfer-${Date.now()}`;
    toastLoading({ id: toastId, title: tr('sub_account_transferring', 'Transferring between your accounts…') });
    const deps = pagePostActionPollDeps(wallet);
    const balanceOf = (list: AccountListData | undefined) => {
      const acc = list?.accounts.find((a) => a.index === target.index);
      return acc === undefined ? null : String(acc.available_balance);
    };
    try {
      const before = String(target.available_balance);
      await guardedAction(async () => {
        const request = await prepareTransfer({ accountIndex, toAccountIndex: target.index, assetId: choice.assetId, fromRouteType: choice.route, toRouteType: choice.route, assetAmount: amountUnits(amount, decimals), usdcFee: 0 });
        await sendTransfer(request);
      });
      Analytics.track(Events.SUB_ACCOUNT_TRANSFER_SUBMITTED, { amount: Number(amount) });
      onBusy(false);
      onDone();
      let latest: AccountListData | undefined;
      const read = async () => {
        latest = await deps.fetchList();
        return balanceOf(latest);
      };
      if (choice.route === PERPS) {
        const outcome = await waitForSubAccountArrival(before, read, sleep, () => Date.now());
        if (outcome === 'slow') {
          dismissToast(toastId);
          toastWarning({ title: tr('sub_account_transfer_slow', 'The transfer is taking longer than usual; the accounts keep updating.') });
          void pollAccountsAfterAction((list) => balanceOf(list) !== before, deps);
          return;
        }
      } else {
        await sleep(SPOT_READ_DELAY_MS);
        await read().catch(() => null);
      }
      if (latest) await deps.commit(latest);
      dismissToast(toastId);
      toastSuccess({ id: `${toastId}-done`, title: tr('sub_account_transfer_completed', 'Transfer between your accounts completed'), duration: COMPLETED_TOAST_MS });
    } catch (e) {
      dismissToast(toastId);
      void showToastFromError(e);
      onBusy(false);
    } finally {
      setSending(false);
    }
  };

  return (
    <div className="flex flex-col gap-3" data-testid="transfer-sub">
      <AccountSelect label={tr('to', 'To')} accounts={targets} value={target?.index} onChange={setPicked} testId="transfer-sub-target" />
      <RouteSelect choices={choices} value={choice?.key ?? ''} onChange={setKey} testId="transfer-sub-asset" />
      <AmountField value={amount} onChange={setAmount} decimals={decimals} max={available} testId="transfer-sub-amount" />
      <Row label={tr('available', 'Available')} value={`${available} ${meta?.symbol ?? ''}`} testId="transfer-sub-available" />
      {choice && <MarginNote amount={Number(amount || 0)} assetId={choice.assetId} route={choice.route} testId="transfer-sub-margin-note" />}
      {errorText && (
        <div className="text-sm text-red" data-testid="transfer-sub-error">
          {errorText}
        </div>
      )}
      <Button dataTestId="transfer-sub-submit" text={tr('transfer', 'Transfer')} isLoading={sending} disabled={sending || !target || !amount || Number(amount) <= 0 || errorText !== null} onClick={() => void send()} />
    </div>
  );
}

// ---- spot and perps ------------------------------------------------------------------------------

function SpotPerpsView({ onBusy, onDone, initialFrom }: { onBusy: (b: boolean) => void; onDone: () => void; initialFrom: number }) {
  const accountIndex = useAppState((s) => s.accountIndex);
  const meta = useAppState((s) => s.assetMetas[USDC]);
  const [from, setFrom] = useState(initialFrom === PERPS ? PERPS : SPOT);
  const perps = useRouteBalance({ key: '', assetId: USDC, route: PERPS, label: '' });
  const spot = useRouteBalance({ key: '', assetId: USDC, route: SPOT, label: '' });
  const available = transferAvailable(from === PERPS ? perps : spot, '0', true, 6);
  const [amount, setAmount] = useState('');
  const [sending, setSending] = useState(false);
  const errorText = amountErrorText(transferAmountError(amount, available, meta?.min_transfer_amount), meta?.min_transfer_amount, 'USDC');
  const label = (route: number) => (route === PERPS ? tr('perps', 'Perps') : tr('spot', 'Spot'));

  const send = async () => {
    if (sending) return;
    setSending(true);
    onBusy(true);
    try {
      await guardedAction(async () => {
        const request = await prepareTransfer({ accountIndex, toAccountIndex: accountIndex, assetId: USDC, fromRouteType: from, toRouteType: from === PERPS ? SPOT : PERPS, assetAmount: amountUnits(amount, 6), usdcFee: 0 });
        await sendTransfer(request);
      });
      Analytics.track(Events.SPOT_PERPS_TRANSFER_SUBMITTED, { from: label(from), amount: Number(amount) });
      toastSuccess({ title: tr('transfer_successful', 'Transfer successful') });
      onBusy(false);
      onDone();
    } catch (e) {
      void showToastFromError(e);
      onBusy(false);
    } finally {
      setSending(false);
    }
  };

  return (
    <div className="flex flex-col gap-3" data-testid="transfer-venue">
      <div className="flex items-center justify-between text-sm">
        <span data-testid="transfer-venue-from">
          {tr('from', 'From')} {label(from)}
        </span>
        <TextButton
          dataTestId="transfer-venue-swap"
          text="⇄"
          onClick={() => {
            setFrom(from === PERPS ? SPOT : PERPS);
            setAmount('');
          }}
        />
        <span data-testid="transfer-venue-to">
          {tr('to', 'To')} {label(from === PERPS ? SPOT : PERPS)}
        </span>
      </div>
      <AmountField value={amount} onChange={setAmount} decimals={6} max={available} testId="transfer-venue-amount" />
      <Row label={tr('available', 'Available')} value={`${available} USDC`} testId="transfer-venue-available" />
      <MarginNote amount={Number(amount || 0)} assetId={USDC} route={from} testId="transfer-venue-margin-note" />
      {errorText && (
        <div className="text-sm text-red" data-testid="transfer-venue-error">
          {errorText}
        </div>
      )}
      <Button dataTestId="transfer-venue-submit" text={tr('transfer', 'Transfer')} isLoading={sending} disabled={sending || !amount || Number(amount) <= 0 || errorText !== null} onClick={() => void send()} />
    </div>
  );
}
