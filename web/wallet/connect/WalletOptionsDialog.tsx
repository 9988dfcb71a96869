// The in-page wallet list, opened by `showWalletOptions` when the kit is not there: every wallet the
// browser announced that can provide a provider; choosing one connects it and closes the list.
import { useState } from 'react';
import { useAppState } from '../../core/state/app_state';
import { Modal } from '../../ui/components/Modal';
import { Button } from '../../ui/components/Button';
import { tr } from '../../ui/i18n';
import { useWalletConnection } from './connection';
import { connectListedWallet } from './wallet_access';

export function WalletOptionsDialog() {
  const open = useAppState((s) => s.showWalletOptions);
  const wallets = useWalletConnection((s) => s.wallets);
  const connecting = useWalletConnection((s) => s.connecting);
  const [error, setError] = useState<string | null>(null);
  const close = () => {
    setError(null);
    useAppState.setState({ showWalletOptions: false });
  };
  return (
    <Modal open={open} onOpenChange={(next) => !next && close()} title={tr('connect_wallet', 'Connect wallet')} dataTestId="wallet-options">
      <div className="flex flex-col gap-2">
        {wallets.map((w) => (
          <Button
            key={w.id}
            variant="neutral"
            dataTestId={`wallet-option-${w.id}`}
            text={w.name}
            disabled={connecting}
            onClick={() => {
              setError(null);
              void connectListedWallet(w.id).catch((e: unknown) => setError(e instanceof Error ? e.message : String(e)));
            }}
          />
        ))}
        {wallets.length === 0 && <p className="text-sm text-dim">{tr('no_wallet_found', 'No wallet found')}</p>}
        {error && (
          <p className="text-sm text-danger" data-testid="wallet-options-error">
            {error}
          </p>
        )}
      </div>
    </Modal>
  );
}
WalletOptionsDialog.displayName = 'WalletOptionsDialog';
