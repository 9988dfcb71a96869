// The page's toast host and watchers on a page of their own, with the stream connection of one
// account whose auth token the spec hands in: ?account=<index>&token=<token>&placement=<placement>
// (&testbed=<loopback origin> when the testbed is not on its usual port).
import { QueryClientProvider } from '@tanstack/react-query';
import { createRoot } from 'react-dom/client';
import { initCommonPackage, type SigningFacade } from '../../core/init/init_common_package';
import { createPageCoreOptions } from '../../core/init/page_core_options';
import { createPageApiClient } from '../../core/rest/setup/page_client';
import { useAppState } from '../../core/state/app_state';
import { queryClient } from '../../core/state/query_client';
import { useStreamKeepAlive, type KeepAliveOptions } from '../../core/stream';
import { createPageNotificationHandler, NoticeToaster } from '../../app/notices/notices';
import { PageWatchers } from '../../app/notices/PageWatchers';
import './notices.css';

const params = new URLSearchParams(window.location.search);
const asked = params.get('testbed') ?? '';
const TESTBED = /^http:\/\/127\.0\.0\.1:\d+$/.test(asked) ? asked : 'http://127.0.0.1:8790';
const account = Number(params.get('account') ?? '0');
const token = params.get('token') ?? '';

const api = createPageApiClient({
  basePath: TESTBED,
  getSelectedAccountIndex: () => null,
  getSigner: () => null,
  getApiKeyIndex: () => 4,
  isRegistered: () => false,
  queryCache: () => null,
  showErrorToast: () => {},
});
initCommonPackage(
  createPageCoreOptions({
    env: 'mainnet',
    restApiBase: TESTBED,
    apiClients: api.apiClients,
    signers: {} as SigningFacade,
    boEnabled: false,
    getMobileLoginL1Address: () => null,
    getCachedQueryData: () => undefined,
    showToastFromError: () => {},
    tokenImageBase: '',
    depositNetworkConfig: {},
  }),
);

const placement = params.get('placement');
if (placement === 'bottom-left' || placement === 'bottom-right') useAppState.getState().setPreference('notificationPlacement', placement);
useAppState.setState({ accountIndex: account, accountExistence: account > 0 ? 'Exists' : 'Deciding' });

const options: KeepAliveOptions = {
  url: `${TESTBED.replace('http', 'ws')}/stream`,
  encoding: 'json',
  customServer: null,
  onNotification: createPageNotificationHandler(),
  getAuthToken: async () => token,
  waitForWasm: async () => {},
};

function Session() {
  useStreamKeepAlive(options);
  return null;
}

createRoot(document.getElementById('root')!).render(
  <QueryClientProvider client={queryClient}>
    <Session />
    <NoticeToaster />
    <PageWatchers />
  </QueryClientProvider>,
);
