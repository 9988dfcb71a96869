// The activity section of the binary-options pages: positions, open orders, settled positions,
// order history and trade history, with close-position and cancel-all.
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useNavigate } from 'react-router';
import { toast as host } from 'sonner';
import { Analytics } from '../../services/analytics';
import { EntryPoints, Events } from '../../core/analytics/events';
import {
  BODirection,
  bestBuyPrice,
  bestSellPrice,
  displayOrderPrice,
  effectiveStats,
  filledOrderWasSale,
  midCheck,
  occurrenceTimeRange,
  opposite,
  parseBOSymbol,
  positionView,
  selectBOActiveOrders,
  selectBOPositions,
  selectBOTrades,
  settlementSummary,
  sideKey,
  sideMidPrice,
  sumOrNull,
  tradeLegs,
  useBOInactiveOrders,
  useBOTradeHistory,
  worstBuyPrice,
  directionOfSign,
  type BOEvent,
  type BOMarket,
  type BOTradeLike,
} from '../state';
import { useAppState } from '../../core/state/app_state';
import type { StoredOrder } from '../../core/state/types';
import { useCancelOrder, useCancelOrders } from '../../trade';
import { Modal } from '../../ui/components/Modal';
import { useInfiniteScrollSentinel, type InfiniteScrollQueryResult } from '../../ui/table/table_hooks';
import { boPlacer } from '../order/placement';
import { cents, midCheckWarning, shares, t, usd } from '../text';
import { setSharableCard } from '../../services/share/stores';
import { binaryOptionCard } from '../../services/share/binary_option_card';
import type { SharableCard } from '../../services/share/cards';
import { cancelAllToast } from './cancel_all';
import { countdown } from '../countdown';

type Tab = 'positions' | 'open_orders' | 'settled' | 'order_history' | 'trade_history';

/** Every binary-options market the cached event queries know, by id. */
function useKnownMarkets(): Map<number, BOMarket> {
  const client = useQueryClient();
  const out = new Map<number, BOMarket>();
  for (const [, data] of client.getQueriesData<unknown>({ queryKey: ['bo'] })) {
    const list = Array.isArray(data) ? data : data && typeof data === 'object' && Array.isArray((data as { events?: unknown }).events) ? (data as { events: unknown[] }).events : data && typeof data === 'object' && 'order_books' in data ? [data] : [];
    for (const e of list as BOEvent[]) for (const b of e?.order_books ?? []) out.set(b.market_id, b);
  }
  return out;
}

function MarketCell({ symbol }: { symbol: string }) {
  const info = parseBOSymbol(symbol);
  if (!info) return <span>{symbol}</span>;
  return (
    <span className="flex flex-col">
      <span>{t('symbol_up_or_down', '{{symbol}} Up or Down', { symbol: info.symbol })}</span>
      <span className="text-xs text-muted">{occurrenceTimeRange(info.occurrenceStartAt, info.occurrenceEndAt)}</span>
    </span>
  );
}

const sideText = (d: BODirection) => t(sideKey(d), d === BODirection.Long ? 'Up' : 'Down');

function Empty({ k, text }: { k: string; text: string }) {
  return (
    <div className="py-6 text-center text-sm text-muted" data-testid={`bo-empty-${k}`}>
      {t(k, text)}
    </div>
  );
}

