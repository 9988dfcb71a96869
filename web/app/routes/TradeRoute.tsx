// The trade route ("/trade" and "/trade/:symbol"): picks the market from the address, or sends the
// address to a market when it names none (or one that does not exist).
import { lazy, Suspense, useEffect, useMemo, useState } from 'react';
import { Navigate, useLocation, useParams } from 'react-router';
import { Analytics } from '../../services/analytics';
import { useAppState } from '../../core/state/app_state';
import { selectCurrentMarket, selectOrderBookMetas } from '../../core/state/market_selectors';
import { LoadingIndicator } from '../../ui/components/loaders';
import { ErrorPage } from '../../services/frame/ErrorPage';
import { preloadAfterFirstPaint } from '../start/dialog_preload';
import { loadPage } from '../../services/loading/load_page';
import { findKnownMarket, LAST_SYMBOL_STORAGE_KEY, symbolForPath, symbolFromParam, tradeRedirectTarget } from './trade_symbols';

/** How long "/trade" waits for the market list before it redirects with what it has. */
export const MARKET_LIST_WAIT_MS = 3_000;

const TradePage = lazy(() => loadPage(() => import('../../trade/page/TradePage')));

function readLastSymbol(): string | null {
  try {
    return localStorage.getItem(LAST_SYMBOL_STORAGE_KEY);
  } catch {
    return null;
  }
}

function writeLastSymbol(symbol: string): void {
  try {
    if (localStorage.getItem(LAST_SYMBOL_STORAGE_KEY) !== symbol) localStorage.setItem(LAST_SYMBOL_STORAGE_KEY, symbol);
  } catch {
    // the next visit falls back to the default market
  }
}

/** Cmd+K / Ctrl+K opens the market selector; Escape closes it when it is open. */
export function useMarketSelectorHotkeys(): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const { showMarketSelector } = useAppState.getState();
      if ((event.metaKey || event.ctrlKey) && event.key.toLowerCase() === 'k') {
        event.preventDefault();
        if (showMarketSelector) return;
        useAppState.setState({ showMarketSelector: true });
        Analytics.track(Analytics.Constants.Events.HOTKEYS_OPENED, { source: 'hotkeys' });
        Analytics.track(Analytics.Constants.Events.MARKET_SELECTOR_OPENED, { source: 'hotkeys' });
      } else if (event.key === 'Escape' && showMarketSelector) {
        useAppState.setState({ showMarketSelector: false });
        Analytics.track(Analytics.Constants.Events.MARKET_SELECTOR_CLOSED, { source: 'hotkeys' });
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
}

function KnownMarket({ marketId, symbol }: { marketId: number; symbol: string }) {
  const current = useAppState((s) => selectCurrentMarket(s));
  useMarketSelectorHotkeys();
  useEffect(() => {
    useAppState.setState({ currentMarketId: marketId });
    writeLastSymbol(symbolForPath(symbol));
  }, [marketId, symbol]);
  useEffect(() => () => useAppState.setState({ currentMarketId: -1 }), []);
  // the code of the dialogs this page may open, once it has painted
  useEffect(() => preloadAfterFirstPaint(), []);
  if (!current || current.market_id !== marketId) return <LoadingIndicator />;
  return (
    <Suspense fallback={<LoadingIndicator />}>
      <TradePage />
    </Suspense>
  );
}

export function TradeRoute() {
  const { symbol: param } = useParams();
  const { search } = useLocation();
  const metas = useAppState((s) => selectOrderBookMetas(s));
  const loaded = useAppState((s) => s.orderBookMetasLoaded);
  const current = useAppState((s) => selectCurrentMarket(s));
  const markets = useMemo(() => Object.values(metas), [metas]);
  const symbol = symbolFromParam(param);
  const known = findKnownMarket(markets, symbol);
  const [waited, setWaited] = useState(false);
  useEffect(() => {
    if (known || loaded) return;
    const timer = setTimeout(() => setWaited(true), MARKET_LIST_WAIT_MS);
    return () => clearTimeout(timer);
  }, [known, loaded]);

  if (known) return <KnownMarket marketId={known.market_id} symbol={symbol} />;
  if (!loaded && !waited) return <LoadingIndicator />;
  const target = tradeRedirectTarget({ markets, currentSymbol: current?.symbol ?? null, lastSymbol: readLastSymbol(), search });
  if (target === null) return <ErrorPage />;
  return <Navigate to={target} replace />;
}
TradeRoute.displayName = 'TradeRoute';
