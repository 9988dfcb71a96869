// The footer's market announcement status: shown in orange while the current market has an
// introduction text; a click brings the introduction back by forgetting that it was dismissed.
import i18next from 'i18next';
import { useTranslation } from 'react-i18next';
import { selectCurrentMarket } from '../../core/state/market_selectors';
import { useAppState } from '../../core/state/app_state';
import { tr } from '../../ui/i18n';
import { Icon } from '../../ui/icons/Icon';
import { introductionKey } from '../../trade';

/** The current market's id while it has an introduction text (plain or with its limit), else null. */
export function useMarketAnnouncement(): number | null {
  const market = useAppState(selectCurrentMarket);
  // re-rendered when the `tokens` texts arrive or the language changes
  useTranslation('tokens');
  if (!market || market.market_id < 0 || !i18next.isInitialized) return null;
  const has = (key: string) => {
    if (!i18next.exists(key, { ns: 'tokens' })) return false;
    const text = i18next.t(key, { ns: 'tokens' });
    return typeof text === 'string' && text.trim() !== '';
  };
  return introductionKey(market.symbol, true, has) === null ? null : market.market_id;
}

/** Re-opens the market's introduction: its entry in the dismissed list is removed. */
export function reopenMarketAnnouncement(marketId: number): void {
  const state = useAppState.getState();
  const rest = { ...state.preferences.dismissedMarketAnnouncements };
  delete rest[String(marketId)];
  state.setPreference('dismissedMarketAnnouncements', rest);
}

export function MarketAnnouncementStatus({ testId }: { testId: string }) {
  const marketId = useMarketAnnouncement();
  if (marketId === null) return null;
  return (
    <button type="button" data-testid={testId} onClick={() => reopenMarketAnnouncement(marketId)} className="inline-flex items-center gap-1 uppercase text-warn">
      <Icon name="statusPill" className="h-2 w-2 shrink-0 text-warn" />
      {tr('market_announcement', 'Market announcement')}
    </button>
  );
}
MarketAnnouncementStatus.displayName = 'MarketAnnouncementStatus';
