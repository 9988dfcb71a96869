// The market details panel with its news, and the scrolling news ticker.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { baseBackendSymbol, formatDisplayPrice, isSpotMarket, selectCurrentMarket, selectCurrentPerpsMarketStats, selectCurrentSpotMarketStats, useAppState, NO_VALUE, type MarketMeta } from '../../core/state';
import { tr } from '../../ui/i18n';
import { compactText, MarketIcon } from './cells';
import { companyFacts } from './company_facts';
import { stockFinancialsQuery } from '../charts/stock_financials_query';
import { isStockRow } from './market_caps';
import { selectMarketRows } from './market_rows';
import { marqueeCopies, marqueeSeconds, NEWS_CATEGORIES, tickerItems, type NewsItem, type Sentiment } from './news';
import { useMarketNews, useTickerNews } from './news_queries';
import { isWebLink, newsAge, shortHost } from './texts';

const SENTIMENT_DOT: Record<Sentiment, string> = { bullish: 'bg-up', bearish: 'bg-down', neutral: 'bg-faint' };

/** A link only for the plain and secure web schemes; anything else is plain text. */
function NewsLink({ item, className, children, testId }: { item: NewsItem; className?: string; children: React.ReactNode; testId?: string }) {
  if (!isWebLink(item.link)) {
    return (
      <span className={className} data-testid={testId} data-link="none">
        {children}
      </span>
    );
  }
  return (
    <a href={item.link} target="_blank" rel="noopener noreferrer" className={className} data-testid={testId}>
      {children}
    </a>
  );
}

function useNow(intervalMs: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), intervalMs);
    return () => clearInterval(timer);
  }, [intervalMs]);
  return now;
}

function DetailRow({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex justify-between gap-2 text-sm">
      <span className="text-muted">{label}</span>
      <span>{value}</span>
    </div>
  );
}

function detailRows(market: MarketMeta, stats: Record<string, unknown> | null): [string, string][] {
  const n = (v: unknown) => (typeof v === 'number' ? v : null);
  const rows: [string, string][] = [
    [tr('volume_24h', '24h Volume'), compactText(n(stats?.daily_quote_token_volume))],
    [tr('high_24h', '24h High'), n(stats?.daily_price_high) === null ? NO_VALUE : formatDisplayPrice(n(stats?.daily_price_high) as number, market)],
    [tr('low_24h', '24h Low'), n(stats?.daily_price_low) === null ? NO_VALUE : formatDisplayPrice(n(stats?.daily_price_low) as number, market)],
  ];
  if (!isSpotMarket(market)) rows.push([tr('open_interest', 'Open Interest'), n(stats?.open_interest) === null ? NO_VALUE : String(stats?.open_interest)]);
  return rows;
}

