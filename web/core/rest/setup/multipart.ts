// The six operations that travel as a real multipart body. The body is a FormData built from the
// same parameters record; the platform writes its Content-Type with the boundary. Token fields
// never go into the body: the token travels in the Authorization header only.
import { toMultipartBody } from '../runtime';
import type {
  ChangeAccountTierRequest,
  FastwithdrawRequest,
  QrvLeaseRequest,
  SendTxBatchRequest,
  SendTxRequest,
  SetAccountMetadataRequest,
} from '../generated/apis.gen';
import type { ApiRegistry } from './registry';

const TOKEN_FIELDS = new Set(['auth', 'authorization']);

/** The init override that sends `params` as a multipart body (token fields left out). */
export function multipartInit(params: object, extra: RequestInit = {}): RequestInit {
  const fields: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(params)) {
    if (!TOKEN_FIELDS.has(key)) fields[key] = value;
  }
  return { ...extra, body: toMultipartBody(fields) };
}

export function multipartOperations(apis: Pick<ApiRegistry, 'transactionApi' | 'bridgeApi' | 'accountApi'>) {
  return {
    sendTx: (params: SendTxRequest, init?: RequestInit) =>
      apis.transactionApi.sendTx(params, multipartInit(params, init)),
    sendTxBatch: (params: SendTxBatchRequest, init?: RequestInit) =>
      apis.transactionApi.sendTxBatch(params, multipartInit(params, init)),
    setAccountMetadata: (params: SetAccountMetadataRequest, init?: RequestInit) =>
      apis.transactionApi.setAccountMetadata(params, multipartInit(params, init)),
    fastwithdraw: (params: FastwithdrawRequest, init?: RequestInit) =>
      apis.bridgeApi.fastwithdraw(params, multipartInit(params, init)),
    qrvLease: (params: QrvLeaseRequest, init?: RequestInit) =>
      apis.accountApi.qrvLease(params, multipartInit(params, init)),
    changeAccountTier: (params: ChangeAccountTierRequest, init?: RequestInit) =>
      apis.accountApi.changeAccountTier(params, multipartInit(params, init)),
  };
}
