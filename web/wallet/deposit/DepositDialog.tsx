// The exchange's own deposit dialog: choose a token and a way, fill the amount and network, follow
// the wallet's steps, and watch a bridge deposit arrive.
import { useEffect, useRef, useState } from 'react';
import { Link } from 'react-router';
import { createPublicClient, formatUnits, http, toHex, type Hex } from 'viem';
import Decimal from 'decimal.js';
import { captureException } from '../../core/errors/capture_exception';
import { isMainNetwork, isWendmarkEdition } from '../../core/editions/edition';
import { apiGroup, queryClient } from '../../core/state/query_client';
import { useAppState } from '../../core/state/app_state';
import { Button } from '../../ui/components/Button';
import { Input, InlineBanner } from '../../ui/components/controls';
import { Modal } from '../../ui/components/Modal';
import { CheckboxSelector } from '../../ui/components/toggles';
import { toastError } from '../../ui/components/toasts';
import { Select } from '../../ui/menus/menus';
import { tr } from '../../ui/i18n';
import { QrImage } from '../tokens/QrImage';
import { requireWallet } from '../wallet_services';
import * as clients from '../connect/clients';
import { useNetwork } from '../connect/page_wallet';
import { pageClientSources } from '../connect/wallet_access';
import { createIntentAddressRetried, depositOnL1, INSUFFICIENT_TOKEN_BALANCE, relayGasless } from './deposit_flow';
import { gaslessMinimumAmount, signGasless, type GaslessOffer } from './gasless';
import { acceptAmountInput, amountProblem, awaitingFunds, belowMinimum, bridgeStatusKey, connectedNetworkChoice, depositLimits, intentAmount, l1Route, toBaseUnits, type BridgeRecord, type TokenEntry } from './deposit_model';
import { connectedNetworks, externalNetworks, useBridges, useDepositNetworks, useDepositTokens, useFastBridgeLimit, useGaslessOffer, useL1ChainId, useNextBridgeFast, useTokenBalance } from './deposit_hooks';
import { followL1Deposit, pageL1DepositDeps, refreshAccounts, refreshBridges, rpcOf, sleep, tokenBalanceOn, waitReceipt } from './deposit_services';
import { announceCollateral } from './deposit_notices';
import { depositActions, dialogTitle, useDepositState, writeLastL1Deposit, type DepositStep } from './deposit_store';
import { pageL1Operations } from '../l1/use_l1_contract';
import { DepositIntegrationSwitch, useDepositSwitchShown } from './DepositCheckout';

const SWITCH_WAIT_MS = 30_000;
const SWITCH_TIMEOUT_TEXT = 'The wallet did not switch networks in time';
const NO_SIGNING_WALLET = 'No wallet client available for signed transactions';
const NONCES_ABI = [{ type: 'function', name: 'nonces', stateMutability: 'view', inputs: [{ name: 'owner', type: 'address' }], outputs: [{ type: 'uint256' }] }] as const;

/** The wallet's current chain, as the wallet itself answers it. */
async function walletChain(): Promise<number | null> {
  try {
    const client = await clients.unifiedWalletClient(await pageClientSources());
    return await client.getChainId();
  } catch {
    return requireWallet().chainId();
  }
}

/**
 * Asks the wallet to move to a chain, once more on failure; the control shows the wait, and a wallet
 * that has not answered within 30 s ends the attempt.
 */
async function switchWallet(chainId: number, onWait: (waiting: boolean) => void): Promise<void> {
  const wallet = requireWallet();
  if ((await walletChain()) === chainId) return;
  onWait(true);
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(SWITCH_TIMEOUT_TEXT)), SWITCH_WAIT_MS);
  });
  try {
    await Promise.race([
      (async () => {
        try {
          await wallet.switchChain(chainId);
        } catch {
          await wallet.switchChain(chainId);
        }
      })(),
      timeout,
    ]);
  } finally {
    clearTimeout(timer);
    onWait(false);
  }
}

