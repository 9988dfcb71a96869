// The one-time market introduction: shown per market until dismissed, when the market has an
// introduction text, is in liquidation mode or needs isolated margin; "Enable Trading" switches the
// market to isolated margin.
import i18next from 'i18next';
import { useState, type ReactNode } from 'react';
import { renderRichText, type RichTextComponents } from '../../content';
import { settingsKeyPrefix } from '../../core/editions/edition';
import { sendUpdateLeverage } from '../../core/signing/pipeline/operations';
import {
  isSpotMarket,
  leverageOfFraction,
  selectCurrentMarket,
  selectCurrentMarketInitialMarginFraction,
  selectIsCurrentMarketLiquidationMode,
  selectIsMarginModeChangeRequired,
  selectOpenInterestLimit,
  formatUsd,
  useAppState,
  type MarketMeta,
  type PerpsMarketMeta,
} from '../../core/state';
import { buildSettings } from '../../services/build_settings';
import { ExternalLink } from '../../services/desktop/external_link';
import { Button, Modal } from '../../ui/components';
import { useBusySend } from '../../ui/components/busy_send';
import { toastError } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { MarketIcon } from './cells';
import { useIsCurrentMarketTrading } from './InactiveMarket';
import { selectMarketRows } from './market_rows';

const ISOLATED = 1;

/** The `tokens` text of a key, or null when there is none. */
function tokensText(key: string): string | null {
  if (!i18next.isInitialized || !i18next.exists(key, { ns: 'tokens' })) return null;
  const text = i18next.t(key, { ns: 'tokens' });
  return typeof text === 'string' && text.trim() !== '' ? text : null;
}

/**
 * The introduction key of a market: the v2 text (with the open-interest limit) when the limit is
 * known or still loading and that text exists, else the plain one; both behind the edition prefix.
 */
export function introductionKey(symbol: string, limitKnownOrLoading: boolean, has: (key: string) => boolean, prefix = settingsKeyPrefix()): string | null {
  const lower = symbol.toLowerCase();
  const v2 = `${prefix}market_announcement_v2_${lower}`;
  if (limitKnownOrLoading && has(v2)) return v2;
  const v1 = `${prefix}market_announcement_${lower}`;
  return has(v1) ? v1 : null;
}

/** Whether the dialog shows for a market: not dismissed, and an introduction, liquidation mode or isolated margin required. */
export function shouldIntroduce(marketId: number, dismissed: Readonly<Record<string, boolean>>, hasIntroduction: boolean, needsIsolated: boolean, liquidationMode = false): boolean {
  return !dismissed[String(marketId)] && (hasIntroduction || liquidationMode || needsIsolated);
}

/** The liquidation-mode page on the documentation host; null when no host is configured. */
export function liquidationModeDocsUrl(docsHost: string): string | null {
  return docsHost ? `${docsHost.replace(/\/+$/, '')}/trading/liquidation-mode` : null;
}

/**
 * An introduction text with its tags: lists, line breaks and `loader`, which holds the open-interest
 * limit's place with a skeleton while the limit is loading. Other tags stay text.
 */
export function renderIntroduction(text: string, limitLoading: boolean): ReactNode {
  const tags: RichTextComponents = {
    ul: <ul className="list-disc pl-5 text-left" />,
    li: <li />,
    br: <br />,
    loader: (children) => (limitLoading ? <span className="kit-skeleton inline-block h-3 w-16 rounded bg-fill align-middle" data-testid="market-intro-loader" /> : <>{children}</>),
  };
  return renderRichText(text, tags);
}

function dismiss(marketId: number): void {
  const state = useAppState.getState();
  state.setPreference('dismissedMarketAnnouncements', { ...state.preferences.dismissedMarketAnnouncements, [String(marketId)]: true });
}

