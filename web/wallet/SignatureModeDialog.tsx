// "Auth Signatures": one wallet signature (a random seed) or two (the seed begins with the wallet's
// signature of the access text). The choice applies to the next trading key registered.
import { useEffect, useState } from 'react';
import { toast } from 'sonner';
import { useLayoutPreference, type AuthSignaturesMode } from '../services/layout/layout_preferences';
import { Button } from '../ui/components/Button';
import { Modal } from '../ui/components/Modal';
import { tr } from '../ui/i18n';

const CHOICES: { mode: AuthSignaturesMode; title: [string, string]; description: [string, string] }[] = [
  { mode: 'single', title: ['one_signature', '1 signature'], description: ['one_signature_auth_description', 'Sign once; the trading key is made from secure random bytes.'] },
  { mode: 'dual', title: ['two_signatures', '2 signatures'], description: ['two_signatures_auth_description', 'Sign a verification message, then the key registration.'] },
];

export function SignatureModeDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const [stored, setStored] = useLayoutPreference('authSignaturesMode');
  const [choice, setChoice] = useState<AuthSignaturesMode>(stored);
  useEffect(() => {
    if (open) setChoice(stored);
  }, [open, stored]);
  const confirm = () => {
    if (choice !== stored) {
      setStored(choice);
      toast.success(
        choice === 'single'
          ? tr('one_signature_auth_enabled', '1-signature authentication enabled')
          : tr('two_signature_auth_enabled', '2-signature authentication enabled'),
      );
    }
    onClose();
  };
  return (
    <Modal
      open={open}
      onOpenChange={(next) => !next && onClose()}
      title={tr('auth_signatures', 'Auth Signatures')}
      dataTestId="signature-mode-dialog"
      buttons={[<Button key="confirm" dataTestId="signature-mode-confirm" text={tr('confirm', 'Confirm')} onClick={confirm} />]}
    >
      <div className="flex flex-col gap-2" role="radiogroup">
        {CHOICES.map((c) => (
          <button
            key={c.mode}
            type="button"
            role="radio"
            aria-checked={choice === c.mode}
            data-testid={`signature-mode-${c.mode}`}
            onClick={() => setChoice(c.mode)}
            className={`rounded border p-3 text-left ${choice === c.mode ? 'border-ink' : 'border-line'}`}
          >
            <span className="font-semibold">{tr(...c.title)}</span>
            {stored === c.mode && <span className="ml-2 text-xs text-dim">{tr('current', 'current')}</span>}
            <p className="text-xs text-dim">{tr(...c.description)}</p>
          </button>
        ))}
      </div>
    </Modal>
  );
}
SignatureModeDialog.displayName = 'SignatureModeDialog';
