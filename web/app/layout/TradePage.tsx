// The desktop trade page: the trade panels on their grid.
import { Suspense } from 'react';
import { OrderActionsHost } from '../../trade/order/actions/OrderActionsHost';
import { TradeMarketHost } from '../../trade/markets/TradeMarketHost';
import { LoadingIndicator } from '../../ui/components/loaders';
import { PageContainer } from './PageContainer';
import { tradePanels } from './panel_registry';
import { BASE_PANELS } from './trade_panels';

const PLACES: Record<string, string> = {
  Favorites: '1 / 1 / 2 / 17',
  TvAndCharts: '2 / 1 / 18 / 17',
  OrderBook: '1 / 17 / 18 / 23',
  PlaceOrder: '1 / 23 / 18 / 29',
  UserPositionsAndOrderTables: '18 / 1 / 29 / 23',
  AccountOverview: '18 / 23 / 29 / 29',
};

export default function TradePage() {
  return (
    <PageContainer>
      <TradeMarketHost />
      <div data-testid="trade-grid" className="grid gap-1" style={{ gridTemplateColumns: 'repeat(28, minmax(0, 1fr))', gridAutoRows: '32px' }}>
        {BASE_PANELS.filter((id) => PLACES[id]).map((id) => {
          const Panel = tradePanels[id];
          return (
            <section key={id} data-testid={`trade-panel-${id}`} className="overflow-hidden rounded bg-surface" style={{ gridArea: PLACES[id] }}>
              <Suspense fallback={<LoadingIndicator />}>
                <Panel />
              </Suspense>
            </section>
          );
        })}
      </div>
      <OrderActionsHost />
    </PageContainer>
  );
}
TradePage.displayName = 'TradePage';
