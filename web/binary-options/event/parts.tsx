// Parts of the event page: the header, the occurrence navigator, the book in cents, the recent
// trades, the rules and fees panel, and the chart with its Price and Candles tabs.
import { useEffect, useRef, useState } from 'react';
import { Link, useNavigate } from 'react-router';
import {
  BODirection,
  BO_PRICE_SOURCE,
  boMidPrice,
  bookStateText,
  eventDuration,
  eventPhase,
  eventSlug,
  priceToCents,
  selectBODisplayOrderBook,
  selectBOMarketTrades,
  sideKey,
  tradingStartAt,
  useBOEventSeries,
  winningSide,
  type BOEvent,
  type BOMarket,
  type BOPhase,
} from '../state';
import { useAppState } from '../../core/state/app_state';
import type { UpDownEventPrices } from '../../core/stream/candles/up_down_events';
import { OccurrenceCandlesChart, PriceToBeatChart } from '../chart/PriceToBeatChart';
import { countdown } from '../countdown';
import { t } from '../text';
import { FeeTiersDialog } from './FeeTiersDialog';

const money = (v: number | null | undefined) => (v === null || v === undefined || !Number.isFinite(v) ? '\u2014' : `$${v.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`);
const clock = (ms: number) => new Date(ms).toLocaleTimeString('en-GB', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' });

export function useNow(ms = 1000): number {
  const [now, setNow] = useState(Date.now());
  useEffect(() => {
    const id = setInterval(() => setNow(Date.now()), ms);
    return () => clearInterval(id);
  }, [ms]);
  return now;
}

/** The offset of the browser's zone at an instant ("UTC+1"). */
function zoneOffset(ms: number): string {
  const minutes = -new Date(ms).getTimezoneOffset();
  if (minutes === 0) return 'UTC';
  const sign = minutes > 0 ? '+' : '-';
  const h = Math.floor(Math.abs(minutes) / 60);
  const m = Math.abs(minutes) % 60;
  return `UTC${sign}${h}${m ? `:${String(m).padStart(2, '0')}` : ''}`;
}

export function EventHeader({ event, market, phase, prices, now }: { event: BOEvent; market: BOMarket; phase: BOPhase | null; prices: UpDownEventPrices; now: number }) {
  const stats = useAppState((s) => s.boMarketsStats[market.market_id]) ?? market.stats;
  const symbol = String(event.metadata.symbol ?? '').toUpperCase();
  const upcoming = phase === 'upcoming';
  const target = upcoming ? tradingStartAt(event) : event.end_at;
  const c = phase === 'past' ? null : countdown(target, now);
  const reference = phase === 'past' ? prices.settlementPrice : prices.livePrice;
  const move = reference !== null && prices.startPrice !== null ? reference - prices.startPrice : null;
  const status = (stats as { status?: string } | undefined)?.status;
  const mid = boMidPrice(stats as never);
  const change = Number((stats as { daily_price_change?: unknown } | undefined)?.daily_price_change);
  return (
    <header className="flex flex-col gap-2" data-testid="bo-event-header">
      <nav className="text-xs text-muted">
        <Link to="/binary-options">{t('binary_options', 'Binary Options')}</Link> &gt; {t('symbol_up_or_down', '{{symbol}} Up or Down', { symbol })}
      </nav>
      <div className="flex flex-wrap items-baseline gap-4">
        <h1 className="text-xl font-medium">{t('symbol_up_or_down', '{{symbol}} Up or Down', { symbol })}</h1>
        <span className="text-muted">
          {clock(event.start_at)}–{clock(event.end_at)} {zoneOffset(event.start_at)}
        </span>
        {c && (
          <span data-testid="bo-countdown" data-kind={c.kind}>
            {t(upcoming ? 'opens_in' : 'closes_in', upcoming ? 'Opens in' : 'Closes in')}{' '}
            <span className={c.kind === 'ticker' ? 'text-lg font-medium tabular-nums' : ''}>{c.text}</span>
          </span>
        )}
        {upcoming && <span className="rounded bg-layer-3 px-1 text-xs">{t('upcoming', 'Upcoming')}</span>}
        {phase === 'past' && status && (
          <span className="rounded bg-layer-3 px-1 text-xs" data-testid="bo-status-badge">
            {t(status.replace(/-/g, '_'), status)}
          </span>
        )}
      </div>
      <div className="flex flex-wrap gap-6 text-sm">
        <span data-testid="bo-price-to-beat">
          {t('price_to_beat', 'Price to beat')} <span className="tabular-nums">{money(prices.startPrice)}</span>{' '}
          <span className="text-xs text-muted" title={BO_PRICE_SOURCE}>
            ⓘ
          </span>
        </span>
        <span data-testid={phase === 'past' ? 'bo-settlement-price' : 'bo-live-price'}>
          {phase === 'past' ? t('settlement_price', 'Settlement price') : t('now', 'now')} <span className="tabular-nums">{money(reference)}</span>
          {move !== null && <span className={`ml-1 ${move >= 0 ? 'text-up' : 'text-down'}`}>{`${move >= 0 ? '+' : '-'}${money(Math.abs(move))}`}</span>}
        </span>
        {phase === 'active' && mid !== null && (
          <span data-testid="bo-implied">
            {t('yes_implied_probability', 'Implied probability')} <span className="tabular-nums">{Math.round(mid * 100)}%</span>
            {Number.isFinite(change) && <span className={`ml-1 text-xs ${change >= 0 ? 'text-up' : 'text-down'}`}>{`${change >= 0 ? '+' : ''}${(change * 100).toFixed(2)}%`}</span>}
            <span className="ml-2 inline-block h-1 w-20 rounded bg-down align-middle" aria-label={t('percent_yes', '{{percent}}% Up', { percent: Math.round(mid * 100) })}>
              <span className="block h-1 rounded bg-up" style={{ width: `${Math.round(mid * 100)}%` }} />
            </span>
          </span>
        )}
      </div>
    </header>
  );
}

/** Buttons for the series' occurrences up to the current one plus two durations ahead. */
export function OccurrenceNavigator({ event, now }: { event: BOEvent; now: number }) {
  const navigate = useNavigate();
  const shownStart = Math.trunc(event.start_at / 1000);
  const { window, loadBefore, loadAfter } = useBOEventSeries(event.tag, shownStart);
  const strip = useRef<HTMLDivElement | null>(null);
  const duration = eventDuration(event);
  const list = (window?.events ?? []).filter((e) => e.start_at <= now + 2 * duration);
  const running = list.find((e) => e.start_at <= now && now < e.end_at);
  // centre the shown occurrence inside the strip (never scrolls the page itself)
  useEffect(() => {
    const el = strip.current;
    const item = el?.querySelector<HTMLElement>('[aria-current="true"]');
    if (el && item) el.scrollLeft = item.offsetLeft - el.clientWidth / 2 + item.clientWidth / 2;
  }, [shownStart, list.length]);
  const onScroll = () => {
    const el = strip.current;
    if (!el) return;
    if (el.scrollLeft < 160 && window?.moreBefore) void loadBefore();
    if (el.scrollWidth - el.clientWidth - el.scrollLeft < 160 && window?.moreAfter && (list[list.length - 1]?.start_at ?? 0) < now + duration) void loadAfter();
  };
  const page = (dir: -1 | 1) => {
    const el = strip.current;
    if (!el) return;
    if (dir < 0 && el.scrollLeft <= 0 && window?.moreBefore) void loadBefore();
    el.scrollBy?.({ left: dir * el.clientWidth, behavior: 'smooth' });
  };
  return (
    <div className="flex min-w-0 items-center gap-2" data-testid="bo-navigator">
      <button type="button" className="px-1 text-xs text-muted" data-testid="bo-nav-earlier" onClick={() => page(-1)}>
        {t('earlier', 'Earlier')}
      </button>
      <div ref={strip} onScroll={onScroll} className="relative flex min-w-0 flex-1 gap-1 overflow-x-auto">
        {list.map((e) => {
          const live = e.start_at <= now && now < e.end_at;
          const future = e.start_at > now;
          const w = winningSide((e.order_books[0]?.stats ?? {}) as never);
          const current = e.start_at === event.start_at;
          return (
            <button
              key={e.event_id}
              type="button"
              aria-current={current}
              data-testid={`bo-nav-${Math.trunc(e.start_at / 1000)}`}
              onClick={() => void navigate(`/binary-options/${eventSlug(e)}`)}
              className={`shrink-0 rounded px-2 py-1 text-xs ${current ? 'bg-layer-4 text-ink' : 'bg-layer-2 text-muted'}`}
            >
              {clock(e.start_at)}
              {live && <span className="ml-1 text-up">{t('live', 'Live')}</span>}
              {future && <span className="ml-1">{t('next', 'Next')}</span>}
              {!live && !future && w !== null && <span className={`ml-1 ${w === BODirection.Long ? 'text-up' : 'text-down'}`}>{w === BODirection.Long ? '↑' : '↓'}</span>}
            </button>
          );
        })}
      </div>
      <button type="button" className="px-1 text-xs text-muted" data-testid="bo-nav-next" onClick={() => page(1)}>
        {t('next', 'Next')}
      </button>
      {running && running.start_at !== event.start_at && (
        <button type="button" className="rounded bg-primary px-2 py-1 text-xs text-white" data-testid="bo-nav-live" onClick={() => void navigate(`/binary-options/${eventSlug(running)}`)}>
          {t('live_window', 'Live Window')}
        </button>
      )}
    </div>
  );
}

/** The book in cents as the chosen direction sees it; clicking a row picks its price. */
export function EventBook({ market, phase }: { market: BOMarket; phase: BOPhase | null }) {
  const view = useAppState((s) => selectBODisplayOrderBook(s));
  const stats = useAppState((s) => s.boMarketsStats[market.market_id]) ?? market.stats;
  const direction = useAppState((s) => (s.boDirection === BODirection.Short ? BODirection.Short : BODirection.Long));
  const state = phase ? bookStateText(phase, stats as { status?: unknown; outcome?: unknown }) : null;
  if (state) {
    return (
      <section data-testid="bo-book">
        <p data-testid="bo-book-state" className="py-6 text-center text-sm text-muted">
          {t(state.key, state.key, state.side ? { side: t(state.side, state.side) } : undefined)}
        </p>
      </section>
    );
  }
  const pick = (c: number) => useAppState.setState({ boOrderType: 'limit', boLimitPriceInputValue: String(c) });
  if (view.asks.length === 0 && view.bids.length === 0) {
    return (
      <section data-testid="bo-book">
        <p className="py-6 text-center text-sm text-muted" data-testid="bo-book-empty">
          {t('no_resting_binary_option_orders', 'No resting orders')}
        </p>
      </section>
    );
  }
  const row = (r: (typeof view.asks)[number], side: 'ask' | 'bid') => (
    <button
      key={`${side}-${r.cents}`}
      type="button"
      data-testid={`bo-book-${side}-${r.cents}`}
      onClick={() => pick(r.cents)}
      className="relative grid w-full grid-cols-3 px-2 py-0.5 text-right text-sm tabular-nums hover:bg-layer-3"
    >
      <span className={`absolute inset-y-0 right-0 ${side === 'ask' ? 'bg-down/15' : 'bg-up/15'}`} style={{ width: `${Math.round(r.percentage)}%` }} />
      <span className={`relative text-left ${side === 'ask' ? 'text-down' : 'text-up'}`}>
        {r.own && <span className="mr-1 inline-block h-1.5 w-1.5 rounded-full bg-warn align-middle" data-testid="bo-own-dot" />}
        {r.cents}¢
      </span>
      <span className="relative">{r.shares.toFixed(2)}</span>
      <span className="relative">{r.total.toFixed(2)}</span>
    </button>
  );
  return (
    <section data-testid="bo-book" className="flex flex-col">
      <div className="grid grid-cols-3 px-2 text-right text-xs text-muted">
        <span className="text-left">
          {t('price', 'Price')} · {t(sideKey(direction), direction === BODirection.Long ? 'Up' : 'Down')}
        </span>
        <span>{t('shares', 'Shares')}</span>
        <span>{t('total', 'Total')}</span>
      </div>
      {view.asks.map((r) => row(r, 'ask'))}
      <div className="px-2 py-1 text-xs text-muted" data-testid="bo-spread">
        {t('spread', 'Spread')} {view.spread === null ? '\u2014' : `${view.spread}¢`}
      </div>
      {view.bids.map((r) => row(r, 'bid'))}
    </section>
  );
}

export function RecentTrades() {
  const trades = useAppState((s) => selectBOMarketTrades(s));
  const direction = useAppState((s) => (s.boDirection === BODirection.Short ? BODirection.Short : BODirection.Long));
  const list = trades.slice(0, 30);
  return (
    <section data-testid="bo-recent-trades" className="flex flex-col text-sm">
      <h3 className="text-xs text-muted">{t('recent_trades', 'Recent Trades')}</h3>
      {list.length === 0 && <p className="py-4 text-center text-muted">{t('no_binary_option_trades_yet', 'No trades yet')}</p>}
      {list.map((tr) => {
        const price = Number(tr.price);
        const shown = direction === BODirection.Long ? price : 1 - price;
        return (
          <div key={String(tr.trade_id_str ?? tr.trade_id)} className="grid grid-cols-3 tabular-nums">
            <span className={tr.is_maker_ask ? 'text-down' : 'text-up'}>{priceToCents(shown)}¢</span>
            <span className="text-right">{Number(tr.size).toFixed(2)}</span>
            <span className="text-right text-muted">{new Date(Number(tr.timestamp) > 1e12 ? Number(tr.timestamp) : Number(tr.timestamp) * 1000).toLocaleTimeString('en-GB', { hourCycle: 'h23' })}</span>
          </div>
        );
      })}
    </section>
  );
}

export function RulesAndFees({ event, market, prices, phase }: { event: BOEvent; market: BOMarket; prices: UpDownEventPrices; phase: BOPhase | null }) {
  const [open, setOpen] = useState(false);
  const limits = useAppState((s) => s.accountLimits) as { bo_fee_rate?: string; bo_maker_fee_rate?: string } | null;
  const stats = useAppState((s) => s.boMarketsStats[market.market_id]) ?? market.stats;
  const w = winningSide((stats ?? {}) as never);
  const m = market as unknown as { taker_fee?: string; maker_fee?: string };
  const pct = (market: string | undefined, mult: string | undefined) => {
    const v = Number(market ?? 0) * Number(mult ?? 1);
    return Number.isFinite(v) ? `${Number(v.toFixed(4))}%` : '\u2014';
  };
  const row = (label: string, value: React.ReactNode, testId?: string) => (
    <div className="flex justify-between gap-4" data-testid={testId}>
      <span className="text-muted">{label}</span>
      <span className="text-right tabular-nums">{value}</span>
    </div>
  );
  return (
    <section className="flex flex-col gap-1 text-sm" data-testid="bo-rules">
      <h3 className="font-medium">{t('resolution', 'Resolution')}</h3>
      <p className="text-xs text-muted">{t('bo_resolution_english_only', 'Resolution texts are in English only.')}</p>
      {event.description && <p className="text-sm">{String(event.description)}</p>}
      {row(t('price_to_beat', 'Price to beat'), money(prices.startPrice))}
      {row(t('settlement_price', 'Settlement price'), <span className={w === BODirection.Long ? 'text-up' : w === BODirection.Short ? 'text-down' : ''}>{money(prices.settlementPrice)}</span>, 'bo-rules-settlement')}
      {row(t('live_price', 'Live price'), money(prices.livePrice))}
      {row(phase === 'past' ? t('closed', 'Closed') : t('closes', 'Closes'), new Date(event.end_at).toLocaleString('en-GB', { hourCycle: 'h23' }))}
      {row(t('source_of_record', 'Source of record'), BO_PRICE_SOURCE)}
      {row(t('settlement', 'Settlement'), t('one_dollar_per_share', '$1.00 / share'))}
      {row(t('status', 'Status'), String((stats as { status?: string } | undefined)?.status ?? eventPhase(event, Date.now())))}
      {row(
        t('fees', 'Fees'),
        <button type="button" className="text-primary" data-testid="bo-open-fee-tiers" onClick={() => setOpen(true)}>
          {pct(m.taker_fee, limits?.bo_fee_rate)} / {pct(m.maker_fee, limits?.bo_maker_fee_rate)}
        </button>,
      )}
      {open && <FeeTiersDialog open onClose={() => setOpen(false)} takerFeePercent={m.taker_fee} makerFeePercent={m.maker_fee} />}
    </section>
  );
}

export function EventChart({ event, prices }: { event: BOEvent; prices: UpDownEventPrices }) {
  const [tab, setTab] = useState<'price' | 'candles'>('price');
  return (
    <section className="flex flex-col gap-1" data-testid="bo-chart">
      <div className="flex gap-1">
        {(['price', 'candles'] as const).map((k) => (
          <button key={k} type="button" aria-pressed={tab === k} data-testid={`bo-chart-tab-${k}`} onClick={() => setTab(k)} className={`rounded px-2 py-0.5 text-xs ${tab === k ? 'bg-layer-4' : 'text-muted'}`}>
            {k === 'price' ? t('price', 'Price') : t('candles', 'Candles')}
          </button>
        ))}
      </div>
      {tab === 'price' ? <PriceToBeatChart event={event} prices={prices} /> : <OccurrenceCandlesChart event={event} />}
    </section>
  );
}
