// The badges in the portfolio title: the tier chip (opens the account tier switch) and, for an
// eligible main account, the team-access badge with its dialog.
import { Suspense, useRef, useState, type CSSProperties, type PointerEvent } from 'react';
import { useAppState } from '../core/state/app_state';
import { currentTierNaming } from '../services/errors/error_toasts';
import { appPart } from '../services/app_parts';
import { Analytics, Events } from '../services/analytics';
import { Button } from '../ui/components/Button';
import { Modal } from '../ui/components/Modal';
import { Tooltip } from '../ui/components/Tooltip';
import { tr } from '../ui/i18n';
import { useTeamAccess, usePortfolioAccount } from './hooks';
import { buildSettings } from '../services/build_settings';
import { openSupportChat } from './ports';
import './portfolio.css';

export type TierChipKind = 'standard' | 'plus' | 'premium' | 'advanced';

const TIER_FALLBACK: Record<TierChipKind, string> = { standard: 'Standard', plus: 'Plus', premium: 'Premium', advanced: 'Advanced' };

/** The chip of a tier: 28 px high in the title, 18 px in compact places; premium and advanced glow under the pointer in the title. */
export function TierChip({ tier, size = 'title', onClick }: { tier: TierChipKind; size?: 'title' | 'compact'; onClick?: () => void }) {
  const ref = useRef<HTMLButtonElement>(null);
  const [glow, setGlow] = useState<{ x: number; y: number } | null>(null);
  const glows = size === 'title' && (tier === 'premium' || tier === 'advanced');
  const label = tr(tier, TIER_FALLBACK[tier]);
  const move = (e: PointerEvent<HTMLButtonElement>) => {
    if (!glows || !ref.current) return;
    const box = ref.current.getBoundingClientRect();
    setGlow({ x: ((e.clientX - box.left) / Math.max(box.width, 1)) * 100, y: ((e.clientY - box.top) / Math.max(box.height, 1)) * 100 });
  };
  const style = glow ? ({ '--glow-x': `${glow.x}%`, '--glow-y': `${glow.y}%` } as CSSProperties) : undefined;
  return (
    <Tooltip title={tr('tier_title', '{{tier}} tier', { tier: label })}>
      <button
        ref={ref}
        type="button"
        data-testid="tier-chip"
        data-tier={tier}
        className={`tier-chip tier-chip-${tier} ${size === 'title' ? 'tier-chip-title' : 'tier-chip-compact'} ${glows ? 'tier-chip-glow' : ''} ${glow ? 'tier-chip-hover' : ''}`}
        style={style}
        onPointerMove={move}
        onPointerLeave={() => setGlow(null)}
        onClick={onClick}
      >
        <span className="tier-chip-text">{label}</span>
      </button>
    </Tooltip>
  );
}
TierChip.displayName = 'TierChip';

/** The session's chip kind: the premium tier reads "advanced" under that naming of the tier. */
export function useTierChipKind(): TierChipKind {
  const tier = useAppState((s) => s.userTier);
  // the naming follows the wallet address
  useAppState((s) => s.l1Address);
  if (tier === 'premium') return currentTierNaming() === 'advanced' ? 'advanced' : 'premium';
  return tier === 'plus' ? tier : 'standard';
}

export function TeamAccessBadge({ coreHolder }: { coreHolder: boolean }) {
  // without a support bot address (the default build) the dialog offers no chat button
  const chatOffered = buildSettings.supportBotUrl !== '';
  const [open, setOpen] = useState(false);
  const label = coreHolder ? tr('core_holders_access_label', 'Core holders access') : tr('vip_team_access_label', 'VIP team access');
  return (
    <>
      <button type="button" data-testid="team-access-badge" data-variant={coreHolder ? 'core' : 'vip'} className="team-access-badge" onClick={() => setOpen(true)} aria-label={label}>
        <svg aria-hidden viewBox="0 0 24 24" width="14" height="14" fill="none" stroke="currentColor" strokeWidth="1.6">
          <path d="M6 3h12l4 6-10 12L2 9z M2 9h20 M12 21 8 9l4-6 4 6z" />
        </svg>
        <span className="team-access-label">{label}</span>
      </button>
      <Modal
        open={open}
        onOpenChange={setOpen}
        title={coreHolder ? label : tr('vip_team_access_modal_title', 'VIP team access')}
        dataTestId="team-access-dialog"
        buttons={!chatOffered ? [] : [
          <Button
            key="chat"
            text={coreHolder ? tr('core_holders_access_modal_cta', 'Contact the team') : tr('vip_team_access_modal_cta', 'Contact the team')}
            dataTestId="team-access-chat"
            onClick={() => {
              Analytics.track(Events.TEAM_ACCESS_TELEGRAM_BUTTON_CLICKED, { variant: coreHolder ? 'core' : 'vip' });
              openSupportChat(coreHolder ? 'whale' : 'vip');
              setOpen(false);
            }}
          />,
        ]}
      >
        <p className="text-sm text-dim">
          {coreHolder
            ? tr('core_holders_access_modal_description', 'As a core holder you can talk to the team directly.')
            : tr('vip_team_access_modal_description', 'You can talk to the team directly.')}
        </p>
      </Modal>
    </>
  );
}
TeamAccessBadge.displayName = 'TeamAccessBadge';

export function TitleBadges() {
  const { exists, isMainAccount } = usePortfolioAccount();
  const kind = useTierChipKind();
  const team = useTeamAccess();
  // the social feature's link to the wallet's public profile
  const ProfileLink = appPart('ProfileLink');
  if (!exists) return null;
  return (
    <div className="flex items-center gap-2">
      <TierChip
        tier={kind}
        onClick={() => {
          Analytics.track(Events.TIER_SWITCH_BUTTON_CLICKED, { source: 'portfolio' });
          useAppState.setState({ showAccountTierSwitch: true });
        }}
      />
      {isMainAccount && team.eligible && <TeamAccessBadge coreHolder={team.coreHolder} />}
      {ProfileLink && (
        <Suspense fallback={null}>
          <ProfileLink />
        </Suspense>
      )}
    </div>
  );
}
TitleBadges.displayName = 'TitleBadges';
