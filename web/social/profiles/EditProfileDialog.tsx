// The owner's profile dialog: the display-name source (username, ENS name, X handle or the
// address) with a preview, and the username field whose errors stay in the dialog.
import { useEffect, useState } from 'react';
import { getApiErrorKey } from '../../core/errors/api_error_key';
import { shortAddress } from '../../core/state/constants/enumerations';
import { Analytics } from '../../services/analytics';
import { Events } from '../../core/analytics/events';
import { showToastFromError } from '../../services/errors/error_toasts';
import { Button } from '../../ui/components/Button';
import { Modal } from '../../ui/components/Modal';
import { PillTabs } from '../../ui/components/PillTabs';
import { toastSuccess } from '../../ui/components/toasts';
import { PixelMark } from '../../ui/identicon/PixelMark';
import { tr } from '../../ui/i18n';
import { useSaveProfile } from './hooks';
import { xHandleLink } from './model';
import { useConnectX, useDisconnectX } from './x_link';
import { buildSettings } from '../../services/build_settings';
import { isDesktop } from '../../services/desktop/bridge';
import type { NameSource, Profile } from './model';

export const USERNAME_MAX = 24;
const USERNAME_ERRORS = ['api_errors.profile_username_invalid', 'api_errors.profile_username_taken'];

/** Whether Save is enabled: a change of source or of the trimmed username, and a usable source. */
export function canSaveProfile(input: { source: NameSource; savedSource: NameSource | undefined; username: string; savedUsername: string | undefined; ensName: string | null; xHandle: string | undefined }): boolean {
  const changed = input.source !== (input.savedSource ?? null) || (input.source === 'username' && input.username.trim() !== (input.savedUsername ?? ''));
  if (!changed) return false;
  if (input.source === 'ens') return !!input.ensName;
  if (input.source === 'x') return !!input.xHandle;
  if (input.source === 'username') return input.username.trim() !== '';
  return true;
}

/** The tab the dialog opens on: the saved source, else ENS when the shown name is an ENS name, else the address. */
export function initialSource(profile: Profile | null, shownKind: string | null): NameSource {
  return profile?.display_name_source ?? (shownKind === 'ens' ? 'ens' : 'address');
}

