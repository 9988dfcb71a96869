// The team-access button of the navigation bar and its dialog (the support chat on Telegram for
// core holders and eligible accounts), and the support dialog with the community channels. The
// page's support requests open the team-access dialog for such accounts, else the support dialog.
import { useEffect, useState } from 'react';
import { useAppState } from '../../core/state/app_state';
import { Analytics } from '../../services/analytics';
import { Events } from '../../core/analytics/events';
import { buildSettings } from '../../services/build_settings';
import { openExternal } from '../../services/desktop/external';
import type { SupportTopic } from '../../services/app_parts';
import { useTeamAccess, type TeamAccess } from '../../portfolio';
import { openPageSupportChat } from '../../wallet';
import { Button } from '../../ui/components/Button';
import { Modal } from '../../ui/components/Modal';
import { Icon } from '../../ui/icons/Icon';
import { tr } from '../../ui/i18n';
import { xHandleLink } from '../profiles/model';

/** The exchange's community channels that are configured (unset: not offered). */
export function channelLinks(settings: { xHandle: string; xProfileUrl: string; discordChannelUrl: string; telegramChannelUrl: string }): { id: 'x' | 'discord' | 'telegram'; label: string; href: string }[] {
  const x = xHandleLink(settings.xHandle.replace(/^@/, ''), settings.xProfileUrl);
  return [
    ...(x ? [{ id: 'x' as const, label: 'X', href: x }] : []),
    ...(settings.discordChannelUrl ? [{ id: 'discord' as const, label: 'Discord', href: settings.discordChannelUrl }] : []),
    ...(settings.telegramChannelUrl ? [{ id: 'telegram' as const, label: 'Telegram', href: settings.telegramChannelUrl }] : []),
  ];
}

/** The community channels this build configures. */
function configuredChannels(): ReturnType<typeof channelLinks> {
  return channelLinks({ xHandle: buildSettings.xHandle, ...buildSettings.social });
}

/** The configured community channels as links opened outside the page. */
export function ChannelLinks({ links = configuredChannels() }: { links?: ReturnType<typeof channelLinks> } = {}) {
  if (links.length === 0) return null;
  return (
    <div className="flex gap-3 text-sm">
      {links.map((l) => (
        <a
          key={l.id}
          href={l.href}
          data-testid={`channel-link-${l.id}`}
          className="text-link"
          target="_blank"
          rel="noopener noreferrer"
          onClick={(e) => {
            e.preventDefault();
            void openExternal(l.href);
          }}
        >
          {l.label}
        </a>
      ))}
    </div>
  );
}

/** The support dialog's text: the channels to ask on, or, in a build that configures none, how to reach support without one. */
export function SupportDialogBody({ links }: { links: ReturnType<typeof channelLinks> }) {
  if (links.length === 0) {
    return (
      <p className="text-sm text-dim" data-testid="support-no-channel">
        {tr('support_modal_no_channel', 'This build lists no support channel. Contact whoever gave you this build, and quote the version and code shown at the bottom of the page.')}
      </p>
    );
  }
  return (
    <div className="flex flex-col gap-3">
      <p className="text-sm text-dim">{tr('support_modal_discord_link', 'Ask the community and the team on our channels.')}</p>
      <ChannelLinks links={links} />
    </div>
  );
}

type Open = 'team' | 'support' | null;
const NOT_ELIGIBLE: TeamAccess = { eligible: false, coreHolder: false };
/** How long after mounting the eligibility reads wait at most for an idle moment. */
export const ELIGIBILITY_IDLE_MS = 2_000;

/** True once the page has had an idle moment (at most `ELIGIBILITY_IDLE_MS` after mounting). */
function useSettled(): boolean {
  const [settled, setSettled] = useState(false);
  useEffect(() => {
    const done = () => setSettled(true);
    if (typeof window.requestIdleCallback === 'function') {
      const id = window.requestIdleCallback(done, { timeout: ELIGIBILITY_IDLE_MS });
      return () => window.cancelIdleCallback(id);
    }
    const id = window.setTimeout(done, ELIGIBILITY_IDLE_MS / 4);
    return () => window.clearTimeout(id);
  }, []);
  return settled;
}

