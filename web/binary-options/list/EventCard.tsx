// One duration's running occurrence on the list page: its window and countdown, the price to beat
// and the move, one-tap Up and Down at the side mids, volume, open interest and the account's position.
import { Link } from 'react-router';
import { BODirection, BO_PRICE_SOURCE, directionOfSign, durationLabel, eventDuration, eventSlug, occurrenceTimeRange, selectBOPositions, type BOEvent } from '../state';
import { useAppState } from '../../core/state/app_state';
import { useUpDownEventPrices } from '../../core/stream/candles/up_down_events';
import { countdown } from '../countdown';
import { OneTapButtons } from '../order/OneTap';
import { shares, t } from '../text';

export const durationText = (ms: number) => {
  const l = durationLabel(ms);
  return t(l.key, l.key === 'duration_seconds' ? '{{count}} sec' : l.key === 'duration_minutes' ? '{{count}} min' : '{{count}} hour', { count: l.count });
};

export const money = (v: number | null | undefined) => (v === null || v === undefined || !Number.isFinite(v) ? '\u2014' : `$${v.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`);

export function EventCard({ event, now }: { event: BOEvent; now: number }) {
  const market = event.order_books[0];
  const stats = useAppState((s) => (market ? s.boMarketsStats[market.market_id] : undefined));
  const position = useAppState((s) => (market ? selectBOPositions(s)[market.market_id] : undefined));
  const prices = useUpDownEventPrices(event);
  const move = prices.livePrice !== null && prices.startPrice !== null ? prices.livePrice - prices.startPrice : null;
  const running = event.start_at <= now && now < event.end_at;
  const c = countdown(running ? event.end_at : event.start_at, now);
  const volume = Number((stats as { lifetime_base_token_volume?: unknown } | undefined)?.lifetime_base_token_volume ?? NaN);
  const oi = Number((stats as { open_interest?: unknown } | undefined)?.open_interest ?? NaN);
  return (
    <div className="flex min-w-[200px] flex-1 flex-col gap-1 rounded-panel bg-layer-2 p-3 text-sm" data-testid={`bo-card-${eventDuration(event)}`}>
      <Link to={`/binary-options/${eventSlug(event)}`} className="flex justify-between font-medium" data-testid="bo-event-link">
        <span>{durationText(eventDuration(event))}</span>
        <span className="tabular-nums text-muted">{c.text}</span>
      </Link>
      <span className="text-xs text-muted">{occurrenceTimeRange(event.start_at, event.end_at)}</span>
      <span>
        <span className="text-muted" title={BO_PRICE_SOURCE}>
          {t('price_to_beat', 'Price to beat')}
        </span>{' '}
        <span className="tabular-nums">{money(prices.startPrice)}</span>
        {move !== null && <span className={`ml-1 text-xs ${move >= 0 ? 'text-up' : 'text-down'}`}>{`${move >= 0 ? '+' : '-'}${money(Math.abs(move))}`}</span>}
      </span>
      <OneTapButtons event={event} showMid className="flex gap-1" />
      <div className="flex justify-between text-xs text-muted">
        <span>
          {t('volume', 'Volume')} {Number.isFinite(volume) ? volume.toLocaleString('en-US', { maximumFractionDigits: 2 }) : '\u2014'}
        </span>
        <span>
          {t('open_interest', 'Open Interest')} {Number.isFinite(oi) ? oi.toLocaleString('en-US', { maximumFractionDigits: 2 }) : '\u2014'}
        </span>
      </div>
      {position && (
        <span className="text-xs" data-testid="bo-card-position">
          <span className={directionOfSign(position.sign) === BODirection.Long ? 'text-up' : 'text-down'}>{directionOfSign(position.sign) === BODirection.Long ? 'UP' : 'DOWN'}</span> {shares(position.size)}
        </span>
      )}
    </div>
  );
}
