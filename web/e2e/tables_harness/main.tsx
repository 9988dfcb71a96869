// Mounts the account tables for one account of the testbed, given in the address:
// ?rest=<testbed origin>&account=<index>. The account is a pool account, whose positions, trades
// and balances the stream gives without an auth token; the page's own stream client, REST client
// and global store are used as the trade page uses them.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createRoot } from 'react-dom/client';
import { initCommonPackage } from '../../core/init/init_common_package';
import { buildApiClients } from '../../core/rest/setup/registry';
import { normalizeOrderBookDetails, useAppState } from '../../core/state';
import { streamMessages, useWebSocketState } from '../../core/stream';
import { AccountTables } from '../../trade/tables/AccountTables';

const params = new URLSearchParams(location.search);
const rest = params.get('rest') ?? 'http://127.0.0.1:8790';
const account = Number(params.get('account') ?? '0');

initCommonPackage({
  setItem: (k: string, v: string) => localStorage.setItem(k, v),
  getItem: (k: string) => localStorage.getItem(k),
  env: 'mainnet',
  sha256: { digest: () => Promise.reject(new Error('unused')) },
  apiClients: buildApiClients(rest, []),
  websocketConfigParam: { flushInterval: 250, throttleInterval: 500, accountThrottleInterval: 50 },
  captureException: (e: unknown) => {
    console.error('captured', e);
    return '';
  },
  showToastFromError: () => undefined,
  signers: null,
  getApiKeyIndex: () => 0,
  getPlatform: () => 0,
  isRegistered: () => false,
  rpcToken: null,
  restApiBase: rest,
} as never);

async function start(): Promise<void> {
  const details = await (await fetch(`${rest}/api/v1/orderBookDetails`)).json();
  const tokens = useAppState.getState().tokens;
  useAppState.setState({
    ...normalizeOrderBookDetails(details, tokens, '1'),
    orderBookMetasLoaded: true,
    accountIndex: account,
    accountExistence: 'Exists',
    currentMarketId: 0,
  });
  const ws = `${rest.replace(/^http/, 'ws')}/stream`;
  await useWebSocketState.getState().init(ws, () => undefined, async () => ({ token: null }), 'json', null);
  for (let i = 0; i < 200 && !useWebSocketState.getState().ws; i++) await new Promise((r) => setTimeout(r, 25));
  const sub = useWebSocketState.getState().subscribeChannel;
  sub(streamMessages.SUBSCRIBE_ACCOUNT_POSITIONS(account));
  sub(streamMessages.SUBSCRIBE_ACCOUNT_TRADES(account));
  sub(streamMessages.SUBSCRIBE_ACCOUNT_ASSETS(account));
  const client = new QueryClient({ defaultOptions: { queries: { refetchOnWindowFocus: false, retry: 0 } } });
  createRoot(document.getElementById('root')!).render(
    <QueryClientProvider client={client}>
      <div style={{ height: '100vh', display: 'flex', flexDirection: 'column' }}>
        <AccountTables />
      </div>
    </QueryClientProvider>,
  );
}

// the spec sets preferences as the settings panel would
(window as unknown as { tablesHarness: object }).tablesHarness = {
  setPreference: (key: string, value: unknown) => useAppState.getState().setPreference(key as never, value as never),
  filters: () => useAppState.getState().tableFilters,
};

void start();
