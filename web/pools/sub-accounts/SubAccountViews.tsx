// The create dialog, the colour chooser, the inline rename and the create button of sub-accounts.
import { useEffect, useRef, useState } from 'react';
import { showToastFromError } from '../../services/errors/error_toasts';
import { useAppState } from '../../core/state/app_state';
import { useAccountList, useSubAccountAllowance } from '../../core/state/data_hooks';
import { useFeatureBlock } from '../../core/state/preference_hooks';
import { Button } from '../../ui/components/Button';
import { useBusySend } from '../../ui/components/busy_send';
import { InlineBanner } from '../../ui/components/controls';
import { Modal } from '../../ui/components/Modal';
import { tr } from '../../ui/i18n';
import { useSwitchAccount } from '../../wallet';
import { accountServices } from '../../wallet';
import { SUB_ACCOUNT_NAME_MAX, clipName, createLimitState, nameTooShort, validName, DEFAULT_ACCOUNT_COLOR } from './model';
import { colorAccount, createSubAccountFromPage, renameAccount, useAccountMetadata, type MetadataWrite } from './sub_account_actions';

export const ACCOUNT_COLORS: readonly { name: string; value: string }[] = [
  { name: 'Pink', value: '#FF6B9D' },
  { name: 'Orange', value: '#FF9F2E' },
  { name: 'Yellow', value: '#FBBF24' },
  { name: 'Green', value: '#1BD289' },
  { name: 'Blue', value: '#6C7CFF' },
  { name: 'Purple', value: '#A78BFA' },
];

const minLettersText = () => tr('sub_acc_min_letters', 'The name needs at least 3 letters');

export function CreateSubAccountDialog() {
  const open = useAppState((s) => s.showCreateSubAccount);
  const accountIndex = useAppState((s) => s.accountIndex);
  const existence = useAppState((s) => s.accountExistence);
  const tier = useAppState((s) => s.userTier);
  const slots = useSubAccountAllowance();
  const [name, setName] = useState('');
  const { busy, send } = useBusySend(showToastFromError);
  if (!open || !accountIndex || existence === 'GeoBlocked') return null;
  const limit = createLimitState({ used: slots.used, tier: tier ?? 'standard' });
  const valid = validName(name);
  const close = () => {
    setName('');
    useAppState.setState({ showCreateSubAccount: false });
  };
  const submit = async () => {
    if (!valid || limit.reached) return;
    // closed whether or not it was created
    await send(() => createSubAccountFromPage(accountIndex, valid));
    close();
  };
  return (
    <Modal open onOpenChange={(next) => !next && !busy && close()} preventClose={busy} title={tr('create_sub_account', 'Create Sub-Account')} dataTestId="create-sub-account-modal">
      <div className="flex flex-col gap-3">
        <div className="flex items-center gap-2 rounded-card border border-line px-3 py-2">
          <input
            autoFocus
            className="min-w-0 flex-1 bg-transparent outline-none"
            placeholder={tr('sub_acc_name_placeholder', 'Sub-account name')}
            value={name}
            maxLength={SUB_ACCOUNT_NAME_MAX + 10}
            onChange={(e) => setName(clipName(e.target.value))}
            onKeyDown={(e) => e.key === 'Enter' && void submit()}
            data-testid="sub-account-name"
          />
          <span className="text-xs text-muted tabular-nums" data-testid="sub-account-name-count">
            {[...name.trim()].length}/{SUB_ACCOUNT_NAME_MAX}
          </span>
        </div>
        {nameTooShort(name) && (
          <span className="text-xs text-red" data-testid="sub-account-min-letters">
            {minLettersText()}
          </span>
        )}
        {limit.reached && (
          <InlineBanner variant="warning">
            <span data-testid="sub-account-limit">
              {tr('sub_account_limit_reached', 'You have reached the limit of {{max}} sub-accounts.', { max: limit.max })}
              {limit.upgradeHint && ` ${tr('sub_account_limit_reached_upgrade', 'Upgrade your account tier for more.')}`}
            </span>
          </InlineBanner>
        )}
        {limit.downgradeWarning && (
          <InlineBanner variant="neutral">
            <span data-testid="sub-account-downgrade-warning">
              {limit.downgradeWarning.key === 'sub_account_downgrade_warning_standard'
                ? tr('sub_account_downgrade_warning_standard', 'A standard account holds at most {{max}} sub-accounts; keep that in mind before downgrading.', { max: limit.downgradeWarning.max })
                : tr('sub_account_downgrade_warning_plus', 'A plus account holds at most {{max}} sub-accounts; keep that in mind before downgrading.', { max: limit.downgradeWarning.max })}
            </span>
          </InlineBanner>
        )}
        <Button variant="primary" text={tr('create', 'Create')} disabled={!valid || limit.reached || busy} dataTestId="sub-account-create-submit" onClick={() => void submit()} />
      </div>
    </Modal>
  );
}

