// The authentication dialog: creates the account's trading key for this browser and registers it,
// by a wallet-signed layer-2 key change or, for wallets that cannot sign texts, through the L1
// contract. Opened by `showOnboarding`.
import { useEffect, useRef, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { useAppState } from '../core/state/app_state';
import { usePreference } from '../core/state/preference_hooks';
import { useLayoutPreference } from '../services/layout/layout_preferences';
import { TRADING_MODE_SIMPLE, TRADING_MODE_UNIFIED } from '../core/state/account_selectors';
import { isMainNetwork } from '../core/editions/edition';
import { sendUpdateAccountConfig } from '../core/signing/pipeline/operations';
import { captureException } from '../core/errors/capture_exception';
import { UserFacingError } from '../core/errors/errors';
import { showToastFromError } from '../services/errors/error_toasts';
import { Button } from '../ui/components/Button';
import { Modal } from '../ui/components/Modal';
import { CheckboxSelector } from '../ui/components/toggles';
import { InlineBanner } from '../ui/components/controls';
import { tr } from '../ui/i18n';
import { rememberAccount } from './account_model';
import { pageCreateAccountDeps, waitForAccountCreation } from './account_hooks';
import {
  generateKeys,
  hasGasForChangePubKey,
  isUserCancellation,
  insufficientGasError,
  PLACEHOLDER_PUBKEY,
  registerKey,
  SAVED_KEY_NOT_VERIFIED,
  type CancelFlag,
  type GeneratedKeys,
} from './keys';
import { SignatureModeDialog } from './SignatureModeDialog';
import { logoutAndDisconnect } from './connect/page_wallet';
import { currentWallet, generateDeps, l1Settings, markRegistered, pageSigning, registerDeps, sessionSlot, sleep, translate } from './wallet_services';
import { chainLabel } from './connect/l1_wallet';
import { guardedAction } from './strategies';

type StepState = 'idle' | 'pending' | 'success' | 'error';
interface Steps {
  createAccount: StepState;
  generate: StepState;
  register: StepState;
}
const IDLE: Steps = { createAccount: 'idle', generate: 'idle', register: 'idle' };

const L1_PATH_ERRORS = /fail to l1 signature|invalid signature/;

function storage(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

/** Waits until the selection has picked an account (after the account was created). */
function waitForAccountIndex(timeoutMs: number): Promise<number> {
  const current = useAppState.getState().accountIndex;
  if (current !== 0) return Promise.resolve(current);
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      stop();
      reject(new Error('Timeout waiting for the new account'));
    }, timeoutMs);
    const stop = useAppState.subscribe(
      (s) => s.accountIndex,
      (index) => {
        if (index === 0) return;
        clearTimeout(timer);
        stop();
        resolve(index);
      },
    );
  });
}

/** Whether the wallet can pay for changePubKey (refetched every 15 s while it cannot). */
function useL1Gas(enabled: boolean, accountIndex: number) {
  const l1Address = useAppState((s) => s.l1Address);
  return useQuery({
    queryKey: ['l1AuthGas', l1Address, accountIndex],
    enabled: enabled && l1Address !== '',
    refetchInterval: (q) => (q.state.data === false ? 15_000 : false),
    queryFn: async () => {
      const wallet = currentWallet();
      if (!wallet) return true;
      return hasGasForChangePubKey({
        balance: () => wallet.balance(),
        code: () => wallet.code(),
        estimateGas: () => wallet.estimateChangePubKeyGas(accountIndex, sessionSlot(), PLACEHOLDER_PUBKEY),
        maxFeePerGas: () => wallet.maxFeePerGas(),
      });
    },
  });
}

