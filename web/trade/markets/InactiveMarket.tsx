// The trade page's view of a market that does not trade: where the order entry would be, a notice
// that the market has not opened yet (upcoming) or no longer trades (delisted), and nothing that
// would send an order, a leverage change or a margin switch for it.
import type { ReactNode } from 'react';
import { selectCurrentMarket, useAppState } from '../../core/state';
import { tr } from '../../ui/i18n';
import { selectCurrentMarketTradingState, type MarketTradingState } from './trading_state';

/** Whether the current market trades (true while no market is current, so nothing flickers on load). */
export function useIsCurrentMarketTrading(): boolean {
  const state = useAppState(selectCurrentMarketTradingState);
  return state === null || state === 'active';
}

export function InactiveMarketNotice({ state, symbol }: { state: Exclude<MarketTradingState, 'active'>; symbol: string }) {
  const upcoming = state === 'upcoming';
  return (
    <div role="status" className="flex h-full flex-col items-center justify-center gap-2 p-4 text-center" data-testid="inactive-market" data-state={state}>
      <div className="text-md font-semibold">{upcoming ? tr('upcoming', 'Upcoming') : tr('delisted', 'Delisted')}</div>
      <div className="text-sm text-dim">
        {upcoming
          ? tr('market_not_trading_yet', '{{symbol}} has not started trading yet.', { symbol })
          : tr('market_delisted_no_trading', '{{symbol}} has been delisted and no longer trades.', { symbol })}
      </div>
    </div>
  );
}
InactiveMarketNotice.displayName = 'InactiveMarketNotice';

/** Shows its content while the current market trades, else the inactive-market notice in its place. */
export function TradableMarketGate({ children }: { children: ReactNode }) {
  const state = useAppState(selectCurrentMarketTradingState);
  const market = useAppState(selectCurrentMarket);
  if (state === null || state === 'active' || !market) return <>{children}</>;
  return <InactiveMarketNotice state={state} symbol={market.symbol} />;
}
TradableMarketGate.displayName = 'TradableMarketGate';