/** The collateral arrived: the persistent notice. */
/** Runs an L1 deposit from the dialog's fill step through to the arrival of the collateral. */
async function runL1Deposit(token: TokenEntry, amount: string, setWaiting: (w: boolean) => void): Promise<void> {
  const l1 = pageL1Operations.contracts().chainId;
  await switchWallet(l1, setWaiting);
  const base = pageL1DepositDeps();
  const deps = {
    ...base,
    approve: async (t: Hex, spender: Hex, value: bigint) => {
      depositActions.step('Tx_WaitSign');
      return base.approve(t, spender, value);
    },
    deposit: async (a: Parameters<typeof base.deposit>[0]) => {
      depositActions.step('Tx_WaitSign');
      return base.deposit(a);
    },
  };
  const route = l1Route(token.name, token.route) === 'Perps' ? 0 : 1;
  const hash = await depositOnL1({ asset: token.asset, amount: toBaseUnits(amount, token.asset.l1_decimals), route }, deps, () => depositActions.step('Tx_WaitReceipt'));
  await followDepositOnL1(hash, l1, token, amount);
}

/** From a sent L1 deposit (the wallet's own or the relayer's) to the collateral's arrival on the exchange. */
async function followDepositOnL1(hash: Hex, l1: number, token: TokenEntry, amount: string): Promise<void> {
  depositActions.step('Tx_WaitReceipt');
  const receipt = await waitReceipt(hash, l1).catch((error: unknown) => {
    captureException(error, { tags: { source: 'deposit.txReceipt' } });
    throw error;
  });
  // the wallet's token balance moved (or its approval spent gas): read it again
  void queryClient.invalidateQueries({ queryKey: ['tokenBalance'] });
  if (receipt.status !== 'success') {
    writeLastL1Deposit(null);
    depositActions.step('Tx_Failed', { failure: null });
    return;
  }
  writeLastL1Deposit({ amount, token: token.name, hash });
  useDepositState.setState({ pendingL1: true });
  try {
    await followL1Deposit(hash);
    depositActions.close();
    depositActions.step('choose');
    writeLastL1Deposit(null);
    useDepositState.setState({ pendingL1: false });
    const address = useAppState.getState().l1Address;
    void refreshBridges(address);
    void refreshAccounts();
    announceCollateral();
  } catch {
    useDepositState.setState({ pendingL1: false });
    depositActions.step('choose');
    depositActions.close();
    toastError({ title: tr('deposit_delay_error', 'Your deposit will have some delay!'), id: 'deposit-delay' });
  }
}

/** The wallet signs an authorization (or permit) and the exchange's relayer pays the deposit's gas. */
async function runGaslessDeposit(offer: GaslessOffer, token: TokenEntry, amount: string, setWaiting: (w: boolean) => void): Promise<void> {
  await switchWallet(offer.chainId, setWaiting);
  const wallet = useAppState.getState().l1Address as Hex;
  const l1 = pageL1Operations.contracts().chainId;
  const url = rpcOf(offer.chainId, l1);
  if (!url) throw new Error('No public client available');
  const reads = createPublicClient({ transport: http(url) });
  const units = toBaseUnits(amount, offer.entry.decimals);
  depositActions.step('Tx_WaitSign');
  const body = await signGasless(offer.entry, units, {
    chainId: offer.chainId,
    wallet,
    depositor: offer.depositor,
    token: offer.token,
    nowSec: () => Math.floor(Date.now() / 1000),
    randomBytes32: () => toHex(crypto.getRandomValues(new Uint8Array(32))),
    tokenNonce: (t, owner) => reads.readContract({ address: t, abi: NONCES_ABI, functionName: 'nonces', args: [owner] }),
    signTypedData: async (data) => {
      const client = await clients.unifiedWalletClient(await pageClientSources(), offer.chainId).catch(() => null);
      if (!client?.account) throw new Error(NO_SIGNING_WALLET);
      return client.signTypedData({ account: client.account, ...data } as never);
    },
  });
  const { tx_hash } = await relayGasless(() => apiGroup('bridgeApi').gaslessDeposit({ ...body }), sleep);
  await followDepositOnL1(tx_hash as Hex, offer.chainId, token, amount);
}

