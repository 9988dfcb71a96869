// Redeeming a sign-in hand-off token, shared by the desktop's deep-link dialog and the web's
// "Mobile Login": the passcode typed for the token, the question before switching accounts, and
// the texts of a refused redemption.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { Button } from '../../ui/components/Button';
import { Icon } from '../../ui/icons/Icon';
import { tr } from '../../ui/i18n';
import { shortAddress } from '../connect/wallet_menu_model';
import { HandOffError, type HandOffAccount, type HandOffReceiver } from '../../services/desktop/hand_off';
import { PasscodeInput } from './PasscodeInput';

export const PASSCODE_LENGTH = 10;

/** The account an opened token names, while the user decides whether to switch to it. */
export interface HandOffQuestion {
  account: HandOffAccount;
  answer: (yes: boolean) => void;
}

export interface HandOffRedemptionOptions {
  receive: HandOffReceiver;
  settleDelayMs: number;
  /** read once, when the dialog mounts */
  initialToken?: () => string | null;
  /** runs whenever the dialog is cleared (after success, cancel or close); must be stable */
  onClear?: () => void;
}

export function useHandOffRedemption({ receive, settleDelayMs, initialToken, onClear }: HandOffRedemptionOptions) {
  const [token, setToken] = useState<string | null>(initialToken ?? null);
  const [passcode, setPasscode] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [asking, setAsking] = useState<HandOffQuestion | null>(null);
  // the passcode last sent, so a re-render does not send it twice
  const submitted = useRef<string | null>(null);

  const open = useCallback((next: string | null) => {
    if (!next) return;
    setToken(next);
    setPasscode('');
    setError(null);
    submitted.current = null;
  }, []);

  const clear = useCallback(() => {
    setAsking((question) => {
      question?.answer(false);
      return null;
    });
    setToken(null);
    setPasscode('');
    setError(null);
    submitted.current = null;
    onClear?.();
  }, [onClear]);

  useEffect(() => {
    if (!token || passcode.length !== PASSCODE_LENGTH || submitted.current === passcode) return;
    submitted.current = passcode;
    setBusy(true);
    const confirm = (account: HandOffAccount) =>
      new Promise<boolean>((resolve) =>
        setAsking({
          account,
          answer: (yes) => {
            setAsking(null);
            resolve(yes);
          },
        }),
      );
    receive({ token, password: passcode, settleDelayMs, confirm })
      .then(() => {
        setBusy(false);
        clear();
      })
      .catch((e: unknown) => {
        setBusy(false);
        setError(
          e instanceof HandOffError && e.code === 'expired'
            ? tr('qr_login_link_expired', 'Login link has expired. Please try again.')
            : tr('qr_login_invalid_password_or_login_link', 'Invalid password or login link'),
        );
      });
  }, [token, passcode, receive, settleDelayMs, clear]);

  const typePasscode = useCallback((next: string) => {
    setPasscode(next);
    setError(null);
    // a shortened passcode may be typed again in full after a refusal
    if (next.length < PASSCODE_LENGTH) submitted.current = null;
  }, []);

  return { token, passcode, error, busy, asking, open, clear, typePasscode };
}

export type HandOffRedemption = ReturnType<typeof useHandOffRedemption>;

/** Cancel and Confirm while the account question is open. */
export function handOffQuestionButtons(question: HandOffQuestion): ReactNode[] {
  return [
    <Button key="no" variant="neutral" dataTestId="qr-login-decline" text={tr('cancel', 'Cancel')} onClick={() => question.answer(false)} />,
    <Button key="yes" dataTestId="qr-login-confirm" text={tr('confirm', 'Confirm')} onClick={() => question.answer(true)} />,
  ];
}

/** The dialog's body: the passcode field, the spinner while redeeming, or the account question. */
export function HandOffPasscodeBody({ redemption }: { redemption: HandOffRedemption }) {
  const { asking, busy, passcode, error, typePasscode } = redemption;
  return (
    <div className="flex flex-col items-center gap-3">
      <p className="text-sm text-dim">{tr('qr_login_mobile_modal_description', 'Enter the {{length}}-digit password shown on your desktop', { length: PASSCODE_LENGTH })}</p>
      {asking ? (
        <HandOffAccountQuestion account={asking.account} />
      ) : busy ? (
        <Icon name="spinner" className="h-6 w-6 animate-spin text-dim" />
      ) : (
        <PasscodeInput length={PASSCODE_LENGTH} value={passcode} onChange={typePasscode} />
      )}
      {error && (
        <p data-testid="qr-login-error" className="text-sm text-down">
          {error}
        </p>
      )}
    </div>
  );
}
HandOffPasscodeBody.displayName = 'HandOffPasscodeBody';

/** The question before switching: the account index and the owner's short address. */
export function HandOffAccountQuestion({ account }: { account: HandOffAccount }) {
  return (
    <div data-testid="qr-login-account" className="flex flex-col items-center gap-1 text-sm">
      <p>{tr('qr_login_confirm_account', 'Sign in to this account on this device?')}</p>
      <p className="font-mono">
        <span data-testid="qr-login-account-index">#{account.accountIndex}</span> · <span data-testid="qr-login-account-address">{shortAddress(account.address)}</span>
      </p>
    </div>
  );
}
HandOffAccountQuestion.displayName = 'HandOffAccountQuestion';