export function EditProfileDialog({ open, onClose, address, profile, ensName, shownKind }: { open: boolean; onClose: () => void; address: string; profile: Profile | null; ensName: string | null; shownKind: string | null }) {
  const [source, setSource] = useState<NameSource>(() => initialSource(profile, shownKind));
  const [username, setUsername] = useState(profile?.username ?? '');
  const [inlineError, setInlineError] = useState<string | null>(null);
  const save = useSaveProfile();
  useEffect(() => {
    if (!open) return;
    setSource(initialSource(profile, shownKind));
    setUsername(profile?.username ?? '');
    setInlineError(null);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  const tabs: { id: NameSource; label: string }[] = [
    { id: 'username', label: tr('profile_username', 'Username') },
    ...(ensName || profile?.display_name_source === 'ens' ? [{ id: 'ens' as const, label: tr('profile_ens_name', 'ENS name') }] : []),
    ...(profile?.x_handle || profile?.display_name_source === 'x' ? [{ id: 'x' as const, label: 'X' }] : []),
    { id: 'address', label: tr('wallet', 'Wallet') },
  ];
  const preview =
    source === 'username' && username.trim() !== '' ? username.trim() : source === 'ens' && ensName ? ensName : source === 'x' && profile?.x_handle ? profile.x_handle : shortAddress(address);
  const enabled =
    !save.isPending && canSaveProfile({ source, savedSource: profile?.display_name_source, username, savedUsername: profile?.username, ensName, xHandle: profile?.x_handle });

  const submit = () => {
    if (!enabled) return;
    const trimmed = username.trim();
    const sendUsername = source === 'username' && trimmed !== (profile?.username ?? '') ? trimmed : undefined;
    setInlineError(null);
    save.mutate(
      { source, username: sendUsername },
      {
        onSuccess: () => {
          Analytics.track(Events.PROFILE_SAVED, { display_name_source: source });
          toastSuccess({ title: tr('profile_updated', 'Profile updated') });
          onClose();
        },
        onError: (error) => {
          void getApiErrorKey(error, 'errors_generic_try_again').then((key) => {
            if (USERNAME_ERRORS.includes(key)) setInlineError(tr(key, key === USERNAME_ERRORS[0] ? 'This username is not allowed.' : 'This username is taken.'));
            else void showToastFromError(error);
          });
        },
      },
    );
  };

  return (
    <Modal open={open} onOpenChange={(o) => !o && !save.isPending && onClose()} preventClose={save.isPending} title={tr('profile_edit_profile', 'Edit profile')} dataTestId="profile-edit-modal">
      <form
        className="flex flex-col gap-4"
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        <div className="flex items-center gap-3">
          <PixelMark address={address} size={48} />
          <span data-testid="profile-edit-preview" className="text-lg font-semibold">
            {preview}
          </span>
        </div>
        <div className="flex flex-col gap-2">
          <span className="text-sm text-muted">{tr('profile_display_name', 'Display name')}</span>
          <PillTabs<NameSource> items={tabs.map((t) => ({ ...t, dataTestId: `profile-source-${t.id}` }))} value={source} onChange={setSource} />
        </div>
        {source === 'username' && (
          <div className="flex flex-col gap-1">
            <input
              data-testid="profile-username-input"
              className="h-10 rounded-card border border-line bg-surface px-3"
              value={username}
              maxLength={USERNAME_MAX}
              autoCapitalize="off"
              autoCorrect="off"
              onChange={(e) => {
                setUsername(e.target.value);
                setInlineError(null);
              }}
            />
            <span data-testid="profile-username-line" className={`text-sm ${inlineError ? 'text-down' : 'text-muted'}`}>
              {inlineError ?? tr('profile_username_rule', '3 to 24 letters, digits, "_", "." or "-".')}
            </span>
          </div>
        )}
        <Button type="submit" text={tr('save', 'Save')} isLoading={save.isPending} disabled={!enabled} dataTestId="profile-save" />
      </form>
      {!isDesktop && <ConnectedAccounts profile={profile} unsaved={source !== initialSource(profile, shownKind) || username.trim() !== (profile?.username ?? '')} />}
    </Modal>
  );
}
EditProfileDialog.displayName = 'EditProfileDialog';


/** The linked X account: connect (not while the dialog has unsaved changes) or disconnect. */
function ConnectedAccounts({ profile, unsaved }: { profile: Profile | null; unsaved: boolean }) {
  const connect = useConnectX();
  const disconnect = useDisconnectX();
  const { reset } = connect;
  useEffect(() => {
    // back from the X sign-in (the page restored from the back-forward cache): the connect state starts over
    const onShow = (e: PageTransitionEvent) => e.persisted && reset();
    window.addEventListener('pageshow', onShow);
    return () => window.removeEventListener('pageshow', onShow);
  }, [reset]);
  const handle = profile?.x_handle;
  const link = handle ? xHandleLink(handle, buildSettings.social.xProfileUrl) : null;
  return (
    <section data-testid="profile-connected-accounts" className="mt-4 flex flex-col gap-2 border-t border-line pt-4">
      <span className="text-sm text-muted">{tr('profile_connected_accounts', 'Connected accounts')}</span>
      <div className="flex items-center justify-between gap-2">
        <span className="flex items-center gap-2">
          <span className="font-semibold">X</span>
          {handle &&
            (link ? (
              <a data-testid="profile-x-handle" href={link} target="_blank" rel="noopener noreferrer" className="text-link">
                @{handle}
              </a>
            ) : (
              <span data-testid="profile-x-handle">@{handle}</span>
            ))}
        </span>
        {handle ? (
          <Button variant="neutral" size="sm" text={tr('disconnect', 'Disconnect')} isLoading={disconnect.isPending} disabled={disconnect.isPending} dataTestId="profile-x-disconnect" onClick={() => disconnect.mutate()} />
        ) : (
          <Button variant="neutral" size="sm" text={tr('profile_x_connect', 'Connect X')} isLoading={connect.busy} disabled={connect.busy || unsaved} dataTestId="profile-x-connect" onClick={() => void connect.start()} />
        )}
      </div>
    </section>
  );
}
