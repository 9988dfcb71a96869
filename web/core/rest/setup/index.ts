// Set-up of the exchange REST client for the page, the strategy worker and the partner chain.
export * from './auth_tokens';
export * from './multipart';
export * from './page_client';
export * from './registry';
export * from './request_parts';
export * from './worker_client';
