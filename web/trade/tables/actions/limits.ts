// Limits of the bulk actions.
import { STANDARD_TIER_BULK_LIMIT } from '../../order/actions/cancel';

/** a standard session acts on at most this many positions or orders at once; the rest are deferred */
export const STANDARD_LIMIT = STANDARD_TIER_BULK_LIMIT;
/** transactions per batch of a strategy's order clean-up for standard sessions, and for the others */
export const STRATEGY_CANCEL_CHUNK_STANDARD = 40;
export const STRATEGY_CANCEL_CHUNK = 50;
