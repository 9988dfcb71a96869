// Settings of the pool pages that come from the exchange rather than from a Part of the page.

/** the wallet that runs the protocol's own pools */
export const PROTOCOL_OPERATOR_ADDRESS = (import.meta.env.VITE_QUARVEL_PROTOCOL_POOL_OPERATOR as string | undefined) ?? '0x51e5a7a1000000000000000000000000000000f1';