/** Sends a token on another chain to a fresh intent address. */
async function runBridgeDeposit(token: TokenEntry, amount: string, chainId: number, tokenAddress: Hex, setWaiting: (w: boolean) => void, setCreatingIntent: (c: boolean) => void): Promise<void> {
  const wallet = useAppState.getState().l1Address as Hex;
  setCreatingIntent(true);
  const { intent_address } = await createIntentAddressRetried(() =>
    apiGroup('bridgeApi').createIntentAddress({ chain_id: String(chainId), from_addr: wallet, amount: intentAmount(amount), is_external_deposit: 'false' }),
  ).finally(() => setCreatingIntent(false));
  void refreshBridges(wallet);
  await switchWallet(chainId, setWaiting);
  const units = toBaseUnits(amount, 6);
  const balance = await tokenBalanceOn(chainId, pageL1Operations.contracts().chainId, tokenAddress, wallet);
  if (balance < units) throw new Error(INSUFFICIENT_TOKEN_BALANCE);
  depositActions.step('Tx_WaitSign');
  const hash = await pageL1Operations.transfer(tokenAddress, intent_address as Hex, units, chainId).catch((error: unknown) => {
    captureException(error, { tags: { source: 'deposit.transfer' } });
    throw error;
  });
  depositActions.step('Tx_WaitReceipt');
  const receipt = await waitReceipt(hash, chainId);
  void queryClient.invalidateQueries({ queryKey: ['tokenBalance'] });
  if (receipt.status !== 'success') {
    depositActions.step('Tx_Failed', { failure: null });
    return;
  }
  void refreshBridges(wallet);
  depositActions.step('pendingDeposit', { depositChain: chainId });
  void token;
}

// ---- steps ------------------------------------------------------------------------------------

function ChooseStep({ tokens }: { tokens: TokenEntry[] }) {
  const token = useDepositState((s) => s.token) ?? tokens.find((t) => t.name === 'USDC') ?? tokens[0] ?? null;
  const bridges = useBridges();
  const pendingL1 = useDepositState((s) => s.pendingL1);
  const wendmark = isWendmarkEdition();
  const externalDisabled = !isMainNetwork() || !token || token.isSpot || (wendmark && token.name !== 'USDC');
  const ongoing = (bridges.data?.records.filter((r) => r.status !== 'completed').length ?? 0) + (pendingL1 ? 1 : 0);
  return (
    <div className="flex flex-col gap-3" data-testid="deposit-step-choose">
      <Select
        dataTestId="deposit-token"
        shape="modal"
        options={tokens.map((t) => ({ key: t.label, text: t.label, dataTestId: `deposit-token-${t.label}`, ...(t.collateral ? { badge: { text: tr('collateral', 'Collateral') } } : {}) }))}
        selectedOption={token?.label ?? null}
        onChange={(label) => useDepositState.setState({ token: tokens.find((t) => t.label === label) ?? null })}
      />
      <Button
        dataTestId="deposit-from-wallet"
        text={tr('deposit_from_connected_wallet', 'Deposit from connected wallet')}
        disabled={!token}
        onClick={() => depositActions.step('fill', { depositMethod: 'connected', token })}
      />
      <Button
        dataTestId="deposit-from-external"
        variant="neutral"
        text={tr('deposit_from_external_account', 'Deposit from external account')}
        disabled={externalDisabled}
        onClick={() => depositActions.step('fillExternal', { depositMethod: 'external', token })}
      />
      {ongoing > 0 && (
        <button type="button" className="text-left text-sm text-accent" data-testid="deposit-ongoing" onClick={() => depositActions.step('ongoingDeposits')}>
          {tr('ongoing_deposits', 'Ongoing deposits')} ({ongoing})
        </button>
      )}
      <Link to="/portfolio/history?tab=deposits" className="text-sm text-dim hover:text-ink" data-testid="deposit-history-link" onClick={() => depositActions.close()}>
        {tr('deposit_history', 'Deposit history')}
      </Link>
    </div>
  );
}

