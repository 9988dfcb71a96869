// The order book and the recent trades in the three layouts: one panel with two tabs ("tab"), or
// two panels ("stacked": the trades' controls in their header; "large": in a row of their own, and
// the book without its layout selector).
import { useState } from 'react';
import { Analytics, Events } from '../../services/analytics';
import { PillTabs } from '../../ui/components';
import { tr } from '../../ui/i18n';
import { useTradeLayout } from '../markets/layout_keys';
import { TradesPanel } from '../trades/TradesPanel';
import { OrderBookPanel } from './OrderBookPanel';

type BookTab = 'order_book' | 'trades';

/** The grid's order book panel. */
export function OrderBookFrame() {
  const [layout] = useTradeLayout('orderBookTradesLayout');
  const [tab, setTab] = useState<BookTab>('order_book');
  if (layout !== 'tab') return <OrderBookPanel layoutSelector={layout !== 'large'} />;
  const choose = (next: BookTab) => {
    if (next === tab) return;
    setTab(next);
    Analytics.track(Events.CHART_TAB_CHANGED, { display: next });
  };
  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="book-and-trades">
      <PillTabs<BookTab>
        items={[
          { id: 'order_book', label: tr('order_book', 'Order Book'), dataTestId: 'tab-order_book' },
          { id: 'trades', label: tr('trades', 'Trades'), dataTestId: 'tab-trades' },
        ]}
        value={tab}
        onChange={choose}
      />
      <div className="min-h-0 flex-1">{tab === 'order_book' ? <OrderBookPanel /> : <TradesPanel controls="row" />}</div>
    </div>
  );
}
OrderBookFrame.displayName = 'OrderBookFrame';

/** The grid's trades panel: empty in the tab layout, where the book's panel holds the trades. */
export function TradesFrame() {
  const [layout] = useTradeLayout('orderBookTradesLayout');
  if (layout === 'tab') return null;
  return <TradesPanel controls={layout === 'stacked' ? 'header' : 'row'} />;
}
TradesFrame.displayName = 'TradesFrame';
