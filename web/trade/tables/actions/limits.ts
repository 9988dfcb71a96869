// Limits of the bulk actions.
import { STANDARD_TIER_BULK_LIMIT } from '../../order/actions/cancel';

/** a standard session acts on at most this many positions or orders at once; the rest are deferred */
export const STANDARD_LIMIT = STANDARD_TIER_BULK_LIMIT;