function FillStep() {
  const token = useDepositState((s) => s.token)!;
  const amount = useDepositState((s) => s.txAmount);
  const hasAccount = useAppState((s) => s.accountExistence === 'Exists');
  const [terms, setTerms] = useState(false);
  const [waiting, setWaiting] = useState(false);
  const [creatingIntent, setCreatingIntent] = useState(false);
  const l1 = useL1ChainId();
  const all = useDepositNetworks();
  // a spot token (and anything in the wendmark edition) is deposited on the L1: the wallet goes there once
  const movedToL1 = useRef(false);
  useEffect(() => {
    if (movedToL1.current || !(token.isSpot || isWendmarkEdition())) return;
    movedToL1.current = true;
    void switchWallet(l1, setWaiting).catch(() => {});
  }, [token, l1]);
  const networks = connectedNetworks(all, token, l1);
  // the menu shows where the wallet is; a chain just chosen shows while the wallet is asked to move there
  const walletChain = useNetwork().network;
  const [asked, setAsked] = useState<number | null>(null);
  const network = connectedNetworkChoice(networks, { walletChain, asked, l1 });
  const usingL1 = network?.chainId === l1;
  const balance = useTokenBalance(network?.chainId ?? null, token, all);
  const balanceText = balance.data ? formatUnits(balance.data.units, balance.data.decimals) : null;
  const gasless = useGaslessOffer(network?.chainId ?? null, token);
  const limits = depositLimits({ usingL1, token, wendmark: isWendmarkEdition(), fastBridgeLimit: useFastBridgeLimit(), gaslessMinimum: gasless ? gaslessMinimumAmount(gasless.entry) : null, amount });
  const problem = amountProblem(amount, balanceText, limits.minDepositLimit);
  const balanceBelowMin = balanceText !== null && new Decimal(balanceText).lt(limits.minDepositLimit);
  const valid = /^\d*\.?\d+$/.test(amount) && new Decimal(amount).gt(0) && problem === null && !limits.depositLimitReached;
  const submit = async () => {
    useDepositState.setState({ depositMethod: 'connected' });
    try {
      if (gasless) await runGaslessDeposit(gasless, token, amount, setWaiting);
      else if (usingL1) await runL1Deposit(token, amount, setWaiting);
      else {
        const address = network?.spotAddresses.find((s) => s.name === token.name)?.address as Hex | undefined;
        if (!address) throw new Error('No Token address provided');
        await runBridgeDeposit(token, amount, network!.chainId, address, setWaiting, setCreatingIntent);
      }
    } catch (error) {
      captureException(error, { tags: { source: 'deposit.transfer' } });
      depositActions.step('Tx_Failed', { failure: error instanceof Error ? error.message : String(error) });
    }
  };
  return (
    <div className="flex flex-col gap-3" data-testid="deposit-step-fill">
      <div className="text-sm text-dim">{token.label}</div>
      <Select
        dataTestId="deposit-network"
        shape="modal"
        options={networks.map((n) => ({ key: String(n.chainId), text: n.name, dataTestId: `deposit-network-${n.chainId}` }))}
        selectedOption={network ? String(network.chainId) : null}
        onChange={(key) => {
          const id = Number(key);
          setAsked(id);
          void switchWallet(id, setWaiting)
            .catch(() => {})
            .finally(() => setAsked(null));
        }}
      />
      {waiting && <InlineBanner variant="warning">{tr('wallet_approval_wait', 'Waiting for approval in your wallet…')}</InlineBanner>}
      <Input
        data-testid="deposit-amount"
        inputMode="decimal"
        placeholder="0.00"
        value={amount}
        disabled={balanceBelowMin}
        rightSlot={<span className="text-xs text-dim">{token.name}</span>}
        onChange={(e) => {
          const kept = acceptAmountInput(e.target.value, token.asset.size_decimals ?? 6);
          if (kept !== null) useDepositState.setState({ txAmount: kept });
        }}
      />
      <div className="flex justify-between text-xs text-dim">
        <span>{tr('wallet_balance', 'Wallet balance')}</span>
        <span data-testid="deposit-wallet-balance">{balanceText ?? '-'}</span>
      </div>
      {problem === 'insufficient_funds' && <InlineBanner>{tr('insufficient_funds', 'Insufficient Funds')}</InlineBanner>}
      {problem === 'min_deposit_warning' && (
        <InlineBanner variant="warning">
          <span data-testid="deposit-min-warning">{tr('min_deposit_warning', 'Minimum deposit amount is {{amount}} {{symbol}}', { amount: limits.minDepositLimit, symbol: token.name })}</span>
        </InlineBanner>
      )}
      {gasless && (
        <InlineBanner variant="neutral">
          <span data-testid="deposit-gasless-offer">{tr('deposit_gasless_offer', 'No ETH for gas? Sign once and the exchange covers the gas of this deposit.')}</span>
        </InlineBanner>
      )}
      {!usingL1 && <SlowBridgeWarning />}
      {!hasAccount && (
        <CheckboxSelector dataTestId="deposit-terms" isSelected={terms} onChange={setTerms} label={tr('deposit_accept_terms', 'I accept the terms of service')} />
      )}
      <Button dataTestId="deposit-submit" text={creatingIntent ? tr('please_wait_intent_address', 'Creating your deposit address…') : gasless ? tr('deposit_gasless', 'Deposit (gas covered)') : tr('deposit', 'Deposit')} disabled={!valid || (!hasAccount && !terms)} onClick={() => void submit()} />
    </div>
  );
}