export function BOActivity({ currentMarketId }: { currentMarketId: number | null }) {
  const [tab, setTab] = useState<Tab>('positions');
  const [onlyCurrent, setOnlyCurrent] = useState(false);
  const positions = useAppState(selectBOPositions);
  const active = useAppState(selectBOActiveOrders);
  const activeList = Object.values(active).flat();
  const count = Object.keys(positions).length;
  const tabs: [Tab, string][] = [
    ['positions', `${t('positions', 'Positions')} (${count})`],
    ['open_orders', `${t('open_orders', 'Open Orders')} (${activeList.length})`],
    ['settled', t('settled_positions', 'Settled Positions')],
    ['order_history', t('order_history', 'Order History')],
    ['trade_history', t('trade_history', 'Trade History')],
  ];
  const marketFilter = onlyCurrent && currentMarketId !== null ? currentMarketId : undefined;
  return (
    <section className="flex flex-col gap-2" data-testid="bo-activity">
      <div className="flex flex-wrap items-center gap-2">
        {tabs.map(([id, label]) => (
          <button key={id} type="button" data-testid={`bo-tab-${id}`} aria-pressed={tab === id} onClick={() => setTab(id)} className={`rounded px-2 py-1 text-sm ${tab === id ? 'bg-layer-4' : 'text-muted'}`}>
            {label}
          </button>
        ))}
        {(tab === 'settled' || tab === 'order_history' || tab === 'trade_history') && (
          <label className="ml-auto flex items-center gap-1 text-sm">
            <input type="checkbox" checked={onlyCurrent} onChange={(e) => setOnlyCurrent(e.target.checked)} />
            {t('current_market', 'Current Market')}
          </label>
        )}
        {tab === 'open_orders' && activeList.length > 0 && <BOCancelAllButton orders={activeList} />}
      </div>
      {tab === 'positions' && <PositionsTab />}
      {tab === 'open_orders' && <OpenOrdersTab orders={activeList} />}
      {tab === 'settled' && <SettledTab marketId={marketFilter} />}
      {tab === 'order_history' && <OrderHistoryTab marketId={marketFilter} />}
      {tab === 'trade_history' && <TradeHistoryTab marketId={marketFilter} />}
    </section>
  );
}

/**
 * An activity table. A paged list passes its query: a last row, once scrolled into view, loads the
 * next 100 while the exchange names a further page, as the account history tables do.
 */
function Table({ head, children, testId, more }: { head: string[]; children: React.ReactNode; testId: string; more?: InfiniteScrollQueryResult }) {
  const sentinel = useInfiniteScrollSentinel(more);
  return (
    <table className="w-full text-left text-sm" data-testid={testId}>
      <thead className="text-xs text-muted">
        <tr>{head.map((h) => <th key={h} className="px-2 py-1 font-normal">{h}</th>)}</tr>
      </thead>
      <tbody>
        {children}
        {more?.hasNextPage && (
          <tr ref={sentinel} data-testid={`${testId}-more`}>
            <td colSpan={head.length} className="px-2 py-1 text-center text-xs text-muted">
              {more.isFetchingNextPage ? t('loading', 'Loading...') : '\u00a0'}
            </td>
          </tr>
        )}
      </tbody>
    </table>
  );
}

function useOpenOccurrence() {
  const navigate = useNavigate();
  return (symbol: string) => {
    const info = parseBOSymbol(symbol);
    if (info) void navigate(`/binary-options/${info.slug}`);
  };
}