/** "switch" to the main account on a sub-account, else "New Sub-Account" (or "authenticate" without a trading key). */
export function CreateSubAccountButton() {
  const existence = useAppState((s) => s.accountExistence);
  const accountIndex = useAppState((s) => s.accountIndex);
  const { mainAccount } = useAccountList();
  const switchAccount = useSwitchAccount(accountServices);
  const switchBlock = useFeatureBlock('sub_account_switch');
  const createBlock = useFeatureBlock('sub_account_create');
  if (existence === 'GeoBlocked' || existence === 'Deciding' || !mainAccount) return null;
  if (accountIndex !== mainAccount.index) {
    return (
      <Button variant="neutral" size="sm" text={tr('switch_to_main_account', 'Switch to main account')} disabled={switchBlock.isBlocked || switchAccount.isPending} dataTestId="sub-accounts-switch-main" onClick={() => switchAccount.mutate(mainAccount)} />
    );
  }
  if (existence !== 'Exists') {
    return <Button variant="primary" size="sm" text={tr('authenticate', 'Authenticate')} dataTestId="sub-accounts-authenticate" onClick={() => useAppState.setState({ showOnboarding: true })} />;
  }
  return (
    <Button variant="primary" size="sm" text={tr('new_sub_account', 'New Sub-Account')} disabled={createBlock.isBlocked} dataTestId="sub-accounts-new" onClick={() => useAppState.setState({ showCreateSubAccount: true })} />
  );
}

export function ColorChooser({ write, loaded }: { write: MetadataWrite; loaded: boolean }) {
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  const [open, setOpen] = useState(false);
  const { busy: saving, send } = useBusySend(showToastFromError, () => setOpen(false));
  const color = write.current?.metadata?.color || DEFAULT_ACCOUNT_COLOR;
  const dot = <span className="inline-block size-3 rounded-full border border-line" style={{ background: color }} data-testid={`account-color-${write.target}`} data-color={color} />;
  if (!exists) return dot;
  const choose = async (value: string) => {
    await send(() => colorAccount(write, value));
  };
  return (
    <span className="relative inline-flex items-center">
      <button type="button" aria-label={tr('color', 'Colour')} onClick={() => setOpen(!open)} data-testid={`account-color-button-${write.target}`}>
        {dot}
      </button>
      {open && (
        <span className="absolute left-5 top-0 z-10 flex gap-1 rounded-card border border-line bg-surface p-1" data-testid={`account-color-swatches-${write.target}`}>
          {ACCOUNT_COLORS.map((c) => (
            <button
              key={c.value}
              type="button"
              aria-label={c.name}
              disabled={saving || !loaded}
              className={`size-4 rounded-full ${c.value.toLowerCase() === color.toLowerCase() ? 'ring-2 ring-ink' : ''}`}
              style={{ background: c.value }}
              onClick={() => void choose(c.value)}
              data-testid={`account-color-swatch-${c.name.toLowerCase()}`}
            />
          ))}
        </span>
      )}
    </span>
  );
}

/** An account name that turns into a field: Enter or leaving it saves, Escape cancels. */
export function InlineRename({ write, shown }: { write: MetadataWrite; shown: string }) {
  const [editing, setEditing] = useState(false);
  const [value, setValue] = useState('');
  const [error, setError] = useState(false);
  const done = useRef(false);
  useEffect(() => {
    if (editing) done.current = false;
  }, [editing]);
  const finish = async (save: boolean) => {
    if (done.current) return;
    done.current = true;
    const next = value.trim();
    const before = write.current?.name ?? '';
    if (!save || next === before) {
      setEditing(false);
      setError(false);
      return;
    }
    if (!validName(next)) {
      done.current = false;
      setError(true);
      return;
    }
    setEditing(false);
    try {
      await renameAccount(write, next);
    } catch (e) {
      void showToastFromError(e);
    }
  };
  if (!editing) {
    return (
      <span className="flex min-w-0 items-center gap-1">
        <span className="truncate" data-testid={`account-name-${write.target}`}>
          {shown}
        </span>
        <button
          type="button"
          className="text-xs text-muted hover:text-ink"
          aria-label={tr('edit', 'Edit')}
          data-testid={`account-rename-${write.target}`}
          onClick={() => {
            setValue(write.current?.name ?? '');
            setEditing(true);
          }}
        >
          ✎
        </button>
      </span>
    );
  }
  return (
    <span className="flex flex-col">
      <input
        autoFocus
        className="rounded border border-line bg-transparent px-1"
        value={value}
        onChange={(e) => {
          setValue(clipName(e.target.value));
          setError(false);
        }}
        onKeyDown={(e) => {
          if (e.key === 'Enter') void finish(true);
          if (e.key === 'Escape') void finish(false);
        }}
        onBlur={() => void finish(true)}
        data-testid={`account-rename-input-${write.target}`}
      />
      {error && <span className="text-xs text-red">{minLettersText()}</span>}
    </span>
  );
}

export { useAccountMetadata };
