// The trade page: the panels on the desktop grid (narrow viewports stack them instead), with the
// market's channels and the order actions' dialogs beside them.
import { Suspense } from 'react';
import { OrderActionsHost } from '../order/actions/OrderActionsHost';
import { MaxLeverageLeaveGuard } from '../positions/CrossMarginRisk';
import { PositionActionsHost } from '../positions/PositionActionsHost';
import { TradeMarketHost } from '../markets/TradeMarketHost';
import { MobileTradeFooter } from '../markets/MarketHeader';
import { useViewport } from '../../ui/components/hooks';
import { LoadingIndicator } from '../../ui/components/loaders';
import { PageContainer } from '../../services/frame/PageContainer';
import { tradePanels } from './panel_registry';
import { TradeGrid } from './TradeGrid';
import { BASE_PANELS } from '../../services/layout/trade_panels';

/**
 * Heights of the stacked panels. Panels that fill their frame (chart, book, trades, tables) get a
 * fixed height, since a percentage of an auto-height frame is nothing; the others take their
 * content's height.
 */
export const STACKED_PANEL_CLASS: Readonly<Record<string, string>> = {
  Favorites: '',
  TvAndCharts: 'h-[360px]',
  OrderBook: 'h-[480px]',
  Trades: 'h-[360px]',
  PlaceOrder: 'min-h-[320px]',
  AccountOverview: '',
  UserPositionsAndOrderTables: 'h-[480px]',
};

function StackedPanels() {
  const openOrderForm = () => document.querySelector('[data-testid="trade-panel-PlaceOrder"]')?.scrollIntoView?.({ behavior: 'smooth', block: 'start' });
  return (
    // the page frame keeps room at the bottom for the Buy / Sell footer that lies over it
    <div className="flex min-w-0 flex-col gap-1" data-testid="trade-stack">
      {BASE_PANELS.map((id) => {
        const Panel = tradePanels[id];
        return (
          <section key={id} data-testid={`trade-panel-${id}`} className={`flex min-w-0 flex-col overflow-hidden rounded-[6px] bg-surface ${STACKED_PANEL_CLASS[id] ?? ''}`}>
            <Suspense fallback={<LoadingIndicator />}>
              <Panel />
            </Suspense>
          </section>
        );
      })}
      <MobileTradeFooter onOpenOrderSheet={openOrderForm} />
    </div>
  );
}

export default function TradePage() {
  const { isMobile } = useViewport();
  return (
    <PageContainer isTradePage>
      <TradeMarketHost />
      {isMobile ? <StackedPanels /> : <TradeGrid />}
      <OrderActionsHost />
      <PositionActionsHost />
      <MaxLeverageLeaveGuard />
    </PageContainer>
  );
}
TradePage.displayName = 'TradePage';