function PositionsTab() {
  const positions = useAppState(selectBOPositions);
  const stats = useAppState((s) => s.boMarketsStats);
  const hidePnl = useAppState((s) => s.preferences.hidePnl);
  const markets = useKnownMarkets();
  const open = useOpenOccurrence();
  const [closing, setClosing] = useState<number | null>(null);
  const now = Date.now();
  const rows = Object.values(positions).map((p) => {
    const market = markets.get(p.market_id);
    const symbol = market?.symbol ?? String(p.market_id);
    const endAt = parseBOSymbol(symbol)?.occurrenceEndAt ?? null;
    const st = effectiveStats(stats[p.market_id], endAt, now);
    return { p, market, symbol, endAt, st, view: positionView(p, st) };
  });
  const total = sumOrNull(rows.map((r) => r.view.value));
  const pnl = sumOrNull(rows.map((r) => r.view.pnl));
  if (rows.length === 0) return <Empty k="no_open_binary_option_positions" text="No open binary option positions" />;
  return (
    <>
      <div className="flex gap-4 text-sm" data-testid="bo-position-totals">
        <span>
          {t('total_value', 'Total Value')}: {hidePnl ? '***' : usd(total)}
        </span>
        <span>
          {t('unrealized_pnl', 'Unrealized PnL')}: {hidePnl ? '***' : usd(pnl)}
        </span>
      </div>
      <Table testId="bo-positions-table" head={[t('market', 'Market'), t('side', 'Side'), t('shares', 'Shares'), t('avg_entry', 'Avg Entry'), t('mid_price', 'Mid Price'), t('value', 'Value'), t('unrealized_pnl', 'Unrealized PnL'), t('pays_out', 'Pays Out'), t('closes', 'Closes'), '']}>
        {rows.map(({ p, market, symbol, endAt, st, view }) => {
          const status = st?.status;
          const closes = status === 'waiting-for-settlement' ? t('awaiting_settlement', 'Awaiting Settlement') : status === 'in-settlement' ? t('in_settlement', 'In Settlement') : endAt ? countdown(endAt, now).text : '\u2014';
          const canClose = !!endAt && endAt > now && status === 'active';
          return (
            <tr key={p.market_id} data-testid="bo-position-row" className="cursor-pointer" onClick={() => open(symbol)}>
              <td className="px-2 py-1"><MarketCell symbol={symbol} /></td>
              <td className={`px-2 py-1 ${view.direction === BODirection.Long ? 'text-up' : 'text-down'}`}>{sideText(view.direction)}</td>
              <td className="px-2 py-1" data-testid="bo-position-shares">{shares(p.size)}</td>
              <td className="px-2 py-1">{cents(view.avgPrice)}</td>
              <td className="px-2 py-1">{cents(view.midPrice)}</td>
              <td className="px-2 py-1">{hidePnl ? '***' : usd(view.value)}</td>
              <td className="px-2 py-1">
                {hidePnl ? '***' : `${usd(view.pnl)}${view.pnlPercent !== null ? ` (${view.pnlPercent.toFixed(2)}%)` : ''}`}
                <ShareButton
                  event={Events.PNL_POSITION_SHARE_CLICKED}
                  symbol={symbol}
                  card={binaryOptionCard({
                    marketId: p.market_id,
                    symbol,
                    up: view.direction === BODirection.Long,
                    pnl: view.pnl ?? 0,
                    cost: view.avgPrice * Number(p.size),
                    entryPriceText: cents(view.avgPrice),
                    priceTitle: t('mid_price', 'Mid Price'),
                    priceText: cents(view.midPrice),
                    sharesText: shares(p.size),
                  })}
                />
              </td>
              <td className="px-2 py-1">{usd(view.payout)}</td>
              <td className="px-2 py-1" data-testid="bo-position-closes">
                {closes}
              </td>
              <td className="px-2 py-1">
                {canClose && market && (
                  <button type="button" data-testid="bo-close-position" className="text-primary" onClick={(e) => (e.stopPropagation(), setClosing(p.market_id))}>
                    {t('close', 'Close')}
                  </button>
                )}
              </td>
            </tr>
          );
        })}
      </Table>
      {closing !== null && <ClosePositionDialog marketId={closing} market={markets.get(closing) ?? null} onClose={() => setClosing(null)} />}
    </>
  );
}

function ShareButton({ event, symbol, card }: { event: string; symbol: string; card: SharableCard }) {
  return (
    <button
      type="button"
      data-testid="bo-share"
      className="ml-1 text-xs text-muted"
      onClick={(e) => {
        e.stopPropagation();
        Analytics.track(event, { marketSlug: parseBOSymbol(symbol)?.slug ?? symbol, product: 'binary_options' });
        setSharableCard(card);
      }}
    >
      {t('share', 'Share')}
    </button>
  );
}

