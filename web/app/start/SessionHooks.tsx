// Hooks of the session that run once the gate opens: the stream connection for the selected account.
import { useMemo } from 'react';
import { chooseEncoding, useStreamKeepAlive, type KeepAliveOptions } from '../../core/stream';
import { readCustomServer } from '../../core/rest/setup/request_parts';
import { buildSettings } from '../../services/build_settings';
import { createPageNotificationHandler } from '../notices/notices';
import { enqueueAnnouncement } from '../frame/announcement_queue';
import { pageApi } from '../../services/rest/page_registry';
import { pageSigning } from '../../services/signing/page_signing';
import { WalletSessionHooks } from '../../wallet';
import { StrategySession } from '../../strategies';

function readItem(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function streamOptions(): KeepAliveOptions {
  return {
    url: buildSettings.streamUrl,
    encoding: chooseEncoding({ search: window.location.search, hostname: window.location.hostname }),
    customServer: readCustomServer(readItem),
    onNotification: createPageNotificationHandler(enqueueAnnouncement),
    getAuthToken: async (accountIndex) => (await pageApi.tokens.getAuthToken(accountIndex))?.token,
    // the stream never loads the signer: a read-only session goes on without it
    waitForWasm: () => pageSigning.waitForSignerModule(),
  };
}

export function SessionHooks() {
  const options = useMemo(streamOptions, []);
  useStreamKeepAlive(options);
  return (
    <>
      <WalletSessionHooks />
      <StrategySession />
    </>
  );
}
SessionHooks.displayName = 'SessionHooks';
