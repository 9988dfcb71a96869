// The trade page's Up or Down footer under the price chart: the current perpetual's running
// occurrences by duration, the chosen one's countdown and prices, one-tap Up and Down, and
// dismiss and restore.
import { useEffect, useState } from 'react';
import { Link } from 'react-router';
import { useLayoutPreference } from '../../services/layout/layout_preferences';
import { Analytics, Events } from '../../services/analytics';
import { core } from '../../core/init/init_common_package';
import { BODirection, boMidPrice, eventDuration, eventSlug, occurrenceTimeRange, selectBOAvailableToTrade, type BOEvent } from '../state';
import { useAppState } from '../../core/state/app_state';
import { selectCurrentMarket } from '../../core/state/market_selectors';
import { useUpDownEventPrices } from '../../core/stream/candles/up_down_events';
import { countdown } from '../countdown';
import { durationText } from '../list/EventCard';
import { OneTapButtons, OrderSettingsButton } from '../order/OneTap';
import { t, usd } from '../text';
import { impliedPercents, runningByDuration, selectedOccurrence } from './footer_model';
import { useFooterEvents } from './use_footer_events';

function useSecond(): number {
  const [now, setNow] = useState(Date.now());
  useEffect(() => {
    const id = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(id);
  }, []);
  return now;
}

/** Shown under the chart while binary options are on and the current market is a perpetual whose up/down group exists. */
export function BOTradeFooter() {
  const market = useAppState((s) => selectCurrentMarket(s));
  const isPerp = market?.market_type === 'perp';
  const symbol = isPerp && core.websocketConfig.boEnabled ? String(market?.symbol ?? '') : '';
  if (!symbol) return null;
  return <FooterFor symbol={symbol} />;
}

function FooterFor({ symbol }: { symbol: string }) {
  const { group, now } = useFooterEvents(symbol);
  const dismissed = useAppState((s) => s.preferences.boTradeFooterDismissed);
  const setPreference = useAppState((s) => s.setPreference);
  const [durationMs, setDurationMs] = useLayoutPreference('binaryOptionsTradeFooterDurationMs');
  const running = runningByDuration(group, now);
  const selected = selectedOccurrence(running, durationMs);
  if (group.length === 0) return null;
  if (dismissed) {
    return (
      <button
        type="button"
        data-testid="bo-footer-restore"
        className="self-start rounded bg-layer-2 px-2 py-1 text-xs text-muted"
        onClick={() => (setPreference('boTradeFooterDismissed', false), Analytics.track(Events.BO_TRADE_FOOTER_RESTORED, { symbol }))}
      >
        {t('show_symbol_up_or_down', 'Show {{symbol}} Up or Down', { symbol })}
      </button>
    );
  }
  return (
    <section data-testid="bo-trade-footer" className="flex flex-col gap-2 border-t border-line bg-layer-1 p-2 text-sm">
      <div className="flex items-center gap-2">
        <span className="font-medium">{t('symbol_up_or_down', '{{symbol}} Up or Down', { symbol })}</span>
        <div className="flex gap-1" role="tablist">
          {running.map((e) => (
            <DurationTab key={e.event_id} event={e} active={selected?.event_id === e.event_id} onSelect={() => setDurationMs(eventDuration(e))} />
          ))}
        </div>
        <button
          type="button"
          data-testid="bo-footer-dismiss"
          aria-label={t('close', 'Close')}
          className="ml-auto px-2 text-muted"
          onClick={() => (setPreference('boTradeFooterDismissed', true), Analytics.track(Events.BO_TRADE_FOOTER_DISMISSED, { symbol }))}
        >
          ×
        </button>
      </div>
      {selected ? <FooterPanel event={selected} symbol={symbol} /> : <div className="text-muted">{t('loading', 'Loading')}</div>}
    </section>
  );
}

function DurationTab({ event, active, onSelect }: { event: BOEvent; active: boolean; onSelect: () => void }) {
  const id = event.order_books[0]?.market_id;
  const stats = useAppState((s) => (id !== undefined ? s.boMarketsStats[id] : undefined));
  const p = impliedPercents(boMidPrice(stats));
  return (
    <button type="button" role="tab" aria-selected={active} data-testid={`bo-footer-duration-${eventDuration(event)}`} onClick={onSelect} className={`rounded px-2 py-0.5 text-xs ${active ? 'bg-layer-4' : 'text-muted'}`}>
      {durationText(eventDuration(event))}
      {p && (
        <span className="ml-1 tabular-nums">
          <span className="text-up">{p.up}%</span>/<span className="text-down">{p.down}%</span>
        </span>
      )}
    </button>
  );
}

function FooterPanel({ event, symbol }: { event: BOEvent; symbol: string }) {
  const now = useSecond();
  const prices = useUpDownEventPrices(event);
  const [oneTap, setOneTap] = useLayoutPreference('binaryOptionsOneTap');
  const canTrade = useAppState((s) => s.accountExistence === 'Exists' && s.accountIndex > 0);
  const available = useAppState(selectBOAvailableToTrade);
  const marketId = event.order_books[0]?.market_id;
  const left = countdown(event.end_at, now);
  const fmt = (v: number | null) => (v === null ? '\u2014' : `$${v.toFixed(2)}`);
  const track = (target: 'up' | 'down' | 'open') => Analytics.track(Events.BO_TRADE_FOOTER_CLICKED, { symbol, marketId, target });
  return (
    <div className="flex flex-wrap items-center gap-4" data-testid="bo-footer-panel">
      <Link to={`/binary-options/${eventSlug(event)}`} onClick={() => track('open')} className="text-primary" data-testid="bo-footer-open">
        {occurrenceTimeRange(event.start_at, event.end_at)}
      </Link>
      <span>
        {t('ends_in', 'Ends in')} <span className="tabular-nums" data-testid="bo-footer-ends-in">{left.text}</span>
      </span>
      <span>
        {t('live_price', 'Live price')} <span className="tabular-nums">{fmt(prices.livePrice)}</span>
      </span>
      <span>
        {t('price_to_beat', 'Price to beat')} <span className="tabular-nums">{fmt(prices.startPrice)}</span>
      </span>
      <OneTapButtons event={event} showMid className="ml-auto flex gap-1" onTap={(d) => track(d === BODirection.Long ? 'up' : 'down')} />
      {canTrade && (
        <>
          <label className="flex items-center gap-1 text-xs">
            <input type="checkbox" data-testid="bo-footer-one-tap" checked={oneTap} onChange={(e) => setOneTap(e.target.checked)} />
            {t('one_tap', '1-Tap')}
          </label>
          <span className="text-xs text-muted">
            {t('available', 'Available')} <span className="tabular-nums text-ink" data-testid="bo-footer-available">{usd(available)}</span>
          </span>
          <OrderSettingsButton dataTestId="bo-footer-settings" />
        </>
      )}
    </div>
  );
}
