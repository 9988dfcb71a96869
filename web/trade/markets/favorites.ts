// Favourite markets: the preference list and the one toggle every list uses.
import { Analytics, Events } from '../../services/analytics';
import { useAppState } from '../../core/state';

/** Adds or removes a market from `favoriteMarkets` (stored order kept) and records the click. */
export function toggleFavoriteMarket(marketId: number, symbol: string): void {
  const state = useAppState.getState();
  const list = state.preferences.favoriteMarkets;
  const favourite = !list.includes(marketId);
  state.setPreference('favoriteMarkets', favourite ? [...list, marketId] : list.filter((id) => id !== marketId));
  Analytics.track(Events.FAVOURITE_BUTTON_CLICKED, { market: marketId, symbol, favourite });
}
