// The market details panel and the news ticker over the testbed named by ?rest=, for the ETH market.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createRoot } from 'react-dom/client';
import { core } from '../../core/init/init_common_package';
import { buildApiClients } from '../../core/rest/setup/registry';
import { useAppState } from '../../core/state/app_state';
import type { PerpsMarketMeta } from '../../core/state/types';
import { MarketDetails, NewsTicker } from '../../trade/markets/MarketDetails';
import '../../app/index.css';

const rest = new URLSearchParams(location.search).get('rest') ?? '';
Object.assign(core.apiClients, buildApiClients(rest, []));

const eth = {
  market_id: 0,
  symbol: 'ETH',
  backend_symbol: 'ETH',
  market_type: 'perp',
  status: 'active',
  base_asset_id: 1,
  quote_asset_id: 3,
  size_decimals: 4,
  price_decimals: 2,
  display_size_decimals: 4,
  display_price_decimals: 2,
  multiplier: '1',
  min_initial_margin_fraction: 200,
} as unknown as PerpsMarketMeta;
useAppState.setState({ tokens: [], perpsOrderBookMetas: { 0: eth }, spotOrderBookMetas: {}, currentMarketId: 0 });

const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
createRoot(document.getElementById('root') as HTMLElement).render(
  <QueryClientProvider client={client}>
    <div style={{ width: 1200 }}>
      <NewsTicker />
    </div>
    <div style={{ width: 400, height: 600 }}>
      <MarketDetails />
    </div>
  </QueryClientProvider>,
);
