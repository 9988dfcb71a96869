// The page of one up/down occurrence (/binary-options/<slug>): the header, the occurrence
// navigator, the chart, the book or the state that replaces it, recent trades, rules and fees, the
// order form (a drawer on phones) and the activity.
import { useEffect, useState } from 'react';
import { useParams } from 'react-router';
import { NotFoundPage } from '../services/frame/NotFoundPage';
import { BODirection, parseEventSlug, sideKey, sideMidPrice, useBOEvent, useBOEventPhase } from './state';
import { boOrderFormSlice } from '../core/state/slices';
import { useAppState } from '../core/state/app_state';
import { useUpDownEventPrices } from '../core/stream/candles/up_down_events';
import { useWebSocketState } from '../core/stream/page_store';
import { useViewport } from '../ui/components/hooks';
import { BOActivity } from './activity/BOActivity';
import { EventBook, EventChart, EventHeader, OccurrenceNavigator, RecentTrades, RulesAndFees, useNow } from './event/parts';
import { BOOrderForm } from './order/BOOrderForm';
import { cents, t } from './text';

const settledStatus = (s: unknown) => s === 'settled';

export default function BinaryOptionEventPage() {
  const { eventSlug = '' } = useParams();
  const parsed = parseEventSlug(eventSlug);
  const query = useBOEvent(eventSlug);
  const event = query.data ?? null;
  const market = event?.order_books[0] ?? null;
  const phase = useBOEventPhase(event);
  const prices = useUpDownEventPrices(event);
  const now = useNow();
  const ws = useWebSocketState((s) => s.ws);
  const stats = useAppState((s) => (market ? s.boMarketsStats[market.market_id] : undefined));
  const canTrade = useAppState((s) => s.accountExistence === 'Exists' && s.accountIndex > 0);
  const { isMobile } = useViewport();
  const [drawer, setDrawer] = useState(false);

  const marketId = market?.market_id ?? null;
  const finished = phase === 'past' && settledStatus((stats ?? market?.stats)?.status);
  useEffect(() => {
    if (!market) return;
    useAppState.setState({ currentBOMarket: market });
  }, [market]);
  // the book and trades while connected and the occurrence is not past and settled
  useEffect(() => {
    if (marketId === null || !ws || finished) return;
    useWebSocketState.getState().subscribeMarket(marketId);
    return () => useWebSocketState.getState().unsubscribeMarket();
  }, [marketId, ws, finished]);
  useEffect(
    () => () => {
      // leaving the page clears the market and resets the form
      useAppState.setState({ currentBOMarket: undefined, ...boOrderFormSlice(() => {}, () => useAppState.getState(), useAppState as never) } as never);
    },
    [],
  );

  if (!parsed || (query.isFetched && !query.isError && !event)) return <NotFoundPage />;
  if (!event && query.isError) {
    return (
      <div data-testid="bo-event-error" className="p-8 text-center text-muted">
        {t('something_went_wrong', 'Something went wrong')}
      </div>
    );
  }
  if (!event || !market) {
    return (
      <div data-testid="bo-event-loading" className="mx-auto flex w-full max-w-[1240px] flex-col gap-4 p-6">
        <div className="h-8 w-1/3 animate-pulse rounded bg-layer-2" />
        <div className="h-64 animate-pulse rounded bg-layer-2" />
      </div>
    );
  }

  const form = <BOOrderForm phase={phase} canTrade={phase === 'active' || phase === null ? canTrade : false} />;
  return (
    <div data-testid="bo-event-page" className="mx-auto flex w-full min-w-0 max-w-[1240px] flex-col gap-4 p-3 md:p-6">
      <EventHeader event={event} market={market} phase={phase} prices={prices} now={now} />
      <OccurrenceNavigator event={event} now={now} />
      <div className="grid min-w-0 gap-6 md:grid-cols-[minmax(0,1fr)_320px]">
        <div className="flex min-w-0 flex-col gap-4">
          <EventChart event={event} prices={prices} />
          <div className="grid gap-4 md:grid-cols-[1fr_220px]">
            <EventBook market={market} phase={phase} />
            <RecentTrades />
          </div>
          <RulesAndFees event={event} market={market} prices={prices} phase={phase} />
        </div>
        {!isMobile && <aside>{form}</aside>}
      </div>
      {isMobile && phase === 'active' && (
        <div className="fixed inset-x-0 bottom-0 z-20 flex gap-2 bg-layer-1 p-2" data-testid="bo-mobile-buttons">
          {[BODirection.Long, BODirection.Short].map((d) => (
            <button
              key={d}
              type="button"
              data-testid={`bo-mobile-${d === BODirection.Long ? 'up' : 'down'}`}
              className={`flex-1 rounded py-2 text-white ${d === BODirection.Long ? 'bg-up' : 'bg-down'}`}
              onClick={() => (useAppState.setState({ boDirection: d }), setDrawer(true))}
            >
              {t(sideKey(d), d === BODirection.Long ? 'Up' : 'Down')} {cents(sideMidPrice(stats, d))}
            </button>
          ))}
        </div>
      )}
      {isMobile && drawer && (
        <div className="fixed inset-0 z-30 flex flex-col justify-end bg-black/40" data-testid="bo-form-drawer" onClick={() => setDrawer(false)}>
          <div className="max-h-[85vh] overflow-y-auto rounded-t-lg bg-layer-1 p-4" onClick={(e) => e.stopPropagation()}>
            {form}
          </div>
        </div>
      )}
      <BOActivity currentMarketId={marketId} />
    </div>
  );
}
