// Global announcement dialogs: decided once when mounted, shown one at a time; the button runs the
// id's action (when it has one) and dismisses; dismissing records the id and shows the next.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { Analytics } from '../../services/analytics';
import { settingsReader } from '../../content';
import { isPartnerEdition } from '../../core/editions/edition';
import { sendUpdateAccountConfig } from '../../core/signing/pipeline';
import { useAppState } from '../../core/state/app_state';
import { Button } from '../../ui/components/Button';
import { Modal } from '../../ui/components/Modal';
import { tr } from '../../ui/i18n';
import { showToastFromError } from '../../services/errors/error_toasts';
import { layoutPreferencesStore } from '../../services/layout/layout_preferences';
import { SIMPLE, UNIFIED, switchTradingMode } from '../../trade';
import { showActionMessage } from '../../trade';
import { globalAnnouncementIds, globalAnnouncementView, isForThisUser, pendingGlobalAnnouncements, type AnnouncementAudience } from './global_announcements';
import { renderAnnouncementText } from './rich_texts';
import { useTierNaming } from './account_prompt_hooks';

export interface GlobalAnnouncementDialogsProps {
  mainnetHost: boolean;
  audience?: Partial<AnnouncementAudience>;
}

async function switchToUnified(): Promise<void> {
  const { accountIndex, accountTradingMode } = useAppState.getState();
  if (accountIndex <= 0 || accountTradingMode !== SIMPLE) return;
  await switchTradingMode(
    { accountIndex, from: accountTradingMode, to: UNIFIED },
    {
      send: sendUpdateAccountConfig,
      setMode: (mode) => useAppState.setState({ accountTradingMode: mode as 0 | 1 }),
      track: (e, p) => Analytics.track(e, p),
      notify: (m) => showActionMessage(m),
      showError: (e) => void showToastFromError(e),
    },
  );
}

export function GlobalAnnouncementDialogs({ mainnetHost, audience = {} }: GlobalAnnouncementDialogsProps) {
  const { t } = useTranslation('settings');
  const read = settingsReader(t as never);
  const navigate = useNavigate();
  const naming = useTierNaming();
  const [queue, setQueue] = useState<string[]>(() =>
    pendingGlobalAnnouncements(globalAnnouncementIds(read, { mainnetHost }), layoutPreferencesStore.getState().layoutPreferences.dismissedGlobalAnnouncements, read),
  );
  const fullAudience: AnnouncementAudience = { refereesEligible: false, partnerEdition: isPartnerEdition(), ...audience };
  // an id whose rule is still being decided holds the queue rather than being skipped
  const shown = queue.filter((id) => isForThisUser(id, fullAudience) !== false);
  const id = shown[0];
  if (id === undefined || isForThisUser(id, fullAudience) === 'undecided') return null;
  const view = globalAnnouncementView(id, read, undefined, naming === 'advanced');

  const dismiss = () => {
    const state = layoutPreferencesStore.getState();
    state.setLayoutPreference('dismissedGlobalAnnouncements', { ...state.layoutPreferences.dismissedGlobalAnnouncements, [id]: true });
    setQueue((q) => q.filter((other) => other !== id));
  };
  const act = () => {
    if (view.cta !== null) {
      if (id === 'universal_cross_margin') void switchToUnified();
      else if (id === 'referrer_referees_eligible') void navigate('/referrals');
      else if (id === 'guilds') void navigate('/guilds');
    }
    dismiss();
  };

  return (
    <Modal
      key={id}
      open
      onOpenChange={(open) => {
        if (!open) dismiss();
      }}
      preventCloseByClickingOutside
      byPassModalDisabledRoutes
      title={view.title}
      dataTestId={`global-announcement-${id}`}
      buttons={[<Button key="cta" dataTestId="global-announcement-cta" text={view.cta ?? tr('got_it', 'Got it')} onClick={act} />]}
    >
      {view.image && <img src={view.image} alt="" className="mb-3 w-full rounded-card" referrerPolicy="no-referrer" />}
      {view.body && <div className="text-sm text-dim">{renderAnnouncementText(view.body)}</div>}
    </Modal>
  );
}
GlobalAnnouncementDialogs.displayName = 'GlobalAnnouncementDialogs';
