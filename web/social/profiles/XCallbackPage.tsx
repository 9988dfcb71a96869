// The X sign-in's return page (/connect/x/callback): once the account is known it completes the
// link with the captured code and state, and every outcome returns to the viewer's profile.
import { useEffect, useRef } from 'react';
import { useNavigate } from 'react-router';
import { useAppState } from '../../core/state/app_state';
import { useAccountList } from '../../core/state/data_hooks';
import { Analytics } from '../../services/analytics';
import { Events } from '../../core/analytics/events';
import { AccountGateCta, gateReasonOf, isGateReason } from '../../ui/components/gates';
import { LoadingIndicator } from '../../ui/components/loaders';
import { toastError, toastSuccess } from '../../ui/components/toasts';
import { profilePath } from '../../ui/display/people';
import { tr } from '../../ui/i18n';
import { classifyXCallback, takeXCallback, useXCallback } from './x_link';
import { pageGateActions } from '../../services/gate_actions';

export default function XCallbackPage() {
  const navigate = useNavigate();
  const address = useAppState((s) => s.l1Address);
  const existence = useAppState((s) => s.accountExistence);
  const { mainAccount } = useAccountList();
  const callback = useXCallback();
  const started = useRef(false);
  const ready = address !== '' && existence === 'Exists' && mainAccount != null;

  useEffect(() => {
    if (!ready || started.current) return;
    started.current = true;
    const values = takeXCallback();
    const kind = classifyXCallback(values);
    const toProfile = () => void navigate(profilePath(address), { replace: true });
    if (kind === 'complete') {
      callback.mutate(
        { accountIndex: mainAccount.index, code: values.code!, state: values.state! },
        {
          onSuccess: () => toastSuccess({ title: tr('profile_updated', 'Profile updated') }),
          onSettled: toProfile,
        },
      );
      return;
    }
    if (kind !== 'reload') {
      Analytics.track(Events.PROFILE_X_CONNECT_FAILED, { reason: kind });
      if (kind === 'missing_code') toastError({ title: tr('errors_generic_try_again', 'Something went wrong. Please try again.') });
    }
    toProfile();
  }, [ready, address, mainAccount, callback, navigate]);

  const gate = gateReasonOf(existence);
  let body;
  if (existence === 'GeoBlocked') body = <span className="text-dim">{tr('geo_blocked', 'Not available in your region')}</span>;
  else if (existence === 'Deciding' || existence === 'Exists' || !gate || !isGateReason(gate))
    body = (
      <>
        <LoadingIndicator />
        <span>{tr('profile_x_connecting', 'Connecting your X account…')}</span>
      </>
    );
  else body = <AccountGateCta reason={gate} weight="button" surface="x_callback" actions={pageGateActions()} />;
  return (
    <div data-testid="x-callback-page" className="flex flex-col items-center gap-3 py-24 text-center">
      {body}
    </div>
  );
}
