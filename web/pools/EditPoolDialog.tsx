// The operator's edit (name, description, fee that only goes down, minimum share) and freeze.
import { useState } from 'react';
import { Button } from '../ui/components/Button';
import { Input, InlineBanner } from '../ui/components/controls';
import { PoolTextFields } from './PoolTextFields';
import { Modal } from '../ui/components/Modal';
import { tr } from '../ui/i18n';
import { sanitizeNumericInput } from '../core/state/calc/amounts';
import { freezePool, savePoolEdit } from './actions';
import { useBusySend } from '../ui/components/busy_send';
import { showToastFromError } from '../services/errors/error_toasts';
import { clampMinOperatorShare, editChange, MIN_OPERATOR_SHARE_PERCENT, MIN_POOL_NAME_LENGTH, safe } from './model/shares';
import type { PoolView } from './pool_view';

function settingsOf(view: PoolView) {
  const fee = view.info?.operator_fee ?? Number(view.metadata?.operator_fee ?? 0);
  const minShare = Number(view.info?.min_operator_share_rate ?? 0);
  return { fee, minShare, status: view.info?.status ?? view.metadata?.status ?? 0 };
}

export function EditPoolDialog({ view, open, onClose }: { view: PoolView; open: boolean; onClose: () => void }) {
  const current = settingsOf(view);
  const record = view.ownRecord;
  const currentName = view.metadata?.name ?? '';
  const currentDescription = record?.description ?? '';
  const [name, setName] = useState(currentName);
  const [description, setDescription] = useState(currentDescription);
  const [fee, setFee] = useState(String(current.fee));
  const [minShare, setMinShare] = useState(String(current.minShare));
  const { busy, send } = useBusySend(showToastFromError, onClose);
  const change = editChange({ fee: current.fee, minShare: current.minShare, name: currentName, description: currentDescription }, { fee, minShare, name, description });
  const nothing = change.error === null && !change.update && !change.metadata;

  const save = async () => {
    const main = view.mainAccount;
    if (!main || change.error) return;
    await send(() =>
      savePoolEdit(
        { mainAccountIndex: main.index, poolIndex: view.poolIndex, status: current.status, feePercent: current.fee, minSharePercent: current.minShare },
        change,
        record?.metadata?.color ?? null,
      ),
    );
  };

  return (
    <Modal open={open} onOpenChange={(next) => !next && !busy && onClose()} preventClose={busy} title={tr('edit_public_pool', 'Edit Public Pool')} dataTestId="pool-edit-modal">
      <div className="flex flex-col gap-3">
        <PoolTextFields
          name={name}
          description={description}
          onName={setName}
          onDescription={setDescription}
          testIds={{ name: 'pool-edit-name', description: 'pool-edit-description' }}
        />
        <Input
          label={tr('operator_fee_percent', 'Operator Fee (%)')}
          variant="modal"
          inputMode="decimal"
          value={fee}
          onChange={(e) => {
            const v = sanitizeNumericInput(e.target.value, 4);
            if (v !== null) setFee(v);
          }}
          data-testid="pool-edit-fee"
        />
        <Input
          label={tr('min_operator_share_percent', 'Minimum Operator Share (%)')}
          variant="modal"
          inputMode="decimal"
          value={minShare}
          onChange={(e) => {
            const v = sanitizeNumericInput(e.target.value, 2);
            if (v === null) return;
            const d = safe(v);
            setMinShare(d && d.gt(100) ? clampMinOperatorShare(d).toString() : v);
          }}
          data-testid="pool-edit-min-share"
        />
        {change.error && (
          <InlineBanner>
            <span data-testid="pool-edit-error" data-key={change.error}>
              {change.error === 'fee_raised'
                ? tr('public_pool_fee_cannot_increase', 'The operator fee can only be lowered (now {{fee}}%).', { fee: current.fee })
                : change.error === 'min_share'
                  ? tr('min_operator_share_description', 'The minimum operator share is at least {{amount}}%', { amount: MIN_OPERATOR_SHARE_PERCENT })
                  : tr('public_pool_min_letters', 'The name needs at least {{count}} letters', { count: MIN_POOL_NAME_LENGTH })}
            </span>
          </InlineBanner>
        )}
        <Button variant="primary" text={tr('save', 'Save')} disabled={busy || change.error !== null || nothing} dataTestId="pool-edit-save" onClick={() => void save()} />
      </div>
    </Modal>
  );
}

export function FreezePoolDialog({ view, open, onClose }: { view: PoolView; open: boolean; onClose: () => void }) {
  const current = settingsOf(view);
  const { busy, send } = useBusySend(showToastFromError, onClose);
  const freeze = async () => {
    const main = view.mainAccount;
    if (!main) return;
    await send(() => freezePool({ mainAccountIndex: main.index, poolIndex: view.poolIndex, status: 1, feePercent: current.fee, minSharePercent: current.minShare }));
  };
  return (
    <Modal open={open} onOpenChange={(next) => !next && !busy && onClose()} preventClose={busy} title={tr('freeze_public_pool', 'Freeze Public Pool')} dataTestId="pool-freeze-modal">
      <div className="flex flex-col gap-3">
        <InlineBanner variant="warning">
          {tr('public_pool_freeze_warning', 'A frozen pool takes no new deposits and cannot be unfrozen. Holders can still withdraw.')}
        </InlineBanner>
        <Button variant="danger" text={tr('freeze', 'Freeze')} disabled={busy} dataTestId="pool-freeze-confirm" onClick={() => void freeze()} />
      </div>
    </Modal>
  );
}