/** The eligibility reads, mounted only for an existing account once the page settled. */
function TeamEligibility({ onChange }: { onChange: (t: TeamAccess) => void }) {
  const team = useTeamAccess();
  useEffect(() => onChange(team), [team.eligible, team.coreHolder]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => () => onChange(NOT_ELIGIBLE), [onChange]);
  return null;
}

/** How the mounted team-access button answers a support request; null while none is mounted. */
let supportOpener: (() => void) | null = null;

/** Opens team access for an eligible account, else the support dialog (the more menu's link). */
export function openSupport(): void {
  supportOpener?.();
}

/**
 * The navigation bar's team-access button with both dialogs; it also answers the page's support
 * requests, so it stays mounted where the bar shows no button (`buttonHidden`). Its eligibility
 * reads (equity, staking, L1 balance, last week's volume, referral volume) run only for an
 * existing account outside a blocked region, after the page settled.
 */
export function TeamAccessButton({ buttonHidden = false }: { buttonHidden?: boolean }) {
  const existence = useAppState((s) => s.accountExistence);
  const settled = useSettled();
  const [team, setTeam] = useState<TeamAccess>(NOT_ELIGIBLE);
  const [open, setOpen] = useState<Open>(null);
  const [busy, setBusy] = useState(false);
  const reads = settled && existence === 'Exists';
  const shown = reads && team.eligible;
  const kind: SupportTopic = team.coreHolder ? 'whale' : 'vip';

  useEffect(() => {
    const opener = () => setOpen(shown ? 'team' : 'support');
    supportOpener = opener;
    return () => {
      if (supportOpener === opener) supportOpener = null;
    };
  }, [shown]);

  const chat = async () => {
    if (busy) return;
    setBusy(true);
    Analytics.track(Events.TEAM_ACCESS_TELEGRAM_BUTTON_CLICKED, { kind });
    const opened = await openPageSupportChat(kind);
    setBusy(false);
    if (opened) setOpen(null);
  };

  return (
    <>
      {reads && <TeamEligibility onChange={setTeam} />}
      {shown && !buttonHidden && (
        <button
          type="button"
          data-testid="team-access-button"
          data-kind={kind}
          title={team.coreHolder ? tr('core_holders_access_tooltip', 'Core holders: reach the team') : tr('vip_team_access_tooltip', 'Reach the team')}
          aria-label={team.coreHolder ? tr('core_holders_access_tooltip', 'Core holders: reach the team') : tr('vip_team_access_tooltip', 'Reach the team')}
          className={`grid size-8 place-items-center rounded-card hover:bg-surface ${team.coreHolder ? 'text-link' : ''}`}
          onClick={() => {
            Analytics.track(Events.TEAM_ACCESS_BUTTON_CLICKED, { kind });
            setOpen('team');
          }}
        >
          <Icon name="gem" className="size-4" />
        </button>
      )}
      <Modal
        open={open === 'team'}
        onOpenChange={(o) => !o && setOpen(null)}
        title={tr('vip_team_access_modal_title', 'Reach Out')}
        dataTestId="team-access-modal"
        buttons={buildSettings.supportBotUrl === '' ? [] : [
          <Button
            key="chat"
            text={team.coreHolder ? tr('core_holders_access_modal_cta', 'Join on Telegram') : tr('vip_team_access_modal_cta', 'Reach us on Telegram')}
            isLoading={busy}
            disabled={busy}
            dataTestId="team-access-telegram"
            onClick={() => void chat()}
          />,
        ]}
      >
        <div className="flex flex-col gap-3">
          <p className="text-sm text-dim">
            {team.coreHolder ? tr('core_holders_access_modal_description', 'As a core holder you can reach the team directly.') : tr('vip_team_access_modal_description', 'You can reach the team directly.')}
          </p>
          <ChannelLinks />
        </div>
      </Modal>
      <Modal open={open === 'support'} onOpenChange={(o) => !o && setOpen(null)} title={tr('support', 'Support & Community')} dataTestId="feedback-modal">
        <SupportDialogBody links={configuredChannels()} />
      </Modal>
    </>
  );
}
TeamAccessButton.displayName = 'TeamAccessButton';
