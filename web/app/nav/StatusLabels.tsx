// The status labels shared by the footer and the side menu: server, stream and wallet.
import { Analytics } from '../../services/analytics';
import { hostEnvironment } from '../../core/editions/edition';
import { useAppState } from '../../core/state/app_state';
import { Icon } from '../../ui/icons/Icon';
import { tr } from '../../ui/i18n';
import { useGeoBlocked } from '../../wallet';
import { useWalletFlagged } from '../../wallet';
import { buildSettings } from '../../services/build_settings';
import { STATUS_COLOUR, useHealth, useStreamReconnecting, walletStatusOf, type WalletStatus } from './nav_context';

const COLOUR_CLASS = { red: 'text-down', orange: 'text-warn', green: 'text-up' } as const;

function Pill({ colour }: { colour: keyof typeof COLOUR_CLASS }) {
  return <Icon name="statusPill" className={`h-2 w-2 shrink-0 ${COLOUR_CLASS[colour]}`} />;
}

export function ServerStatus({ testId }: { testId: string }) {
  const health = useHealth();
  const up = health.serverOk;
  const network = hostEnvironment() === 'testnet' ? tr('testnet', 'testnet') : tr('mainnet', 'mainnet');
  const text = `${up ? tr('online', 'online') : tr('offline', 'offline')} / ${network}`;
  const body = (
    <>
      <Pill colour={up ? 'green' : 'red'} />
      <span className={COLOUR_CLASS[up ? 'green' : 'red']}>{text}</span>
    </>
  );
  const cls = 'inline-flex items-center gap-1 uppercase';
  return buildSettings.outside.status !== '' ? (
    <a data-testid={testId} href={buildSettings.outside.status} target="_blank" rel="noopener noreferrer" className={cls}>
      {body}
    </a>
  ) : (
    <span data-testid={testId} className={cls}>
      {body}
    </span>
  );
}

/** "reconnecting" while the stream connects or is absent; `always` adds "ws_connected" otherwise. */
export function StreamStatus({ testId, always = false }: { testId: string; always?: boolean }) {
  const reconnecting = useStreamReconnecting();
  if (!reconnecting && !always) return null;
  return (
    <span data-testid={testId} className="inline-flex items-center gap-1 uppercase">
      <Pill colour={reconnecting ? 'orange' : 'green'} />
      <span className={COLOUR_CLASS[reconnecting ? 'orange' : 'green']}>{reconnecting ? tr('reconnecting', 'reconnecting') : tr('ws_connected', 'connected')}</span>
    </span>
  );
}

const WALLET_TEXT: Record<WalletStatus, string> = {
  wallet_flagged: 'Wallet flagged',
  geo_blocked: 'Geo blocked',
  authentication_required: 'Authentication required',
  wallet_connected: 'Wallet connected',
  wallet_not_connected: 'Wallet not connected',
};

export function WalletStatusLabel({ testId, source }: { testId: string; source: 'app_footer' | 'mobile_sidebar' }) {
  const flagged = useWalletFlagged();
  const geoBlocked = useGeoBlocked();
  const existence = useAppState((s) => s.accountExistence);
  const l1Address = useAppState((s) => s.l1Address);
  const status = walletStatusOf({ flagged, geoBlocked, existence, l1Address });
  const colour = STATUS_COLOUR[status];
  const onClick =
    status === 'authentication_required'
      ? () => {
          Analytics.track(Analytics.Constants.Events.AUTHENTICATE_BUTTON_CLICKED, { source });
          useAppState.setState({ showOnboarding: true });
        }
      : status === 'wallet_not_connected'
        ? () => {
            Analytics.track(Analytics.Constants.Events.CONNECT_WALLET_BUTTON_CLICKED, { source });
            useAppState.setState({ showWalletOptions: true });
          }
        : undefined;
  const body = (
    <>
      <Pill colour={colour} />
      <span className={COLOUR_CLASS[colour]}>{tr(status, WALLET_TEXT[status])}</span>
    </>
  );
  return onClick ? (
    <button type="button" data-testid={testId} data-status={status} onClick={onClick} className="inline-flex items-center gap-1 uppercase">
      {body}
    </button>
  ) : (
    <span data-testid={testId} data-status={status} className="inline-flex items-center gap-1 uppercase">
      {body}
    </span>
  );
}