export function MarketIntroDialog() {
  const market = useAppState(selectCurrentMarket);
  const dismissed = useAppState((s) => s.preferences.dismissedMarketAnnouncements);
  const needsIsolated = useAppState((s) => selectIsMarginModeChangeRequired(s));
  const limit = useAppState(selectOpenInterestLimit);
  const statsLoaded = useAppState((s) => s.perpsMarketsStats[s.currentMarketId] !== undefined);
  const trading = useIsCurrentMarketTrading();
  const liquidationMode = useAppState(selectIsCurrentMarketLiquidationMode);
  // a market that does not trade is not introduced: "Enable Trading" would switch its margin for nothing
  if (!market || market.market_id < 0 || !trading) return null;
  const key = introductionKey(market.symbol, limit !== null || !statsLoaded, (k) => tokensText(k) !== null);
  if (!shouldIntroduce(market.market_id, dismissed, key !== null, needsIsolated, liquidationMode)) return null;
  return (
    <IntroDialog
      key={market.market_id}
      market={market}
      introductionKey={key}
      needsIsolated={needsIsolated}
      liquidationMode={liquidationMode}
      openInterestLimit={limit}
      limitLoading={limit === null && !statsLoaded}
    />
  );
}
MarketIntroDialog.displayName = 'MarketIntroDialog';

function IntroDialog({
  market,
  introductionKey: key,
  needsIsolated,
  liquidationMode,
  openInterestLimit,
  limitLoading,
}: {
  market: MarketMeta;
  introductionKey: string | null;
  needsIsolated: boolean;
  liquidationMode: boolean;
  openInterestLimit: number | null;
  limitLoading: boolean;
}) {
  const [open, setOpen] = useState(true);
  const accountIndex = useAppState((s) => s.accountIndex);
  const fraction = useAppState((s) => selectCurrentMarketInitialMarginFraction(s));
  const logo = useAppState((s) => selectMarketRows(s).find((r) => r.marketId === market.market_id)?.logo ?? null);
  const spot = isSpotMarket(market);
  const perps = market as PerpsMarketMeta;
  const close = () => {
    dismiss(market.market_id);
    setOpen(false);
  };
  const { busy, send } = useBusySend(
    (error) => toastError({ title: tr('enable_trading_failed', 'Could not switch to isolated margin'), subtitle: error instanceof Error ? error.message : undefined }),
    close,
  );
  const enableTrading = () => send(() => sendUpdateLeverage({ accountIndex, marketId: market.market_id, initialMarginFraction: fraction, marginMode: ISOLATED }));
  const maxLeverage = !spot && perps.min_initial_margin_fraction > 0 ? Math.floor(leverageOfFraction(perps.min_initial_margin_fraction)) : null;
  const docsHref = liquidationModeDocsUrl(buildSettings.outside.docs);
  return (
    <Modal
      open={open}
      onOpenChange={(next) => (next ? undefined : close())}
      title={tr('about_symbol', 'About {{symbol}}', { symbol: market.symbol })}
      dataTestId="market-intro"
      buttons={[
        needsIsolated ? (
          <Button key="enable" onClick={() => void enableTrading()} isLoading={busy} dataTestId="market-intro-enable">
            {tr('enable_trading', 'Enable Trading')}
          </Button>
        ) : (
          <Button key="ok" onClick={close} dataTestId="market-intro-ok">
            {tr('got_it', 'Got it')}
          </Button>
        ),
      ]}
    >
      <div className="flex flex-col gap-2 text-sm">
        <div className="flex items-center gap-2">
          <MarketIcon logo={logo} symbol={market.symbol} size={24} />
          <p data-testid="market-intro-header">
            {spot
              ? tr('trade_spot_market', 'Trade spot market')
              : tr('trade_market_up_to_leverage', 'Trade {{symbol}} with up to {{maxMarketLeverage}}x leverage', { symbol: market.symbol, maxMarketLeverage: maxLeverage ?? '-' })}
          </p>
        </div>
        {liquidationMode && (
          <p className="text-warn" data-testid="market-liquidation-mode">
            {tr('market_liquidation_mode_description', 'This market is in liquidation mode: it has no insurance fund, so liquidations close positions against the order book.')}
            {docsHref && (
              <>
                {' '}
                <ExternalLink href={docsHref}>{tr('docs', 'Docs')}</ExternalLink>
              </>
            )}
          </p>
        )}
        {key && (
          <div data-testid="market-intro-text">
            {renderIntroduction(i18next.t(key, { ns: 'tokens', openInterestLimit: openInterestLimit === null ? '-' : formatUsd(openInterestLimit, { digits: 0 }) }), limitLoading)}
          </div>
        )}
      </div>
    </Modal>
  );
}
