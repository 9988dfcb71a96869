// The trade page: the panels on the desktop grid (narrow viewports stack them instead), with the
// market's channels and the order actions' dialogs beside them.
import { Suspense } from 'react';
import { OrderActionsHost } from '../../trade/order/actions/OrderActionsHost';
import { MaxLeverageLeaveGuard } from '../../trade/positions/CrossMarginRisk';
import { PositionActionsHost } from '../../trade/positions/PositionActionsHost';
import { TradeMarketHost } from '../../trade/markets/TradeMarketHost';
import { useViewport } from '../../ui/components/hooks';
import { LoadingIndicator } from '../../ui/components/loaders';
import { PageContainer } from '../frame/PageContainer';
import { tradePanels } from './panel_registry';
import { TradeGrid } from './TradeGrid';
import { BASE_PANELS } from './trade_panels';

function StackedPanels() {
  return (
    <div className="flex flex-col gap-1" data-testid="trade-stack">
      {BASE_PANELS.map((id) => {
        const Panel = tradePanels[id];
        return (
          <section key={id} data-testid={`trade-panel-${id}`} className="min-h-[320px] overflow-hidden rounded-[6px] bg-surface">
            <Suspense fallback={<LoadingIndicator />}>
              <Panel />
            </Suspense>
          </section>
        );
      })}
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