function SlowBridgeWarning() {
  const fast = useNextBridgeFast();
  if (fast !== false) return null;
  return (
    <InlineBanner>
      <span data-testid="deposit-slow-bridge">{tr('deposit_next_bridge_not_fast_warning', 'This deposit may take longer than usual to arrive.')}</span>
    </InlineBanner>
  );
}

function FillExternalStep() {
  const token = useDepositState((s) => s.token)!;
  const hasAccount = useAppState((s) => s.accountExistence === 'Exists');
  const wallet = useAppState((s) => s.l1Address);
  const l1 = useL1ChainId();
  const networks = externalNetworks(useDepositNetworks(), l1);
  const chain = useDepositState((s) => s.depositChain) ?? networks[0]?.chainId ?? null;
  const [confirmed, setConfirmed] = useState(false);
  const [terms, setTerms] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const hyper = networks.find((n) => n.chainId === chain)?.chainKey === 'hyperEVM';
  const min = isWendmarkEdition() ? '1' : depositLimits({ usingL1: false, token, wendmark: false }).minDepositLimit;
  const show = async () => {
    setBusy(true);
    setError(null);
    try {
      await createIntentAddressRetried(() => apiGroup('bridgeApi').createIntentAddress({ chain_id: String(chain), from_addr: wallet, amount: '0', is_external_deposit: 'true' }));
      await refreshBridges(wallet);
      depositActions.step('pendingDeposit', { depositChain: chain });
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="flex flex-col gap-3" data-testid="deposit-step-external">
      <Select
        dataTestId="deposit-external-network"
        shape="modal"
        options={networks.map((n) => ({ key: String(n.chainId), text: n.name, dataTestId: `deposit-external-network-${n.chainId}` }))}
        selectedOption={chain !== null ? String(chain) : null}
        onChange={(key) => {
          // a tick given for one network's terms does not carry over to another's
          setConfirmed(false);
          useDepositState.setState({ depositChain: Number(key) });
        }}
      />
      <div className="text-sm text-dim">
        {token.name} · {wallet}
      </div>
      <div className="text-sm text-dim">{tr('min_deposit_warning', 'Minimum deposit amount is {{amount}} {{symbol}}', { amount: min, symbol: token.name })}</div>
      <InlineBanner variant="warning">{tr('symbol_accepted_warning', 'Only {{symbol}} sent on the chosen network is accepted.', { symbol: token.name })}</InlineBanner>
      {hyper && (
        <InlineBanner variant="warning">
          <span data-testid="deposit-hyper-evm-note">{tr('deposit_hyper_evm_note', 'Send {{symbol}} from HyperEVM only: a transfer from HyperCore to this address does not arrive.', { symbol: token.name })}</span>
        </InlineBanner>
      )}
      <SlowBridgeWarning />
      <CheckboxSelector
        dataTestId="deposit-confirm-symbol"
        isSelected={confirmed}
        onChange={setConfirmed}
        label={hyper ? tr('confirm_hyper_evm', 'I send from HyperEVM, not from HyperCore') : tr('confirm_symbol_deposit', 'I will deposit {{symbol}} only', { symbol: token.name })}
      />
      {!hasAccount && <CheckboxSelector dataTestId="deposit-terms" isSelected={terms} onChange={setTerms} label={tr('deposit_accept_terms', 'I accept the terms of service')} />}
      {error && <InlineBanner>{error}</InlineBanner>}
      <Button dataTestId="deposit-show-address" text={tr('show_address_for_funds', 'Show address')} isLoading={busy} disabled={!confirmed || (!hasAccount && !terms) || chain === null} onClick={() => void show()} />
    </div>
  );
}

function formatTime(s: number): string {
  return new Date(s * 1000).toLocaleString();
}

function BridgeStatus({ record }: { record: BridgeRecord }) {
  const networks = useDepositNetworks();
  const k = bridgeStatusKey(record.status);
  return (
    <div className="grid grid-cols-2 gap-1 text-sm" data-testid="deposit-record">
      <span className="text-dim">{tr('status', 'Status')}</span>
      <span data-testid="deposit-record-status">{'raw' in k ? k.raw : tr(k.key, k.fallback)}</span>
      {record.description && (
        <>
          <span />
          <span className="text-xs text-dim">{record.description}</span>
        </>
      )}
      <span className="text-dim">{tr('network', 'Network')}</span>
      <span>{networks.find((n) => n.chainId === record.source_chain_id)?.name ?? record.source}</span>
      <span className="text-dim">{tr('amount', 'Amount')}</span>
      <span data-testid="deposit-record-amount">{new Decimal(/^\d+(\.\d+)?$/.test(record.amount) ? record.amount : '0').toFixed(2, Decimal.ROUND_DOWN)}</span>
      <span className="text-dim">{tr('initiated', 'Initiated')}</span>
      <span>{formatTime(record.created_at)}</span>
      <span className="text-dim">{tr('last_update', 'Last update')}</span>
      <span>{formatTime(record.updated_at)}</span>
    </div>
  );
}

function PendingStep() {
  const bridges = useBridges();
  const selected = useDepositState((s) => s.selectedDepositId);
  const chain = useDepositState((s) => s.depositChain);
  const since = useDepositState((s) => s.stepSince);
  const wendmark = isWendmarkEdition();
  const records = bridges.data?.records ?? [];
  if (!bridges.data || bridges.data.at < since) return <div className="py-6 text-center text-sm text-dim" data-testid="deposit-pending-loading">{tr('loading', 'Loading…')}</div>;
  const record = selected !== null ? records.find((r) => r.id === selected) : records.find((r) => r.source_chain_id === chain);
  if (!record) {
    return (
      <div className="flex flex-col gap-3" data-testid="deposit-step-pending">
        <InlineBanner>{tr('deposit_modal_no_deposit_made_in_10_minutes', 'No deposit was made in the last 10 minutes.')}</InlineBanner>
        <Button dataTestId="deposit-start-over" text={tr('start_over', 'Start over')} onClick={() => depositActions.step('choose')} />
      </div>
    );
  }
  return (
    <div className="flex flex-col gap-3" data-testid="deposit-step-pending">
      {record.status === 'completed' ? (
        <div className="flex flex-col gap-1" data-testid="deposit-completed">
          <div className="text-base font-medium text-ink">{tr('deposit_completed', 'Deposit Completed')}</div>
          <div className="text-sm text-dim">{tr('collateral_arrived', 'Collateral is here!')}</div>
        </div>
      ) : awaitingFunds(record, wendmark) ? (
        <div className="flex flex-col items-center gap-2">
          <QrImage text={record.intent_address} size={116} dataTestId="deposit-intent-qr" />
          <button type="button" className="break-all font-mono text-xs text-ink" data-testid="deposit-intent-address" onClick={() => void navigator.clipboard?.writeText(record.intent_address).catch(() => {})}>
            {record.intent_address}
          </button>
          <div className="text-sm text-dim">{tr('deposit_modal_external_deposit_cta_w_symbol', 'Send {{symbol}} to this address', { symbol: 'USDC' })}</div>
        </div>
      ) : (
        <div className="text-sm text-dim" data-testid="deposit-bridging">
          {tr('deposit_modal_bridging_your_deposit', 'Bridging your deposit from {{source}}…', { source: record.source })}
        </div>
      )}
      <BridgeStatus record={record} />
      {belowMinimum(record, wendmark) && <InlineBanner variant="warning">{tr('min_deposit_warning', 'Minimum deposit amount is {{amount}} {{symbol}}', { amount: wendmark ? '1' : '5', symbol: 'USDC' })}</InlineBanner>}
      {record.status === 'completed' && <Button dataTestId="deposit-done" text={tr('done', 'Done')} onClick={() => depositActions.close()} />}
    </div>
  );
}

function OngoingStep() {
  const bridges = useBridges();
  const records = bridges.data?.records ?? [];
  return (
    <div className="flex flex-col gap-2" data-testid="deposit-step-ongoing">
      {records.map((r) => (
        <button key={r.id} type="button" className="flex justify-between rounded border border-line p-2 text-sm" data-testid={`deposit-ongoing-${r.id}`} onClick={() => depositActions.step('pendingDeposit', { selectedDepositId: r.id })}>
          <span>{r.source}</span>
          <span>{new Decimal(/^\d+(\.\d+)?$/.test(r.amount) ? r.amount : '0').toFixed(2, Decimal.ROUND_DOWN)}</span>
          <span>{(() => {
            const k = bridgeStatusKey(r.status);
            return 'raw' in k ? k.raw : tr(k.key, k.fallback);
          })()}</span>
        </button>
      ))}
    </div>
  );
}

function TxStep({ step }: { step: DepositStep }) {
  const failure = useDepositState((s) => s.failure);
  if (step === 'Tx_Failed') {
    return (
      <div className="flex flex-col gap-3" data-testid="deposit-step-failed">
        <InlineBanner>{tr('collateral_failed', 'The deposit failed.')}</InlineBanner>
        {failure && <div className="text-xs text-dim" data-testid="deposit-failure">{failure}</div>}
        <Button dataTestId="deposit-start-over" text={tr('start_over', 'Start over')} onClick={() => depositActions.step('choose', { failure: null })} />
      </div>
    );
  }
  return (
    <div className="py-6 text-center text-sm text-dim" data-testid={step === 'Tx_WaitSign' ? 'deposit-step-wait-sign' : 'deposit-step-wait-receipt'}>
      {step === 'Tx_WaitSign' ? tr('tx_wait_sign', 'Waiting for transaction approval.') : tr('tx_wait_receipt', 'Waiting for the transaction to be confirmed…')}
    </div>
  );
}

export function DepositDialog() {
  const open = useDepositState((s) => s.isModalOpen);
  const step = useDepositState((s) => s.step);
  const hasAccount = useAppState((s) => s.accountExistence === 'Exists');
  const tokens = useDepositTokens();
  const [key, fallback] = dialogTitle(step, hasAccount);
  const switchShown = useDepositSwitchShown();
  const canGoBack = step === 'fill' || step === 'fillExternal' || step === 'pendingDeposit' || step === 'ongoingDeposits';
  return (
    <Modal
      open={open}
      onOpenChange={(next) => (next ? depositActions.open() : depositActions.close())}
      title={tr(key, fallback)}
      dataTestId="deposit-dialog"
      {...(canGoBack ? { onClickBack: () => depositActions.back() } : {})}
    >
      {switchShown && step !== 'Tx_WaitSign' && step !== 'Tx_WaitReceipt' && <DepositIntegrationSwitch value="quarvel" />}
      {step === 'choose' && <ChooseStep tokens={tokens} />}
      {step === 'fill' && <FillStep />}
      {step === 'fillExternal' && <FillExternalStep />}
      {(step === 'Tx_WaitSign' || step === 'Tx_WaitReceipt' || step === 'Tx_Failed') && <TxStep step={step} />}
      {step === 'pendingDeposit' && <PendingStep />}
      {step === 'ongoingDeposits' && <OngoingStep />}
    </Modal>
  );
}
DepositDialog.displayName = 'DepositDialog';
