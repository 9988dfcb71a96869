// The withdraw dialog: the choice between the fast and the secure withdrawal, the fast withdrawal
// (a wallet-signed transfer to the bridge account, paid out on another chain), the secure one (a
// layer-2 or L1 request, then the claim of the pending L1 balance after the delay) and the survey.
import { useQueryClient } from '@tanstack/react-query';
import Decimal from 'decimal.js';
import { useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { getAddress } from 'viem';
import i18next from 'i18next';
import { currentTierNaming, showToastFromError } from '../../services/errors/error_toasts';
import { isMainNetwork, isWendmarkEdition } from '../../core/editions/edition';
import { captureException } from '../../core/errors/capture_exception';
import { prepareTransfer, sendFastWithdraw, sendWithdraw } from '../../core/signing/pipeline';
import { useAppState } from '../../core/state/app_state';
import { selectAvailableBalancesToTransfer, selectClassicAvailablePerpsUSDCToTransfer, selectNotEnoughTransferableMargin, TRADING_MODE_UNIFIED } from '../../core/state/account_selectors';
import { useIsSelectedAccountPool } from '../../core/state/data_hooks';
import { useFeatureBlock } from '../../core/state/preference_hooks';
import { Analytics, Events } from '../../services/analytics';
import { Button, TextButton } from '../../ui/components/Button';
import { Input, InlineBanner } from '../../ui/components/controls';
import { Modal } from '../../ui/components/Modal';
import { toastSuccess } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { useGeoBlocked } from '../account_hooks';
import { AmountField } from '../AmountField';
import * as clients from '../connect/clients';
import { useWalletConnection } from '../connect/connection';
import { pageClientSources } from '../connect/wallet_access';
import { pageL1Operations } from '../l1/use_l1_contract';
import { guardedAction } from '../strategies';
import { openSpotPerpsTransfer } from '../transfer/transfer_store';
import { ETHEREUM_CHAIN_ID, NAME_DOES_NOT_RESOLVE, resolveEthName } from './resolve_name';
import { requireWallet } from '../wallet_services';
import {
  invalidateWithdrawalReads,
  pendingWithdrawalsQuery,
  refusalOf,
  usePendingBalances,
  usePendingWithdrawals,
  useTransferFee,
  useWithdrawalDelay,
  useWithdrawalInfo,
  type PendingBalance,
} from './withdraw_queries';
import {
  embeddedSelfWithdrawal,
  fastWithdrawError,
  fastWithdrawLimit,
  fastWithdrawTransfer,
  FAST_WITHDRAW_MINIMUM,
  FAST_WITHDRAW_MINIMUM_WENDMARK,
  isRiskRefusal,
  L2_WITHDRAW_REFUSED_CODE,
  recordAvailable,
  reportsFastWithdrawError,
  pickWithdrawChoice,
  ROUTE_PERPS,
  ROUTE_SPOT,
  secureWithdrawChoices,
  secureWithdrawError,
  SURVEY_THRESHOLD,
  tierNamedTextKey,
  toBaseUnits,
  USDC_ASSET_INDEX,
  waitForNewPendingRecord,
  withdrawalDelayText,
  withdrawTypeChoice,
  type WithdrawAssetChoice,
} from './withdraw_rules';
import { closeWithdrawDialog, openWithdrawalSurvey, setWithdrawType, useWithdrawDialog } from './withdraw_store';
import { WithdrawalSurvey } from './WithdrawalSurvey';
import { useWithdrawIntegration, WithdrawIntegrationSwitch } from './WithdrawCheckout';

const REFRESH_AFTER_REQUEST_MS = 1_000;
const REFRESH_AFTER_CLAIM_MS = 2_000;

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** A ".eth" name's address on Ethereum. */
async function resolveName(name: string): Promise<string> {
  return resolveEthName(clients.unifiedPublicClient(await pageClientSources(), ETHEREUM_CHAIN_ID), name);
}

function afterWithdrawal(amount: number): void {
  if (useAppState.getState().preferences.showWithdrawalSurvey && amount > SURVEY_THRESHOLD) openWithdrawalSurvey(amount);
}

// ---- the dialog ----------------------------------------------------------------------------------

export function WithdrawDialog() {
  const open = useWithdrawDialog((s) => s.isModalOpen);
  const chosen = useWithdrawDialog((s) => s.withdrawType);
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  const isPool = useIsSelectedAccountPool();
  const blocked = useFeatureBlock().isBlocked;
  const geoBlocked = useGeoBlocked();
  const pending = usePendingBalances();
  const claimable = (pending.data?.length ?? 0) > 0;
  const choice = withdrawTypeChoice({ mainnet: isMainNetwork(), accountExists: exists, isPool, blocked, geoBlocked, claimable });
  const type = chosen ?? choice.forced;
  const title = type === 'fastWithdraw' ? tr('fast_withdrawal', 'Fast withdrawal') : type === 'l2ToL1' || type === 'riskyFastWithdraw' ? tr('secure_withdrawal', 'Secure withdrawal') : tr('withdraw_funds', 'Withdraw funds');
  const [busy, setBusy] = useState(false);
  const { switchShown } = useWithdrawIntegration();
  return (
    <>
      <Modal
        open={open}
        onOpenChange={(next) => !next && !busy && closeWithdrawDialog()}
        preventClose={busy}
        title={title}
        onClickBack={chosen && !choice.forced && !busy ? () => setWithdrawType(null) : undefined}
        dataTestId="withdraw-modal"
      >
        {open && switchShown && !busy && <WithdrawIntegrationSwitch value="quarvel" />}
        {open && type === null && <TypeChoiceView fast={choice.fast} secure={choice.secure} />}
        {open && type === 'fastWithdraw' && <FastWithdrawView onBusy={setBusy} />}
        {open && type === 'riskyFastWithdraw' && <RiskyView />}
        {open && type === 'l2ToL1' && <SecureWithdrawView onBusy={setBusy} geoBlocked={geoBlocked} />}
      </Modal>
      <WithdrawalSurvey />
    </>
  );
}
WithdrawDialog.displayName = 'WithdrawDialog';

function TypeChoiceView({ fast, secure }: { fast: boolean; secure: boolean }) {
  const delay = withdrawalDelayText(useWithdrawalDelay());
  const pick = (type: 'fastWithdraw' | 'l2ToL1') => {
    Analytics.track(Events.WITHDRAW_TYPE_SELECTION_BUTTON_CLICKED, { type });
    setWithdrawType(type);
  };
  return (
    <div className="flex flex-col gap-2">
      {fast && (
        <button type="button" data-testid="withdraw-type-fast" className="rounded-card border border-line p-3 text-left hover:bg-fill" onClick={() => pick('fastWithdraw')}>
          <div className="text-base font-medium">{tr('fast_withdrawal', 'Fast withdrawal')}</div>
          <div className="text-sm text-dim">{tr('fast_withdrawal_description', 'USDC from perps, paid out on Arbitrum within minutes for a small fee.')}</div>
        </button>
      )}
      {secure && (
        <button type="button" data-testid="withdraw-type-secure" className="rounded-card border border-line p-3 text-left hover:bg-fill" onClick={() => pick('l2ToL1')}>
          <div className="text-base font-medium">{tr('secure_withdrawal', 'Secure withdrawal')}</div>
          <div className="text-sm text-dim">{tr('secure_withdrawal_description', 'Through the L1 contract; claimable after {{delay}}.', { delay })}</div>
        </button>
      )}
    </div>
  );
}

function RiskyView() {
  return (
    <div className="flex flex-col gap-3" data-testid="withdraw-risky">
      <div className="text-base font-medium">{tr('secure_withdrawal_required', 'Secure withdrawal required')}</div>
      <p className="text-sm text-dim">{tr('secure_withdrawal_required_body', 'This withdrawal cannot be paid out fast. Use the secure withdrawal through the L1 contract instead.')}</p>
      <Button dataTestId="withdraw-risky-secure" text={tr('secure_withdrawal', 'Secure withdrawal')} onClick={() => setWithdrawType('l2ToL1')} />
    </div>
  );
}

// ---- fast withdrawal -----------------------------------------------------------------------------

function FastWithdrawView({ onBusy }: { onBusy: (busy: boolean) => void }) {
  const wallet = useAppState((s) => s.l1Address);
  const accountIndex = useAppState((s) => s.accountIndex);
  const transferable = useAppState((s) => selectClassicAvailablePerpsUSDCToTransfer(s, { accountIndex }));
  const spotUsdc = useAppState((s) => s.accounts[accountIndex]?.assetBalances?.[USDC_ASSET_INDEX]?.balance ?? 0);
  const info = useWithdrawalInfo();
  const fee = useTransferFee(info.data?.to_account_index);
  const feeText = isWendmarkEdition() ? '0' : (fee.data ?? '0');
  const minimum = isWendmarkEdition() ? FAST_WITHDRAW_MINIMUM_WENDMARK : FAST_WITHDRAW_MINIMUM;
  const [amount, setAmount] = useState('');
  const [destination, setDestination] = useState(wallet);
  const [sending, setSending] = useState(false);
  const [destinationError, setDestinationError] = useState<string | null>(null);
  const limit = fastWithdrawLimit(info.data?.withdraw_limit, transferable);
  const error = fastWithdrawError({ amount, withdrawLimit: info.data?.withdraw_limit, transferable, minimum, fee: feeText });
  const errorText =
    error === 'withdraw_limit'
      ? tr('withdraw_modal_withdraw_limit_error', 'The amount is above the withdrawal limit of {{limit}} USDC', { limit: info.data?.withdraw_limit })
      : error === 'insufficient_balance'
        ? tr('insufficient_balance', 'Insufficient Balance')
        : error === 'minimum'
          ? tr('withdraw_modal_min_withdraw_error_symbol', 'The minimum withdrawal is {{amount}} {{symbol}}', { amount: minimum, symbol: 'USDC' })
          : null;
  const limited = limit !== null && transferable !== null && Number(limit) !== Number(transferable);
  const connectorKey = useWalletConnection((s) => (s.kitLoaded ? (s.kit?.primaryWallet()?.connectorKey ?? null) : null));
  const embeddedSelf = embeddedSelfWithdrawal(connectorKey, wallet, destination);
  // the fee is taken out of the amount, so the amount is what leaves
  const ordersHoldMargin = useAppState((s) => selectNotEnoughTransferableMargin(s, { accountIndex, amount: Number(amount || 0), assetId: USDC_ASSET_INDEX, routeType: ROUTE_PERPS }));

  const submit = async () => {
    if (sending || !amount || error) return;
    setSending(true);
    onBusy(true);
    setDestinationError(null);
    let settled: 'close' | 'risky' | 'stay' = 'close';
    try {
      const target = destination.trim();
      let address: string;
      if (/\.eth$/i.test(target)) {
        try {
          address = await resolveName(target);
        } catch (e) {
          setDestinationError(e instanceof Error && e.message === NAME_DOES_NOT_RESOLVE ? e.message : tr('api_errors.invalid_l1_address', 'Invalid L1 address'));
          settled = 'stay';
          return;
        }
      } else if (/^0x[0-9a-fA-F]{40}$/.test(target)) {
        address = getAddress(target.toLowerCase());
      } else {
        setDestinationError(tr('api_errors.invalid_l1_address', 'Invalid L1 address'));
        settled = 'stay';
        return;
      }
      const toAccountIndex = info.data?.to_account_index;
      const transfer = fastWithdrawTransfer(amount, feeText, address);
      if (toAccountIndex === undefined || !transfer) {
        settled = 'stay';
        return;
      }
      await guardedAction(async () => {
        const request = await prepareTransfer({ accountIndex, toAccountIndex, ...transfer, signMessage: (m) => requireWallet().signMessage(m) });
        await sendFastWithdraw({ ...request, toAddress: address });
      });
      Analytics.track(Events.WITHDRAW_BUTTON_SUBMITTED, { type: 'fast', amount: Number(amount) });
      toastSuccess({ title: tr('withdraw_modal_toasts_fast_request_success', 'Your money is on the way!') });
      afterWithdrawal(Number(amount));
    } catch (e) {
      const refusal = await refusalOf(e);
      if (reportsFastWithdrawError(refusal)) captureException(e, { tags: { feature: 'fastWithdrawal' } });
      void showToastFromError(e, 'withdraw_modal_toasts_request_error');
      if (isRiskRefusal(refusal)) settled = 'risky';
    } finally {
      setSending(false);
      onBusy(false);
      if (settled === 'risky') setWithdrawType('riskyFastWithdraw');
      else if (settled === 'close') closeWithdrawDialog();
    }
  };

  return (
    <div className="flex flex-col gap-3" data-testid="fast-withdraw">
      {spotUsdc >= 1 && (
        <InlineBanner variant="neutral">
          {tr('fast_withdraw_perps_only', 'Fast withdrawals take USDC from perps only.')}{' '}
          <TextButton dataTestId="fast-withdraw-move-spot" text={tr('transfer_spot_to_perps', 'Move spot USDC to perps')} onClick={() => openSpotPerpsTransfer(ROUTE_SPOT)} />
        </InlineBanner>
      )}
      <Input
        label={tr('destination', 'Destination')}
        variant="modal"
        value={destination}
        onChange={(e) => setDestination(e.target.value)}
        data-testid="fast-withdraw-destination"
        placeholder="0x… / name.eth"
      />
      {destinationError && <div className="text-sm text-red" data-testid="fast-withdraw-destination-error">{destinationError}</div>}
      {embeddedSelf && (
        <div data-testid="fast-withdraw-embedded-warning">
          <InlineBanner variant="warning">
            {tr('withdraw_modal_embedded_wallet_warning', 'This is the address of your embedded wallet. To use the funds elsewhere, withdraw to a wallet you hold outside this app.')}
          </InlineBanner>
        </div>
      )}
      <AmountField value={amount} onChange={setAmount} decimals={2} max={limit} testId="fast-withdraw-amount" maxTestId="fast-withdraw-max" />
      <div className="flex justify-between text-sm text-dim">
        <span>{tr('available_to_withdraw', 'Available')}</span>
        <span data-testid="fast-withdraw-available">{limit ?? '-'} USDC</span>
      </div>
      {limited && (
        <TextButton
          dataTestId="fast-withdraw-limit-warning"
          variant="warning"
          text={
            Number(limit) === 0
              ? tr('withdrawal_limit_warning_zero', 'You cannot withdraw right now. Use the secure withdrawal instead.')
              : tr('withdrawal_limit_warning', 'Withdrawal Limit: {{limit}} USDC. Use the secure withdrawal for more.', { limit })
          }
          onClick={() => setWithdrawType('l2ToL1')}
        />
      )}
      <div className="text-sm text-dim" data-testid="fast-withdraw-fee">
        {tr(tierNamedTextKey('withdraw_modal_withdraw_fee_message', currentTierNaming(), (key) => i18next.exists(key)), 'Fee: {{fee}} USDC', { fee: feeText })}
      </div>
      {ordersHoldMargin && <MarginNote testId="fast-withdraw-margin-note" />}
      {errorText && (
        <div className="text-sm text-red" data-testid="fast-withdraw-error">
          {errorText}
        </div>
      )}
      <Button dataTestId="fast-withdraw-submit" text={tr('withdraw', 'Withdraw')} isLoading={sending} disabled={sending || !amount || error !== null} onClick={() => void submit()} />
    </div>
  );
}

/** The note when resting orders hold the margin an amount would need. */
function MarginNote({ testId }: { testId: string }) {
  return (
    <div data-testid={testId}>
      <InlineBanner variant="warning">{tr('margin_used_by_active_orders_withdraw', 'Margin is used by your open orders. Cancel some of them to withdraw this amount.')}</InlineBanner>
    </div>
  );
}

// ---- secure withdrawal ---------------------------------------------------------------------------

type SecureView = 'checkingPendingBalance' | 'request' | 'claim' | 'claimWaitSign' | 'claimWaitReceipt' | 'claimFailed';

function useSwitchToL1(): boolean {
  const [switching, setSwitching] = useState(false);
  const client = useQueryClient();
  useEffect(() => {
    let gone = false;
    const run = async () => {
      const chainId = useAppState.getState().l1Info?.l1_providers?.[0]?.chainId;
      if (!chainId) return;
      let wallet;
      try {
        wallet = requireWallet();
      } catch {
        return;
      }
      if ((await wallet.chainId().catch(() => null)) === Number(chainId)) return;
      setSwitching(true);
      try {
        await wallet.switchChain(Number(chainId)).catch(() => wallet.switchChain(Number(chainId)));
      } catch {
        // the write names the chain again and is refused there when the wallet stays elsewhere
      } finally {
        if (!gone) setSwitching(false);
        void client.invalidateQueries({ queryKey: ['pendingBalance'] });
      }
    };
    void run();
    return () => {
      gone = true;
    };
  }, [client]);
  return switching;
}

function SecureWithdrawView({ onBusy, geoBlocked }: { onBusy: (busy: boolean) => void; geoBlocked: boolean }) {
  const switching = useSwitchToL1();
  const pending = usePendingBalances();
  const [view, setView] = useState<SecureView>('checkingPendingBalance');
  const [failure, setFailure] = useState('');
  useEffect(() => {
    if (view === 'checkingPendingBalance' && (pending.isSuccess || pending.isError)) setView((pending.data?.length ?? 0) > 0 ? 'claim' : 'request');
  }, [view, pending.isSuccess, pending.isError, pending.data]);

  if (switching) return <div className="text-sm text-dim" data-testid="withdraw-switching">{tr('switching_to_eth', 'Switching to Ethereum…')}</div>;
  if (view === 'checkingPendingBalance') return <div className="text-sm text-dim" data-testid="withdraw-checking">{tr('checking_pending_balance', 'Checking pending balances…')}</div>;
  if (view === 'request') return <RequestView onBusy={onBusy} geoBlocked={geoBlocked} pending={pending.data ?? []} onClaim={() => setView('claim')} />;
  if (view === 'claimFailed')
    return (
      <div className="flex flex-col gap-3" data-testid="withdraw-claim-failed">
        <InlineBanner>
          {tr('claim_failed', 'Failed to claim funds. You probably need more gas to perform the transaction.')} {failure}
        </InlineBanner>
        <Button dataTestId="withdraw-start-over" text={tr('start_over', 'Start over')} onClick={() => setView('claim')} />
      </div>
    );
  return (
    <ClaimView
      view={view}
      setView={setView}
      onBusy={onBusy}
      onFailure={(text) => {
        setFailure(text);
        setView('claimFailed');
      }}
      pending={pending.data ?? []}
    />
  );
}

function ClaimView({
  view,
  setView,
  onBusy,
  onFailure,
  pending,
}: {
  view: SecureView;
  setView: (v: SecureView) => void;
  onBusy: (busy: boolean) => void;
  onFailure: (text: string) => void;
  pending: PendingBalance[];
}) {
  const assets = useAppState((s) => s.assetMetas);
  const client = useQueryClient();
  const navigate = useNavigate();
  const claim = async (p: PendingBalance) => {
    setView('claimWaitSign');
    onBusy(true);
    try {
      // the contract's own integer goes back: `amount` is its exact decimal form
      const hash = await pageL1Operations.withdrawPendingBalance(p.amount, p.assetId);
      setView('claimWaitReceipt');
      const receipt = await requireWallet().waitForReceipt(hash);
      if (receipt.status !== 'success') {
        onFailure(tr('withdraw_modal_receipt_error', 'The claim transaction failed. Please try again.'));
        return;
      }
      toastSuccess({ title: tr('claim_successful', 'Funds claimed') });
      closeWithdrawDialog();
      setTimeout(() => {
        void invalidateWithdrawalReads(client);
        const s = useAppState.getState();
        s.setPreference('dismissedClaimAmounts', { ...s.preferences.dismissedClaimAmounts, [String(p.assetId)]: 0 });
        void navigate('/portfolio', { state: { tab: 'withdrawals' } });
      }, REFRESH_AFTER_CLAIM_MS);
    } catch (e) {
      onFailure(e instanceof Error ? e.name : String(e));
    } finally {
      onBusy(false);
    }
  };
  const waiting = view === 'claimWaitSign' || view === 'claimWaitReceipt';
  return (
    <div className="flex flex-col gap-3" data-testid="withdraw-claim">
      <div className="text-sm text-dim">{tr('claimable_funds_ready', 'Claimable funds ready')}</div>
      {pending.map((p) => (
        <div key={p.assetId} className="flex items-center justify-between gap-2" data-testid={`withdraw-claim-row-${p.assetId}`}>
          <span>
            {p.amount} {assets[p.assetId]?.symbol ?? ''}
          </span>
          <Button
            dataTestId={`withdraw-claim-${p.assetId}`}
            text={tr('claim', 'Claim')}
            isLoading={waiting}
            disabled={waiting}
            onClick={() => void claim(p)}
          />
        </div>
      ))}
      {view === 'claimWaitSign' && <div className="text-sm text-dim">{tr('confirm_in_wallet', 'Confirm in your wallet')}</div>}
      {view === 'claimWaitReceipt' && <div className="text-sm text-dim">{tr('waiting_for_receipt', 'Waiting for the transaction…')}</div>}
      {!waiting && <TextButton dataTestId="withdraw-new-request" text={tr('new_withdrawal_request', 'New Withdrawal Request')} onClick={() => setView('request')} />}
    </div>
  );
}

function RequestView({ onBusy, geoBlocked, pending, onClaim }: { onBusy: (busy: boolean) => void; geoBlocked: boolean; pending: PendingBalance[]; onClaim: () => void }) {
  const client = useQueryClient();
  const navigate = useNavigate();
  const accountIndex = useAppState((s) => s.accountIndex);
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  const unified = useAppState((s) => s.accountTradingMode === TRADING_MODE_UNIFIED);
  const assets = useAppState((s) => s.assetMetas);
  const balances = useAppState((s) => s.accounts[accountIndex]?.assetBalances);
  const perpsFree = useAppState((s) => selectClassicAvailablePerpsUSDCToTransfer(s, { accountIndex }));
  const spotFree = useAppState((s) => selectAvailableBalancesToTransfer(s, { accountIndex }));
  const pendingWithdrawals = usePendingWithdrawals();
  const delay = withdrawalDelayText(useWithdrawalDelay());
  const [l1Only, setL1Only] = useState(false);
  const [amount, setAmount] = useState('');
  const [sending, setSending] = useState(false);
  const mounted = useRef(true);
  useEffect(() => {
    // set again on every mount: a remount (the development double mount among them) must not find it false
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const choices = useMemo(
    () => secureWithdrawChoices(Object.values(assets).filter((a) => a !== undefined), unified),
    [assets, unified],
  );
  const [picked, setPicked] = useState<string | null>(null);
  const choice = pickWithdrawChoice(choices, picked, unified);
  const label = (c: WithdrawAssetChoice) =>
    c.assetId !== USDC_ASSET_INDEX ? c.symbol : c.route === ROUTE_PERPS ? `${c.symbol} ${tr('perps', 'perps')}` : `${c.symbol} ${tr('spot', 'spot')}`;
  const meta = choice ? assets[choice.assetId] : undefined;
  const decimals = meta?.size_decimals ?? 6;
  const viaL2 = exists && !geoBlocked && !l1Only;
  const record = useAppState((s) => s.accounts[accountIndex]);
  const available = !choice
    ? '0'
    : exists && !geoBlocked
      ? String((choice.route === ROUTE_PERPS ? perpsFree : spotFree?.[choice.assetId]) ?? 0)
      : recordAvailable(choice.route, choice.assetId, {
          available_balance: record?.assetBalances?.[USDC_ASSET_INDEX]?.available_balance,
          assets: Object.values(balances ?? {}).map((b) => ({ asset_id: b.asset_id, balance: String(b.balance), locked_balance: String(b.locked_balance ?? 0) })),
        });
  const error = secureWithdrawError(amount, available, meta?.min_withdrawal_amount);
  const ordersHoldMargin = useAppState((s) =>
    choice ? selectNotEnoughTransferableMargin(s, { accountIndex, amount: Number(amount || 0), assetId: choice.assetId, routeType: choice.route }) : false,
  );
  const errorText =
    error === 'insufficient_balance'
      ? tr('insufficient_balance', 'Insufficient Balance')
      : error === 'minimum'
        ? tr('withdraw_modal_min_withdraw_error_symbol', 'The minimum withdrawal is {{amount}} {{symbol}}', { amount: meta?.min_withdrawal_amount, symbol: meta?.symbol })
        : null;

  const done = (toastKey: string, english: string) => {
    toastSuccess({ title: tr(toastKey, english) });
    afterWithdrawal(Number(amount));
    closeWithdrawDialog();
    setTimeout(() => {
      void invalidateWithdrawalReads(client);
      void navigate('/portfolio', { state: { tab: 'withdrawals' } });
    }, REFRESH_AFTER_REQUEST_MS);
  };

  const submit = async () => {
    if (!choice || sending || !amount || error) return;
    setSending(true);
    onBusy(true);
    try {
      if (viaL2) {
        const query = pendingWithdrawalsQuery(accountIndex);
        const before = (await query.queryFn().catch(() => []))[0] ?? null;
        const units = toBaseUnits(amount, decimals);
        if (units === null || units <= 0n) return;
        await guardedAction(() => sendWithdraw({ accountIndex, assetId: choice.assetId, routeType: choice.route, assetAmount: units.toString() }));
        // the withdrawal is confirmed; its record is awaited for a while, not for ever
        await waitForNewPendingRecord(before, async () => (await query.queryFn())[0], sleep, () => !mounted.current);
        Analytics.track(Events.WITHDRAW_BUTTON_SUBMITTED, { type: 'secure', amount: Number(amount) });
        done('withdraw_modal_toasts_request_success', 'Withdrawal requested');
      } else {
        await guardedAction(async () => {
          const hash = await pageL1Operations.withdraw(amount, choice.assetId, choice.route);
          const receipt = await requireWallet().waitForReceipt(hash);
          if (receipt.status !== 'success') throw new Error(tr('withdraw_modal_receipt_error', 'The transaction failed. Please try again.'));
        });
        done('withdraw_modal_toasts_l1_request_success', 'L1 withdrawal requested');
      }
    } catch (e) {
      const refusal = await refusalOf(e);
      if (viaL2 && refusal.code === L2_WITHDRAW_REFUSED_CODE) {
        setL1Only(true);
      } else {
        captureException(e, { tags: { feature: viaL2 ? 'withdraw.requestFromL2' : 'withdraw.requestFromL1' } });
      }
      void showToastFromError(e, 'withdraw_modal_toasts_request_error');
    } finally {
      if (mounted.current) setSending(false);
      onBusy(false);
    }
  };

  const pendingCount = pendingWithdrawals.data?.length ?? 0;
  return (
    <div className="flex flex-col gap-3" data-testid="secure-withdraw">
      {pending.map((p) => (
        <TextButton
          key={p.assetId}
          dataTestId={`withdraw-claim-shortcut-${p.assetId}`}
          text={tr('claim_amount_symbol', 'Claim {{amount}} {{symbol}}', { amount: p.amount, symbol: assets[p.assetId]?.symbol ?? '' })}
          onClick={onClaim}
        />
      ))}
      {pendingCount > 0 && (
        <div className="text-sm text-dim" data-testid="withdraw-pending-count">
          {tr('pending_withdrawals', '{{amount}} pending withdrawals', { amount: pendingCount })}
        </div>
      )}
      <label className="flex flex-col gap-1 text-sm text-dim">
        {tr('asset', 'Asset')}
        <select
          className="h-8 rounded bg-elevated px-2 text-base text-fg"
          data-testid="secure-withdraw-asset"
          value={choice?.key}
          onChange={(e) => {
            setPicked(e.target.value);
            setAmount('');
          }}
        >
          {choices.map((c) => (
            <option key={c.key} value={c.key}>
              {label(c)}
            </option>
          ))}
        </select>
      </label>
      <AmountField value={amount} onChange={setAmount} decimals={decimals} max={available} testId="secure-withdraw-amount" maxTestId="secure-withdraw-max" />
      <div className="flex justify-between text-sm text-dim">
        <span>{tr('available_to_withdraw', 'Available')}</span>
        <span data-testid="secure-withdraw-available">
          {available} {meta?.symbol ?? ''}
        </span>
      </div>
      <div className="flex justify-between text-sm text-dim">
        <span>{tr('estimated_arrival', 'Estimated Arrival')}</span>
        <span data-testid="secure-withdraw-delay">{delay}</span>
      </div>
      {meta && Number(meta.multiplier ?? 1) !== 1 && (
        <div className="text-sm text-dim">{tr('tokens_to_withdraw', '{{amount}} tokens to withdraw', { amount: new Decimal(amount || 0).mul(meta.multiplier || 1).toFixed() })}</div>
      )}
      {ordersHoldMargin && <MarginNote testId="secure-withdraw-margin-note" />}
      {errorText && (
        <div className="text-sm text-red" data-testid="secure-withdraw-error">
          {errorText}
        </div>
      )}
      <Button
        dataTestId="secure-withdraw-submit"
        text={viaL2 ? tr('request_withdrawal', 'Request withdrawal') : tr('request_l1_withdrawal', 'Request L1 withdrawal')}
        isLoading={sending}
        disabled={sending || !amount || error !== null}
        onClick={() => void submit()}
      />
    </div>
  );
}
