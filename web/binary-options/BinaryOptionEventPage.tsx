// The page of one up/down occurrence (/binary-options/<slug>): its window, price to beat and
// live price, the book or the state that replaces it, the order form and the activity.
import { useEffect, useState } from 'react';
import { useParams } from 'react-router';
import { NotFoundPage } from '../app/routes/NotFoundPage';
import {
  BODirection,
  BO_PRICE_SOURCE,
  bookStateText,
  occurrenceTimeRange,
  parseEventSlug,
  priceToCents,
  secondsRemaining,
  sideKey,
  sideOrderBook,
  useBOEvent,
  useBOEventPhase,
} from '../core/state/binary_options';
import { boOrderFormSlice } from '../core/state/slices';
import { useAppState } from '../core/state/app_state';
import { useUpDownEventPrices } from '../core/stream/candles/up_down_events';
import { useWebSocketState } from '../core/stream/page_store';
import { BOActivity } from './activity/BOActivity';
import { BOOrderForm } from './order/BOOrderForm';
import { t } from './text';

function useNow(ms = 1000): number {
  const [now, setNow] = useState(Date.now());
  useEffect(() => {
    const id = setInterval(() => setNow(Date.now()), ms);
    return () => clearInterval(id);
  }, [ms]);
  return now;
}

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
  const book = useAppState((s) => s.orderBook);
  const canTrade = useAppState((s) => s.accountExistence === 'Exists' && s.accountIndex > 0);
  const direction = useAppState((s) => (s.boDirection === BODirection.Short ? BODirection.Short : BODirection.Long));

  const marketId = market?.market_id ?? null;
  useEffect(() => {
    if (!market) return;
    useAppState.setState({ currentBOMarket: market });
  }, [market]);
  useEffect(() => {
    if (marketId === null || !ws) return;
    useWebSocketState.getState().subscribeMarket(marketId);
    return () => useWebSocketState.getState().unsubscribeMarket();
  }, [marketId, ws]);
  useEffect(
    () => () => {
      // leaving the page clears the market and resets the form
      useAppState.setState({ currentBOMarket: undefined, ...boOrderFormSlice(() => {}, () => useAppState.getState(), useAppState as never) } as never);
    },
    [],
  );

  if (!parsed || (query.isFetched && !event)) return <NotFoundPage />;
  if (!event || !market) return <div data-testid="bo-event-loading" className="p-8 text-muted">{t('loading', 'Loading')}</div>;

  const symbol = String(event.metadata.symbol ?? '').toUpperCase();
  const state = phase ? bookStateText(phase, (stats ?? market.stats) as { status?: unknown; outcome?: unknown }) : null;
  const sided = book ? sideOrderBook(book, direction) : null;
  return (
    <div data-testid="bo-event-page" className="mx-auto flex w-full max-w-[1240px] flex-col gap-4 p-6">
      <header className="flex flex-wrap items-baseline gap-4">
        <h1 className="text-xl font-medium">{t('symbol_up_or_down', '{{symbol}} Up or Down', { symbol })}</h1>
        <span className="text-muted">{occurrenceTimeRange(event.start_at, event.end_at)}</span>
        <span data-testid="bo-phase">{phase === 'active' ? `${secondsRemaining(event.end_at, now)}s` : phase ? t(phase, phase) : ''}</span>
        <span data-testid="bo-price-to-beat">
          {t('price_to_beat', 'Price to beat')}: {prices.startPrice ?? '\u2014'} <span className="text-xs text-muted">{BO_PRICE_SOURCE}</span>
        </span>
        <span>
          {t('current_price', 'Current price')}: {prices.livePrice ?? '\u2014'}
        </span>
      </header>
      <div className="grid gap-6 md:grid-cols-[1fr_320px]">
        <section data-testid="bo-book">
          {state ? (
            <p data-testid="bo-book-state">{t(state.key, state.key, state.side ? { side: t(state.side, state.side) } : undefined)}</p>
          ) : (
            <div className="grid grid-cols-2 gap-4 text-sm">
              {(['bids', 'asks'] as const).map((k) => (
                <div key={k}>
                  <div className="text-xs text-muted">{k === 'asks' ? t('asks', 'Asks') : t('bids', 'Bids')} · {t(sideKey(direction), direction === BODirection.Long ? 'Up' : 'Down')}</div>
                  {(sided?.[k] ?? []).slice(0, 10).map((l) => (
                    <button
                      key={l.price}
                      type="button"
                      className="flex w-full justify-between tabular-nums"
                      onClick={() => useAppState.setState({ boOrderType: 'limit', boLimitPriceInputValue: String(priceToCents(l.price)) })}
                    >
                      <span className={k === 'asks' ? 'text-down' : 'text-up'}>{priceToCents(l.price)}¢</span>
                      <span>{l.size}</span>
                    </button>
                  ))}
                </div>
              ))}
            </div>
          )}
        </section>
        <aside>{phase === 'active' || phase === null ? <BOOrderForm phase={phase} canTrade={canTrade} /> : <BOOrderForm phase={phase} canTrade={false} />}</aside>
      </div>
      <BOActivity currentMarketId={marketId} />
    </div>
  );
}
