// Opening and closing the market selector: a store flag and its analytics events, apart from the
// selector itself, whose code is fetched when it first opens.
import { Analytics, Events } from '../../services/analytics';
import { useAppState } from '../../core/state';

export function closeMarketSelector(source: 'ui' | 'hotkeys' = 'ui'): void {
  if (!useAppState.getState().showMarketSelector) return;
  useAppState.setState({ showMarketSelector: false });
  Analytics.track(Events.MARKET_SELECTOR_CLOSED, { source });
}

export function openMarketSelector(source: 'ui' | 'hotkeys' = 'ui'): void {
  if (useAppState.getState().showMarketSelector) return;
  useAppState.setState({ showMarketSelector: true });
  Analytics.track(Events.MARKET_SELECTOR_OPENED, { source });
}
