// The current market's recent trades (or, on perpetual markets, its liquidations), newest first,
// with a side filter and a minimum-size filter; a row opens the trade's transaction in the explorer.
import { useVirtualizer } from '@tanstack/react-virtual';
import { memo, useRef, useState } from 'react';
import {
  formatDisplayPrice,
  formatDisplaySize,
  isSpotMarket,
  marketSymbols,
  selectCurrentMarket,
  selectCurrentMarketMarketTradesFilterBy,
  selectDisplayLiquidationTrades,
  selectDisplayMarketTrades,
  useAppState,
  type MarketMeta,
  type StoredTrade,
} from '../../core/state';
import { Select } from '../../ui/menus/menus';
import { tr } from '../../ui/i18n';
import { openTradeLink } from '../../services/desktop/trade_link_opener';
import { explorerLogPath, liquidationDate, shownTrades, SIZE_FILTER_CHOICES, sizeFilterLabel, ticksAsSize, TRADE_ROW_HEIGHT, tradeTime, type SideFilter } from './trade_list';
import '../price_list.css';
import './trades.css';

export type TradeKind = 'trades' | 'liquidations';

function openTrade(trade: StoredTrade): void {
  const path = explorerLogPath(trade.tx_hash);
  if (path === null) return;
  openTradeLink(new URL(path, window.location.origin).toString());
}

const PriceCell = memo(function PriceCell({ price, takerBought, market }: { price: number; takerBought: boolean; market: MarketMeta }) {
  return <span className={takerBought ? 'tr-price text-up' : 'tr-price text-down'}>{formatDisplayPrice(price, market)}</span>;
});

export interface TradesControlsProps {
  market: MarketMeta;
  side: SideFilter;
  onSide: (side: SideFilter) => void;
  kind: TradeKind;
  onKind: (kind: TradeKind) => void;
}

export function TradesControls({ market, side, onSide, kind, onKind }: TradesControlsProps) {
  const spot = isSpotMarket(market);
  const filterBy = useAppState(selectCurrentMarketMarketTradesFilterBy);
  const dsd = market.display_size_decimals ?? 0;
  const setFilter = (ticks: number) => {
    const state = useAppState.getState();
    state.setPreference('marketTradesFilterBy', { ...state.preferences.marketTradesFilterBy, [String(market.market_id)]: ticks });
  };
  return (
    <div className="tr-controls" data-testid="trades-controls">
      {!spot && (
        <Select<TradeKind>
          size="sm"
          shape="text"
          dataTestId="trades-kind"
          selectedOption={kind}
          onChange={onKind}
          options={[
            { key: 'trades', text: tr('trades', 'Trades') },
            { key: 'liquidations', text: tr('liquidations', 'Liquidations') },
          ]}
        />
      )}
      <Select<SideFilter>
        size="sm"
        shape="text"
        dataTestId="trades-side"
        selectedOption={side}
        onChange={onSide}
        options={[
          { key: 'all', text: tr('all', 'All') },
          { key: 'asks', text: spot ? tr('sell', 'Sell') : tr('short', 'Short') },
          { key: 'bids', text: spot ? tr('buy', 'Buy') : tr('long', 'Long') },
        ]}
      />
      <Select<string>
        size="sm"
        shape="text"
        dataTestId="trades-size"
        selectedOption={String(filterBy)}
        onChange={(key) => setFilter(Number(key))}
        options={SIZE_FILTER_CHOICES.map((ticks) => ({ key: String(ticks), text: sizeFilterLabel(ticks, dsd, tr('all', 'All')) }))}
      />
    </div>
  );
}

export interface TradesPanelProps {
  /** where the controls go: the panel's header (stacked) or a row of their own (large and tab) */
  controls?: 'header' | 'row';
}

export function TradesPanel({ controls = 'row' }: TradesPanelProps) {
  const market = useAppState(selectCurrentMarket);
  const [side, setSide] = useState<SideFilter>('all');
  const [chosenKind, setKind] = useState<TradeKind>('trades');
  const kind: TradeKind = market && isSpotMarket(market) ? 'trades' : chosenKind;
  const trades = useAppState(kind === 'trades' ? selectDisplayMarketTrades : selectDisplayLiquidationTrades);
  const filterBy = useAppState(selectCurrentMarketMarketTradesFilterBy);
  const dateFormatting = useAppState((s) => s.preferences.dateFormatting);
  const rows = shownTrades(trades, side);
  const scrollRef = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => TRADE_ROW_HEIGHT,
    overscan: 8,
    initialRect: { width: 300, height: TRADE_ROW_HEIGHT * 20 },
  });

  if (!market) return <div className="pl-panel" data-testid="trades" />;
  const { base } = marketSymbols(market);
  const dsd = market.display_size_decimals ?? 0;
  const liquidations = kind === 'liquidations';
  return (
    <div className={`pl-panel tr-controls-${controls}`} data-testid="trades" data-market={market.market_id}>
      <TradesControls market={market} side={side} onSide={setSide} kind={kind} onKind={setKind} />
      <div className="pl-columns">
        <span>{tr('price', 'Price')}</span>
        <span>
          {tr('size', 'Size')} ({base})
        </span>
        <span>{liquidations ? tr('date', 'Date') : tr('time', 'Time')}</span>
      </div>
      <div className="tr-scroll" ref={scrollRef} data-testid="trades-list">
        {rows.length === 0 && filterBy !== 0 ? (
          <div className="tr-empty" data-testid="trades-empty">
            {tr('no_recent_trades_over', 'No recent trades over {{value}}.', { value: `${ticksAsSize(filterBy, dsd)} ${base}` })}
          </div>
        ) : (
          <div style={{ height: virtualizer.getTotalSize(), position: 'relative' }}>
            {virtualizer.getVirtualItems().map((item) => {
              const trade = rows[item.index];
              const takerBought = trade.is_maker_ask;
              const linked = explorerLogPath(trade.tx_hash) !== null;
              return (
                <div
                  key={item.key}
                  className={`pl-row tr-row${linked ? ' tr-linked' : ''}`}
                  data-testid={`trade-row-${item.index}`}
                  data-side={takerBought ? 'buy' : 'sell'}
                  data-time={trade.timestamp}
                  style={{ transform: `translateY(${item.start}px)`, height: TRADE_ROW_HEIGHT }}
                  role={linked ? 'link' : undefined}
                  onClick={linked ? () => openTrade(trade) : undefined}
                >
                  <PriceCell price={trade.price} takerBought={takerBought} market={market} />
                  <span className="tr-size">{formatDisplaySize(trade.size, market)}</span>
                  <span className="tr-time">{liquidations ? liquidationDate(trade.timestamp, dateFormatting) : tradeTime(trade.timestamp)}</span>
                </div>
              );
            })}
          </div>
        )}
      </div>
    </div>
  );
}
TradesPanel.displayName = 'TradesPanel';
