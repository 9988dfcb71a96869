// The pipeline's view of the core slots: read at the time of use, with a clear failure when the core
// has not been given a service the pipeline needs.
import { core, type ApiClientRegistry } from '../../init/init_common_package';
import { multipartOperations } from '../../rest/setup/multipart';
import type { Signers } from '../signer_facade';

function group<K extends keyof ApiClientRegistry>(name: K): NonNullable<ApiClientRegistry[K]> {
  const api = core.apiClients[name];
  if (!api) throw new Error(`${name} is not initialised`);
  return api as NonNullable<ApiClientRegistry[K]>;
}

export const transactionApi = () => group('transactionApi');
export const orderApi = () => group('orderApi');

/** The multipart operations (sendTx, sendTxBatch, fastwithdraw, qrvLease, setAccountMetadata). */
export function multipart() {
  return multipartOperations({
    get transactionApi() {
      return group('transactionApi');
    },
    get bridgeApi() {
      return group('bridgeApi');
    },
    get accountApi() {
      return group('accountApi');
    },
  });
}

export function signers(): Signers {
  const facade = core.signers as Signers | null;
  if (!facade) throw new Error('The signing facade is not initialised');
  return facade;
}

/** The session's API key index. */
export function sessionApiKeyIndex(): number {
  const hook = core.getApiKeyIndex;
  if (!hook) throw new Error('getApiKeyIndex is not initialised');
  return hook();
}