export function AuthenticationDialog() {
  const open = useAppState((s) => s.showOnboarding);
  const accountIndex = useAppState((s) => s.accountIndex);
  const l1Address = useAppState((s) => s.l1Address);
  const [rememberMe, setRememberMe] = usePreference('shouldRememberMe');
  const [signaturesMode] = useLayoutPreference('authSignaturesMode');
  const [, setViaL1] = usePreference('authenticatedViaL1Changepubkey');
  const single = signaturesMode === 'single';
  const [steps, setSteps] = useState<Steps>(IDLE);
  const [useL1, setUseL1] = useState(false);
  const [l1Path, setL1Path] = useState(false);
  const [protect, setProtect] = useState(false);
  const [failed, setFailed] = useState(false);
  const [done, setDone] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const [modeOpen, setModeOpen] = useState(false);
  const cancel = useRef<CancelFlag>({ cancelled: false });
  const passkeyTried = useRef(false);
  const slot = sessionSlot();
  const pair = { accountIndex, apiKeyIndex: slot };
  const passkeysAvailable = pageSigning.passkeys.available();
  const running = steps.createAccount === 'pending' || steps.generate === 'pending' || steps.register === 'pending';
  const viaL1 = useL1 || l1Path;
  const gas = useL1Gas(open && viaL1 && accountIndex !== 0, accountIndex);
  const showCreate = !isMainNetwork() && accountIndex === 0;

  const close = () => {
    cancel.current.cancelled = true;
    useAppState.setState({ showOnboarding: false });
  };

  useEffect(() => {
    if (!open) return;
    cancel.current = { cancelled: false };
    setSteps(IDLE);
    setFailed(false);
    setDone(false);
    setNotice(null);
    setL1Path(false);
    setProtect(l1Address !== '' && (pageSigning.passkeys.walletHasCredential(l1Address) || pageSigning.passkeys.hasEnvelope(pair)));
    passkeyTried.current = false;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  // a passkey-protected key of this browser: unlock it instead of creating a new one
  useEffect(() => {
    if (!open || accountIndex === 0 || passkeyTried.current || !pageSigning.passkeys.hasEnvelope(pair)) return;
    passkeyTried.current = true;
    void (async () => {
      try {
        await pageSigning.unlockWithPrompt(pair);
      } catch {
        return; // closed: the user continues without the passkey
      }
      const result = await pageSigning.verifyRememberedKey(accountIndex, true);
      if (result === 'revoked') {
        setNotice(tr('passkey_key_revoked', 'Passkey key revoked'));
        return;
      }
      if (result === 'verified') {
        markRegistered(accountIndex, true);
        rememberAccount(storage(), accountIndex, l1Address);
        useAppState.setState({ showOnboarding: false });
        return;
      }
      setFailed(true);
      void showToastFromError(new UserFacingError(SAVED_KEY_NOT_VERIFIED));
    })();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, accountIndex]);

  async function finish(account: number, keys: GeneratedKeys): Promise<void> {
    const signer = { pk: keys.pk, seed: keys.seed };
    const keyPair = { accountIndex: account, apiKeyIndex: slot };
    const withPasskey = rememberMe && protect && passkeysAvailable;
    // the key is remembered before the account counts as signed in: a reload at that moment
    // finds it, where it used to find nothing and asked for the wallet's signatures again
    if (rememberMe && !withPasskey) await pageSigning.remembered.save(account, slot, signer).catch(captureException);
    markRegistered(account, true);
    rememberAccount(storage(), account, l1Address);
    setViaL1(keys.useL1);
    if (!withPasskey) pageSigning.passkeys.remove(keyPair);
    if (keys.nonce === 0 && useAppState.getState().accountTradingMode === TRADING_MODE_SIMPLE) {
      sendUpdateAccountConfig({ accountIndex: account, accountTradingMode: TRADING_MODE_UNIFIED })
        .then(() => useAppState.setState({ accountTradingMode: TRADING_MODE_UNIFIED }))
        .catch((error) => captureException(error, { tags: { feature: 'first-key-unified' } }));
    }
    if (withPasskey) {
      await pageSigning.offerPasskeyProtection(keyPair, signer, null, l1Address).catch(captureException);
      useAppState.setState({ showOnboarding: false });
    } else {
      await sleep(1_000);
      useAppState.setState({ showOnboarding: false });
    }
  }

  async function start(): Promise<void> {
    const flag: CancelFlag = { cancelled: false };
    cancel.current = flag;
    setFailed(false);
    setDone(false);
    setSteps(IDLE);
    let account = accountIndex;
    try {
      if (viaL1 && gas.data === false) {
        const { symbol, network } = chainLabel(l1Settings().chainId);
        throw insufficientGasError(translate, symbol, network);
      }
      if (account === 0 && showCreate) {
        setSteps((s) => ({ ...s, createAccount: 'pending' }));
        const address = l1Address;
        await waitForAccountCreation(address, pageCreateAccountDeps(), () => !flag.cancelled && useAppState.getState().l1Address === address);
        account = await waitForAccountIndex(60_000);
        setSteps((s) => ({ ...s, createAccount: 'success' }));
      }
      setSteps((s) => ({ ...s, generate: 'pending' }));
      const created = account;
      const keys = await guardedAction(async () => {
        const made = await generateKeys(
          { accountIndex: created, apiKeyIndex: slot, useL1: viaL1, isEmbeddedWallet: false, singleSignature: single, cancel: flag },
          generateDeps(),
        );
        setSteps((s) => ({ ...s, generate: 'success', register: 'pending' }));
        await registerKey(
          { accountIndex: created, apiKeyIndex: slot, pk: made.pk, message: made.body, nonce: made.nonce, useL1: viaL1, shouldRefreshKey: false, finishAfterSend: false, cancel: flag },
          registerDeps(),
        );
        return made;
      });
      setSteps((s) => ({ ...s, register: 'success' }));
      setDone(true);
      await finish(account, keys);
    } catch (error) {
      if (flag.cancelled || isUserCancellation(error)) {
        setSteps(IDLE);
        return;
      }
      if (account !== 0) markRegistered(account, false);
      const message = error instanceof Error ? error.message : String(error);
      if (!viaL1 && L1_PATH_ERRORS.test(message)) setL1Path(true);
      setSteps((s) => ({
        createAccount: s.createAccount === 'pending' ? 'error' : s.createAccount,
        generate: s.generate === 'pending' ? 'error' : s.generate,
        register: s.register === 'pending' ? 'error' : s.register,
      }));
      setFailed(true);
      void showToastFromError(error);
    }
  }

  const mainText = done
    ? tr('authenticated', 'Authenticated')
    : steps.generate === 'pending'
      ? tr('waiting_for_signature', 'Waiting for signature…')
      : steps.register === 'pending'
        ? single
          ? tr('waiting_for_signature', 'Waiting for signature…')
          : tr('registering_key', 'Registering key…')
        : l1Path
          ? tr('authenticate_using_l1', 'Authenticate using Ethereum')
          : failed
            ? tr('try_again', 'Try again')
            : tr('sign_to_continue', 'Sign to Continue');

  const stepRows: { key: keyof Steps; label: string }[] = [
    ...(showCreate ? [{ key: 'createAccount' as const, label: tr('create_account_step', 'Create Account') }] : []),
    ...(single
      ? [{ key: 'register' as const, label: tr('sign_and_register_key', 'Sign & register trading key') }]
      : [
          { key: 'generate' as const, label: tr('sign_verification_message', 'Sign verification message') },
          { key: 'register' as const, label: tr('verify_ownership', 'Verify Ownership') },
        ]),
  ];

  const buttons = [
    <Button key="main" dataTestId="auth-main-button" text={mainText} disabled={running || done} isLoading={running} onClick={() => void start()} />,
    ...(failed
      ? [
          <Button
            key="disconnect"
            variant="neutral"
            dataTestId="auth-disconnect-button"
            text={tr('disconnect', 'Disconnect')}
            onClick={() => {
              close();
              void logoutAndDisconnect();
            }}
          />,
        ]
      : []),
  ];

  return (
    <>
      <Modal
        open={open}
        onOpenChange={(next) => {
          if (!next) {
            close();
            setSteps(IDLE);
          }
        }}
        title={accountIndex !== 0 ? tr('authenticate', 'Authenticate') : tr('create_account', 'Create account')}
        dataTestId="authentication-dialog"
        buttons={buttons}
      >
        <ol className="flex flex-col gap-2 py-2" data-testid="auth-steps">
          {stepRows.map((row) => {
            const state = single && row.key === 'register' && steps.generate !== 'idle' && steps.register === 'idle' ? steps.generate : steps[row.key];
            return (
              <li key={row.key} data-testid={`auth-step-${row.key}`} data-state={state} className="flex items-center justify-between text-sm">
                <span>{row.label}</span>
                <span className="text-dim">{state === 'success' ? '✓' : state === 'error' ? '✕' : state === 'pending' ? '…' : ''}</span>
              </li>
            );
          })}
        </ol>
        {notice && <InlineBanner variant="warning">{notice}</InlineBanner>}
        {l1Path && !useL1 && (
          <InlineBanner variant="danger">
            <span data-testid="auth-l1-note">{tr('need_eth_signature_hardware_wallet', 'MultiSig wallets need to authenticate with Ethereum')}</span>
          </InlineBanner>
        )}
        {viaL1 && gas.data === false && (
          <InlineBanner variant="warning">
            <span data-testid="auth-gas-warning">
              {translate('l1_auth_insufficient_gas', 'You need {{symbol}} on {{network}} to pay the gas fee for L1 authentication', chainLabel(l1Settings().chainId))}
            </span>
          </InlineBanner>
        )}
        <div className="flex flex-col gap-2 pt-2">
          <CheckboxSelector
            dataTestId="auth-remember-me"
            isSelected={rememberMe}
            disabled={running}
            label={tr('remember_me_title', 'Remember Me')}
            onChange={setRememberMe}
          />
          {rememberMe && passkeysAvailable && (
            <CheckboxSelector
              dataTestId="auth-protect-passkey"
              isSelected={protect}
              disabled={running}
              label={tr('protect_with_passkey', 'Protect remembered key with a passkey')}
              onChange={setProtect}
            />
          )}
          <CheckboxSelector
            dataTestId="auth-use-l1"
            isSelected={useL1}
            disabled={running}
            label={tr('multisig_wallet_option', "I'll use a multi-sig/smart wallet")}
            onChange={setUseL1}
          />
          {useL1 && <p className="text-xs text-dim">{tr('l1_verification_time', 'L1 verification can take up to 5 minutes to finalize.')}</p>}
          <button
            type="button"
            data-testid="auth-signatures-button"
            disabled={running}
            className="self-start text-xs text-dim underline disabled:opacity-50"
            onClick={() => setModeOpen(true)}
          >
            {tr('auth_signatures', 'Auth Signatures')}
          </button>
        </div>
      </Modal>
      <SignatureModeDialog open={modeOpen} onClose={() => setModeOpen(false)} />
    </>
  );
}
AuthenticationDialog.displayName = 'AuthenticationDialog';
