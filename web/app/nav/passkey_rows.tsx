// The settings panel's passkey rows: protecting the remembered trading key of the session with a
// passkey (or moving it back to the plain vault), and asking for the passkey before every signature.
import { useCallback, useEffect, useState } from 'react';
import { Analytics } from '../../services/analytics';
import { core } from '../../core/init/init_common_package';
import type { KeyPair } from '../../core/signing/passkey_keys';
import type { PageSigning } from '../../core/signing/page_signing';
import { useAppState } from '../../core/state/app_state';
import { ToggleSwitch } from '../../ui/components/toggles';
import { tr } from '../../ui/i18n';
import { showToastFromError } from '../../services/errors/error_toasts';

/** none: no passkeys here or no remembered key; unprotected: a plain remembered key; protected: an envelope. */
export type PasskeyStatus = 'none' | 'unprotected' | 'protected';

export type PasskeySigning = Pick<PageSigning, 'passkeys' | 'vault' | 'offerPasskeyProtection'>;

export async function passkeyStatus(signing: PasskeySigning, pair: KeyPair | null): Promise<PasskeyStatus> {
  if (!pair || !signing.passkeys.available()) return 'none';
  if (signing.passkeys.hasEnvelope(pair)) return 'protected';
  try {
    return (await signing.vault.silentRead(pair.accountIndex, pair.apiKeyIndex)) ? 'unprotected' : 'none';
  } catch {
    return 'none';
  }
}

const sessionPair = (accountIndex: number): KeyPair | null => (accountIndex > 0 ? { accountIndex, apiKeyIndex: core.getApiKeyIndex?.() ?? 0 } : null);

/** The passkey status of the session's key, read again whenever `refresh` is called. */
export function usePasskeyStatus(signing: PasskeySigning, active: boolean): [PasskeyStatus, () => void] {
  const accountIndex = useAppState((s) => s.accountIndex);
  const [status, setStatus] = useState<PasskeyStatus>('none');
  const [version, setVersion] = useState(0);
  useEffect(() => {
    if (!active) return;
    let live = true;
    void passkeyStatus(signing, sessionPair(accountIndex)).then((next) => live && setStatus(next));
    return () => {
      live = false;
    };
  }, [signing, accountIndex, active, version]);
  return [status, useCallback(() => setVersion((v) => v + 1), [])];
}

/**
 * Turns protection on (the passkey prompt, reusing the wallet's passkey when it has one) or off
 * (the passkey unlocks the key, which goes back to the vault). Answers whether it changed.
 */
export async function switchPasskeyProtection(signing: PasskeySigning, on: boolean, showError: (error: unknown) => void = (e) => void showToastFromError(e)): Promise<boolean> {
  const { accountIndex, l1Address } = useAppState.getState();
  const pair = sessionPair(accountIndex);
  if (!pair) return false;
  try {
    if (on) {
      const signer = await signing.vault.silentRead(pair.accountIndex, pair.apiKeyIndex);
      if (!signer) return false;
      const outcome = await signing.offerPasskeyProtection(pair, signer, signer, l1Address);
      if (outcome !== 'submitted') return false;
    } else {
      await signing.passkeys.disable(pair);
    }
  } catch (error) {
    showError(error);
    return false;
  }
  Analytics.track(Analytics.Constants.Events.SETTINGS_CHANGED, { setting: 'passkeyProtection', value: on });
  return true;
}

export function PasskeyProtectionRow({ status, onSwitch }: { status: PasskeyStatus; onSwitch: (on: boolean) => void }) {
  const label = tr('protect_with_passkey', 'Protect remembered key with a passkey');
  return (
    <div data-testid="settings-row-passkey_protection" className="flex min-h-8 items-center justify-between gap-3 px-1 text-sm">
      <span className="text-dim">{label}</span>
      <ToggleSwitch isOn={status === 'protected'} aria-label={label} dataTestId="settings-toggle-passkey_protection" onClick={() => onSwitch(status !== 'protected')} />
    </div>
  );
}
PasskeyProtectionRow.displayName = 'PasskeyProtectionRow';
