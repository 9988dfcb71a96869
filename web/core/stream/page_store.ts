// The page's stream store: one connection folding into the page's global store.
import { core } from '../init/init_common_package';
import { isWendmarkEdition } from '../editions/edition';
import { useAppState } from '../state/app_state';
import { browserSocketFactory } from './connection';
import { createWebSocketStore } from './store';

export const useWebSocketState = createWebSocketStore({
  app: () => useAppState,
  settings: () => core.websocketConfig,
  socketFactory: () => browserSocketFactory,
  capture: (error, tags) => {
    core.captureException(error, { tags });
  },
  isWendmark: () => isWendmarkEdition(core.env),
  log: (text) => console.info(text),
});
