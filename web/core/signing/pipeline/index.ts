// The transaction pipeline: nonces, client order indexes, signing, submission, confirmation and
// retries of every layer-2 transaction.
export * from './tx_kinds';
export * from './nonces';
export * from './client_order_index';
export {
  CONFIRMATION_WAIT_MS,
  TX_QUERY_ATTEMPTS,
  TX_QUERY_INTERVAL_MS,
  TX_QUERY_TIMEOUT_MS,
  UNKNOWN_TX_ERROR,
  evaluateTx,
  sendAndConfirmTx,
  sendWithoutConfirmation,
  type TxOutcome,
} from './confirm';
export * from './resign';
export * from './operations';
export * from './batch';
export * from './recreate_order';