export function MarketNewsList({ baseSymbol }: { baseSymbol: string | null }) {
  const news = useMarketNews(baseSymbol);
  const now = useNow(60_000);
  const items = news.data ?? [];
  return (
    <section data-testid="market-news">
      <h3 className="mb-1 text-sm text-muted">{tr('news', 'News')}</h3>
      {news.isLoading ? (
        <p className="text-sm text-faint">{'\u2026'}</p>
      ) : items.length === 0 ? (
        <p className="text-sm text-faint">{tr('no_news', 'No news yet')}</p>
      ) : (
        <ul className="flex flex-col gap-2">
          {items.map((item) => (
            <li key={item.id} className="flex items-start gap-2" data-testid={`market-news-item-${item.id}`}>
              <span className={`mt-1.5 h-2 w-2 shrink-0 rounded-full ${SENTIMENT_DOT[item.sentiment]}`} aria-label={item.sentiment} />
              <NewsLink item={item} className="line-clamp-2 flex-1 text-sm" testId={`market-news-headline-${item.id}`}>
                {item.headline}
              </NewsLink>
              <span className="shrink-0 text-xs text-faint">{newsAge(item.createdAt, now)}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

/** A stock's company facts ("-" where the financials give nothing). */
function CompanyFacts({ marketId }: { marketId: number }) {
  const financials = useQuery(stockFinancialsQuery(marketId));
  return (
    <section data-testid="company-facts" className="grid grid-cols-2 gap-x-4 gap-y-1">
      {companyFacts(financials.data).map(([label, value]) => (
        <DetailRow key={label} label={label} value={value} />
      ))}
    </section>
  );
}

export function MarketDetails() {
  const market = useAppState(selectCurrentMarket);
  const row = useAppState((s) => selectMarketRows(s).find((r) => r.marketId === s.currentMarketId));
  const perps = useAppState(selectCurrentPerpsMarketStats);
  const spot = useAppState(selectCurrentSpotMarketStats);
  if (!market) return <div data-testid="market-details" />;
  const stats = (isSpotMarket(market) ? spot : perps) as Record<string, unknown> | null;
  const description = row?.description ? tr(row.description, '', { ns: 'tokens' }) : '';
  const rows = detailRows(market, stats);
  return (
    <div className="flex h-full min-h-0 flex-col gap-3 overflow-y-auto p-2" data-testid="market-details">
      <div className="flex items-center gap-2">
        <MarketIcon logo={row?.logo ?? null} symbol={market.symbol} size={28} />
        <div className="flex flex-col">
          <span>{market.symbol}</span>
          {row?.tokenName && <span className="text-xs text-muted">{row.tokenName}</span>}
        </div>
      </div>
      {description && <p className="text-sm text-dim">{description}</p>}
      {row && isStockRow(row) && <CompanyFacts marketId={market.market_id} />}
      <div className="grid grid-cols-2 gap-x-4 gap-y-1">
        {rows.map(([label, value]) => (
          <DetailRow key={label} label={label} value={value} />
        ))}
      </div>
      <MarketNewsList baseSymbol={baseBackendSymbol(market)} />
    </div>
  );
}
MarketDetails.displayName = 'MarketDetails';

const SENTIMENT_MARK: Record<Sentiment, string> = { bullish: '\u2191', bearish: '\u2193', neutral: '\u2248' };

/** "Market News": the newest items of the chosen categories scrolling as a marquee. */
export function NewsTicker() {
  const news = useTickerNews();
  const [categories, setCategories] = useState<readonly string[]>([]);
  const toggle = (category: string) => setCategories((chosen) => (chosen.includes(category) ? chosen.filter((c) => c !== category) : [...chosen, category]));
  const items = tickerItems(news.data ?? [], categories);
  const frame = useRef<HTMLDivElement>(null);
  const strip = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState({ frame: 0, strip: 0 });
  useLayoutEffect(() => {
    const measure = () => setSize({ frame: frame.current?.clientWidth ?? 0, strip: strip.current?.scrollWidth ?? 0 });
    measure();
    if (typeof ResizeObserver === 'undefined' || !frame.current) return;
    const observer = new ResizeObserver(measure);
    observer.observe(frame.current);
    return () => observer.disconnect();
  }, [items.length]);
  const copies = marqueeCopies(size.frame, size.strip);
  const seconds = marqueeSeconds(size.strip);
  const renderItems = (copy: number) =>
    items.map((item) => (
      <NewsLink key={`${copy}-${item.id}`} item={item} className="flex shrink-0 items-center gap-1 whitespace-nowrap px-3 text-sm" testId={copy === 0 ? `ticker-item-${item.id}` : undefined}>
        <span className={item.sentiment === 'bullish' ? 'text-up' : item.sentiment === 'bearish' ? 'text-down' : 'text-muted'}>{SENTIMENT_MARK[item.sentiment]}</span>
        <span>{item.headline}</span>
        <span className="text-faint">{shortHost(item.source || item.link)}</span>
      </NewsLink>
    ));
  return (
    <div className="flex items-center gap-2 overflow-hidden" data-testid="news-ticker">
      <span className="shrink-0 text-sm text-muted">{tr('market_news', 'Market news')}</span>
      <div ref={frame} className="min-w-0 flex-1 overflow-hidden">
        <div className="quarvel-marquee flex w-max" style={{ animation: size.strip > 0 ? `quarvel-marquee ${seconds}s linear infinite` : undefined }} data-copies={copies}>
          <div ref={strip} className="flex">
            {renderItems(0)}
          </div>
          {Array.from({ length: copies - 1 }, (_, i) => (
            <div key={i + 1} className="flex" aria-hidden>
              {renderItems(i + 1)}
            </div>
          ))}
        </div>
      </div>
      <div className="flex shrink-0 gap-1 text-xs" role="group" aria-label={tr('news_categories', 'News categories')}>
        {NEWS_CATEGORIES.map((c) => (
          <button key={c} type="button" data-testid={`ticker-category-${c}`} aria-pressed={categories.includes(c)} className={`rounded px-1.5 ${categories.includes(c) ? 'bg-elevated text-ink' : 'text-faint'}`} onClick={() => toggle(c)}>
            {c}
          </button>
        ))}
      </div>
      <style>{'@keyframes quarvel-marquee { from { transform: translateX(0); } to { transform: translateX(-' + size.strip + 'px); } } @media (prefers-reduced-motion: reduce) { .quarvel-marquee { animation: none !important; } }'}</style>
    </div>
  );
}
NewsTicker.displayName = 'NewsTicker';
