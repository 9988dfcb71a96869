// A market in a block: its figures in that block and the market's logs.
import { useNavigate, useParams } from 'react-router';
import { formatDisplayPrice } from '../../core/state/calc/format';
import { StatGrid } from '../../ui/display/stats';
import { tr } from '../../ui/i18n';
import { useBlockNumber } from './BlockPage';
import { blockPath, fundingRateText } from './explorer_rules';
import { FundingRate } from './ExplorerPage';
import { ExplorerFrame, ExplorerLoading, ExplorerNotFound, MarketName, openInterestText, RowsTable, useExplorerCrumb, useExplorerMarkets, useKnownLogs, useLogColumns, useOpenLog } from './parts';
import { useBlock, useMarketLogs } from './queries';
import { backendSymbolOf } from '../../core/state/market_selectors';

export default function MarketPage() {
  const number = useBlockNumber();
  const { symbol } = useParams();
  const navigate = useNavigate();
  const { byId } = useExplorerMarkets();
  const market = Object.values(byId).find((m) => m.symbol === symbol || backendSymbolOf(m) === symbol);
  const block = useBlock(market ? number : null);
  const logsQuery = useMarketLogs(market ? backendSymbolOf(market) : null);
  const logs = useKnownLogs(logsQuery.data);
  const columns = useLogColumns();
  const openLog = useOpenLog();
  const root = useExplorerCrumb();
  const title = `${symbol ?? ''} · ${tr('block', 'Block')} #${number ?? ''}`;
  if (number === null || !market || block.isError) return <ExplorerNotFound title={title} />;
  if (!block.data) return <ExplorerLoading testId="market-page" />;
  const entry = block.data.markets.find((m) => m.market_index === market.market_id);
  if (!entry) return <ExplorerNotFound title={title} />;
  const rate = fundingRateText(entry.last_funding_rate);
  return (
    <ExplorerFrame
      testId="market-page"
      title={<MarketName marketId={market.market_id} />}
      breadcrumbs={[root, { label: `${tr('block', 'Block')} #${number}`, onClick: () => void navigate(blockPath(number) ?? '/explorer') }, { label: market.symbol }]}
    >
      <StatGrid
        stats={[
          { label: tr('mark_price', 'Mark price'), value: formatDisplayPrice(Number(entry.market_price), market) },
          { label: tr('index_price', 'Index price'), value: formatDisplayPrice(Number(entry.index_price), market) },
          { label: tr('funding_rate', 'Funding rate'), value: <FundingRate value={entry.last_funding_rate} />, tone: rate ? (rate.up ? 'up' : 'down') : undefined },
          { label: tr('open_interest', 'Open interest'), value: openInterestText(entry.open_interest, market) },
        ]}
      />
      <RowsTable testId="market-logs-table" title={tr('logs', 'Logs')} rows={logs} columns={columns} rowKey={(l) => l.hash} onOpen={openLog} />
    </ExplorerFrame>
  );
}
