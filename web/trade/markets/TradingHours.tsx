// The open/closed indicator of a market with trading hours, its tooltip and the day bar.
import { useEffect, useMemo, useState } from 'react';
import { Tooltip } from '../../ui/components/Tooltip';
import { useViewport } from '../../ui/components/hooks';
import { Icon } from '../../ui/icons/Icon';
import { tr } from '../../ui/i18n';
import { capPercentText, usePriceCapBps } from './price_oracle';
import {
  browserTimeZone,
  cachedTradingHours,
  DAY_MINUTES,
  isAlwaysOpen,
  minuteText,
  statusText,
  tradingHoursStatus,
  utcOffsetText,
  type HoursStatus,
  type Session,
} from './trading_hours';

export const TRADING_HOURS_REFRESH_MS = 60_000;

/** The current time, renewed every `periodMs`. */
export function useNowEvery(periodMs: number): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), periodMs);
    return () => clearInterval(timer);
  }, [periodMs]);
  return now;
}

/** The status of a market's hours text now (null: always open). */
export function useTradingHoursStatus(text: string | null | undefined): HoursStatus | null {
  const now = useNowEvery(TRADING_HOURS_REFRESH_MS);
  const hours = cachedTradingHours(text);
  return useMemo(() => (hours && !isAlwaysOpen(hours) ? tradingHoursStatus(hours, now, browserTimeZone()) : null), [hours, now]);
}

export function TradingHoursOpenIndicator() {
  return <span data-testid="trading-hours-open" aria-label={tr('market_open', 'Market Open')} role="img" className="inline-block h-1.5 w-1.5 shrink-0 rounded-full bg-up" />;
}

export function TradingHoursClosedIndicator() {
  return (
    <span data-testid="trading-hours-closed" aria-label={tr('market_closed', 'Market Closed')} role="img" className="inline-flex text-muted">
      <Icon name="moon" className="h-3 w-3" />
    </span>
  );
}

export function TradingHoursBar({ sessions, minute }: { sessions: readonly Session[]; minute: number }) {
  return (
    <div data-testid="trading-hours-bar" className="relative mt-1 h-1.5 w-full overflow-hidden rounded-full bg-white/20">
      {sessions
        .filter((s) => s.end > s.start)
        .map((s) => (
          <span key={`${s.start}-${s.end}`} className="absolute top-0 h-full bg-up" style={{ left: `${(s.start / DAY_MINUTES) * 100}%`, width: `${((s.end - s.start) / DAY_MINUTES) * 100}%` }} />
        ))}
      <span className="absolute top-0 h-full w-0.5 bg-white" style={{ left: `${(minute / DAY_MINUTES) * 100}%` }} />
    </div>
  );
}

/** The note shown while the oracle caps the mark price around the frozen index price. */
export const priceCapNotice = (capBps: number) =>
  tr('closed_market_price_cap_notice', 'Index price is frozen at the last external price. Mark price can move at most ±{{cap}} from it until the market reopens.', { cap: capPercentText(capBps) });

export function TradingHoursTooltipContent({ status, capBps }: { status: HoursStatus; capBps: number }) {
  const text = statusText(status);
  const offset = utcOffsetText(status.userOffset);
  return (
    <div data-testid="trading-hours-tooltip" className="flex min-w-[200px] flex-col gap-1">
      <span className="font-medium">{status.open ? tr('market_open', 'Market Open') : tr('market_closed', 'Market Closed')}</span>
      <span>{tr(text.key, text.fallback, text.values).replace(/\s{2,}/g, ' ')}</span>
      {capBps > 0 && (
        <span data-testid="trading-hours-cap-notice">{priceCapNotice(capBps)}</span>
      )}
      {!status.closedAllDay &&
        status.today
          .filter((s) => s.end > s.start)
          .map((s) => (
            <span key={`${s.start}-${s.end}`} className="tabular-nums">
              {`${minuteText(s.start)} - ${minuteText(s.end)} ${offset}`}
            </span>
          ))}
      <TradingHoursBar sessions={status.today} minute={status.minute} />
    </div>
  );
}

/** Nothing for markets open all the time; else a dot (open) or a sleep icon (closed). */
export function TradingHoursIndicator({ tradingHours, symbol }: { tradingHours: string | null | undefined; symbol: string }) {
  const status = useTradingHoursStatus(tradingHours);
  const { isMobile } = useViewport();
  const capBps = usePriceCapBps(symbol, status !== null);
  if (!status) return null;
  const indicator = status.open ? <TradingHoursOpenIndicator /> : <TradingHoursClosedIndicator />;
  if (isMobile) return indicator;
  return (
    <Tooltip title={<TradingHoursTooltipContent status={status} capBps={capBps} />}>
      <span className="inline-flex items-center" data-testid="trading-hours-indicator">
        {indicator}
      </span>
    </Tooltip>
  );
}