function ClosePositionDialog({ marketId, market, onClose }: { marketId: number; market: BOMarket | null; onClose: () => void }) {
  const position = useAppState((s) => selectBOPositions(s)[marketId]);
  const stats = useAppState((s) => s.boMarketsStats[marketId]);
  const tolerance = useAppState((s) => s.preferences.boPriceTolerance);
  const stale = useAppState((s) => s.orderBookStale);
  const accountIndex = useAppState((s) => s.accountIndex);
  if (!position || !market) return null;
  const d = directionOfSign(position.sign);
  const other = opposite(d);
  const worst = worstBuyPrice(bestBuyPrice(stats, other), tolerance, market.price_decimals ?? 2);
  const check = midCheck(stats, bestBuyPrice(stats, other), other);
  const warning = midCheckWarning(check, other);
  const sell = bestSellPrice(stats, d);
  const estimated = sell === null ? null : Math.round((sell - position.avg_entry_price) * position.size * 100) / 100;
  const mid = sideMidPrice(stats, d);
  const close = async () => {
    onClose();
    await boPlacer().place({
      accountIndex,
      market: { market_id: marketId, symbol: market.symbol, size_decimals: market.size_decimals ?? 4, price_decimals: market.price_decimals ?? 2 },
      direction: d,
      side: 'sell',
      orderType: 'market',
      size: position.size,
      limitPrice: mid ?? (d === BODirection.Long ? 0 : 1),
      marketPrice: worst,
      timeInForce: 'ioc',
      entryPoint: EntryPoints.CLOSE_POSITION,
    });
  };
  return (
    <Modal open onOpenChange={(o) => !o && onClose()} title={t('close_position', 'Close Position')}>
      <div className="flex flex-col gap-2 text-sm" data-testid="bo-close-confirm">
        {warning && (
          <div className="text-down" data-testid="bo-close-mid-warning">
            {warning}
          </div>
        )}
        {[
          [t('mid_price', 'Mid Price'), cents(sideMidPrice(stats, other)), 'bo-close-mid'],
          [t('est_price', 'Est. Price'), cents(check.bestPrice), 'bo-close-est-price'],
          [t('estimated_closed_pnl', 'Estimated Closed PnL'), usd(estimated), 'bo-close-pnl'],
        ].map(([label, value, id]) => (
          <div key={id} className="flex justify-between">
            <span>{label}</span>
            <span className="tabular-nums" data-testid={id}>
              {value}
            </span>
          </div>
        ))}
        <button type="button" data-testid="bo-close-confirm-button" disabled={stale || worst === null} className="rounded bg-primary py-2 text-white disabled:opacity-50" onClick={() => void close()}>
          {t('close_position', 'Close Position')}
        </button>
      </div>
    </Modal>
  );
}

function OpenOrdersTab({ orders }: { orders: StoredOrder[] }) {
  const cancel = useCancelOrder();
  const open = useOpenOccurrence();
  if (orders.length === 0) return <Empty k="no_resting_binary_option_orders" text="No resting binary option orders" />;
  const sorted = [...orders].sort((a, b) => (b.timestamp ?? 0) - (a.timestamp ?? 0));
  return (
    <Table testId="bo-open-orders-table" head={[t('market', 'Market'), t('side', 'Side'), t('date', 'Date'), t('type', 'Type'), t('shares', 'Shares'), t('filled', 'Filled'), t('price', 'Price'), '']}>
      {sorted.map((o) => {
        const d = o.is_ask ? BODirection.Short : BODirection.Long;
        return (
          <tr key={o.order_id} data-testid="bo-open-order-row" className="cursor-pointer" onClick={() => open(o.market_symbol ?? '')}>
            <td className="px-2 py-1"><MarketCell symbol={o.market_symbol ?? String(o.market_index)} /></td>
            <td className="px-2 py-1">{sideText(d)}</td>
            <td className="px-2 py-1">{new Date(o.timestamp ?? 0).toLocaleString()}</td>
            <td className="px-2 py-1">{o.type}</td>
            <td className="px-2 py-1">{shares(o.initial_base_amount)}</td>
            <td className="px-2 py-1">{shares(o.filled_base_amount)}</td>
            <td className="px-2 py-1" data-testid="bo-order-price">{cents(displayOrderPrice(o))}</td>
            <td className="px-2 py-1">
              <button type="button" className="text-primary" onClick={(e) => (e.stopPropagation(), cancel.mutate(o))}>
                {t('cancel', 'Cancel')}
              </button>
            </td>
          </tr>
        );
      })}
    </Table>
  );
}

export function BOCancelAllButton({ orders }: { orders: StoredOrder[] }) {
  const [confirm, setConfirm] = useState(false);
  const cancelAll = useCancelOrders<StoredOrder>();
  const accountIndex = useAppState((s) => s.accountIndex);
  const run = async () => {
    setConfirm(false);
    const result = await cancelAll.mutateAsync({ accountIndex, items: orders, getOrder: (o) => o });
    const toast = cancelAllToast(result, orders.length);
    const text = t(toast.key, toast.key, toast.values);
    if (toast.kind === 'error') host.error(text);
    else host.success(text);
  };
  return (
    <>
      <button type="button" data-testid="bo-cancel-all" className="ml-auto text-sm text-primary" onClick={() => setConfirm(true)}>
        {t('cancel_all', 'Cancel all')}
      </button>
      <Modal open={confirm} onOpenChange={setConfirm} title={t('cancel_all_orders', 'Cancel All Orders')}>
        <div className="flex flex-col gap-2 text-sm">
          <p>{t('cancel_all_orders_description', 'Cancel all {{activeOrderCount}} open orders?', { activeOrderCount: orders.length, count: orders.length })}</p>
          <button type="button" data-testid="bo-cancel-all-confirm" className="rounded bg-primary py-2 text-white" onClick={() => void run()}>
            {t('cancel_all', 'Cancel all')}
          </button>
        </div>
      </Modal>
    </>
  );
}

function SettledTab({ marketId }: { marketId?: number }) {
  const accountIndex = useAppState((s) => s.accountIndex);
  const query = useBOTradeHistory({ type: 'market-settlement', ...(marketId !== undefined ? { market_id: marketId } : {}) });
  if (query.isError) return <Empty k="table_generic_error" text="There was an error loading the list" />;
  const rows = (query.data?.pages ?? []).flatMap((p) => p.trades ?? []).map((tr) => ({ tr, s: settlementSummary(tr as unknown as BOTradeLike, accountIndex) })).filter((r) => r.s !== null);
  if (rows.length === 0) return <Empty k="no_closed_binary_option_positions" text="No closed binary option positions" />;
  return (
    <Table testId="bo-settled-table" more={query} head={[t('market', 'Market'), t('side', 'Side'), t('settled', 'Settled'), t('result', 'Result'), t('shares', 'Shares'), t('avg_entry', 'Avg Entry'), t('paid_out', 'Paid Out'), t('pnl', 'PnL')]}>
      {rows.map(({ tr, s }) => (
        <tr key={String(tr.trade_id_str ?? tr.trade_id)} data-testid="bo-settled-row">
          <td className="px-2 py-1"><MarketCell symbol={String(tr.market_symbol ?? '')} /></td>
          <td className="px-2 py-1">{sideText(s!.direction)}</td>
          <td className="px-2 py-1">{new Date(Number(tr.timestamp)).toLocaleString()}</td>
          <td className={`px-2 py-1 ${s!.result === 'won' ? 'text-up' : s!.result === 'lost' ? 'text-down' : ''}`} data-testid="bo-settled-result">
            {t(s!.result, s!.result)}
          </td>
          <td className="px-2 py-1">{shares(s!.shares)}</td>
          <td className="px-2 py-1">{cents(s!.avgPrice)}</td>
          <td className="px-2 py-1" data-testid="bo-settled-payout">{usd(s!.payout)}</td>
          <td className="px-2 py-1" data-testid="bo-settled-pnl">
            {usd(s!.pnl)}
            <ShareButton
              event={Events.PNL_TRADE_HISTORY_SHARE_CLICKED}
              symbol={String(tr.market_symbol ?? '')}
              card={binaryOptionCard({
                marketId: Number(tr.market_id),
                symbol: String(tr.market_symbol ?? ''),
                up: s!.direction === BODirection.Long,
                pnl: s!.pnl,
                cost: s!.avgPrice * s!.shares,
                entryPriceText: cents(s!.avgPrice),
                priceTitle: t('paid_out', 'Paid Out'),
                priceText: usd(s!.payout),
                sharesText: shares(s!.shares),
              })}
            />
          </td>
        </tr>
      ))}
    </Table>
  );
}

/** An order's side: an Up-book ask buys Down unless its fills show it sold held Up shares (and a bid the other way round). */
function orderSide(o: { is_ask: boolean; order_id?: string; order_index?: number; market_index: number; filled_base_amount: number | string }, fills: readonly BOTradeLike[], account: number): string {
  const d = o.is_ask ? BODirection.Short : BODirection.Long;
  return filledOrderWasSale(o, fills, account) ? `${t('sell', 'Sell')} ${sideText(opposite(d))}` : sideText(d);
}

function OrderHistoryTab({ marketId }: { marketId?: number }) {
  const query = useBOInactiveOrders(marketId !== undefined ? { market_id: marketId } : {});
  const accountIndex = useAppState((s) => s.accountIndex);
  const fills = useAppState(selectBOTrades);
  if (query.isError) return <Empty k="table_generic_error" text="There was an error loading the list" />;
  const orders = (query.data?.pages ?? []).flatMap((p) => p.orders ?? []);
  if (orders.length === 0) return <Empty k="no_binary_option_orders_yet" text="No binary option orders yet" />;
  return (
    <Table testId="bo-order-history-table" more={query} head={[t('market', 'Market'), t('side', 'Side'), t('date', 'Date'), t('type', 'Type'), t('shares', 'Shares'), t('filled', 'Filled'), t('price', 'Price'), t('status', 'Status')]}>
      {orders.map((o) => (
        <tr key={o.order_id} data-testid="bo-order-history-row">
          <td className="px-2 py-1"><MarketCell symbol={o.market_symbol ?? ''} /></td>
          <td className="px-2 py-1" data-testid="bo-order-history-side">{orderSide(o, (fills[o.market_index] ?? []) as unknown as BOTradeLike[], accountIndex)}</td>
          <td className="px-2 py-1">{new Date(Number(o.timestamp)).toLocaleString()}</td>
          <td className="px-2 py-1">{o.type}</td>
          <td className="px-2 py-1">{shares(Number(o.initial_base_amount))}</td>
          <td className="px-2 py-1">{shares(Number(o.filled_base_amount))}</td>
          <td className="px-2 py-1">{cents(displayOrderPrice({ price: Number(o.price), is_ask: o.is_ask }))}</td>
          <td className="px-2 py-1">{o.status}</td>
        </tr>
      ))}
    </Table>
  );
}

function TradeHistoryTab({ marketId }: { marketId?: number }) {
  const accountIndex = useAppState((s) => s.accountIndex);
  const query = useBOTradeHistory(marketId !== undefined ? { market_id: marketId } : {});
  if (query.isError) return <Empty k="table_generic_error" text="There was an error loading the list" />;
  const legs = (query.data?.pages ?? []).flatMap((p) => p.trades ?? []).flatMap((tr) => tradeLegs(tr as unknown as BOTradeLike, accountIndex).map((leg, k) => ({ tr, leg, k })));
  if (legs.length === 0) return <Empty k="no_binary_option_trades_yet" text="No binary option trades yet" />;
  const fee = (f: number | null) => (f === null || f === 0 ? '\u2014' : f < 0.01 ? `< ${usd(0.01)}` : usd(f));
  return (
    <Table testId="bo-trade-history-table" more={query} head={[t('market', 'Market'), t('side', 'Side'), t('time', 'Time'), t('action', 'Action'), t('price', 'Price'), t('shares', 'Shares'), t('value', 'Value'), t('closed_pnl', 'Closed PnL'), t('fee', 'Fee')]}>
      {legs.map(({ tr, leg, k }) => (
        <tr key={`${String(tr.trade_id_str ?? tr.trade_id)}-${k}`} data-testid="bo-trade-row">
          <td className="px-2 py-1"><MarketCell symbol={String(tr.market_symbol ?? '')} /></td>
          <td className="px-2 py-1">{sideText(leg.direction)}</td>
          <td className="px-2 py-1">{new Date(Number(tr.timestamp)).toLocaleString()}</td>
          <td className="px-2 py-1" data-testid="bo-trade-action">{leg.action ? t(leg.action, leg.action) : '\u2014'}</td>
          <td className="px-2 py-1">{cents(leg.price)}</td>
          <td className="px-2 py-1">{shares(leg.size)}</td>
          <td className="px-2 py-1">{usd(leg.value)}</td>
          <td className="px-2 py-1">{leg.pnl === null ? '\u2014' : usd(leg.pnl)}</td>
          <td className="px-2 py-1">{k === 0 ? fee(leg.fee) : ''}</td>
        </tr>
      ))}
    </Table>
  );
}
