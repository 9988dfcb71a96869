import type { ParsedRequest } from '../http.ts';
import type { DepositDesk } from './deposits.ts';
import type { BridgeDesk } from './bridges.ts';
import type { L1Network } from '../chain/network.ts';

class BadRequest extends Error {}

function body(req: ParsedRequest): Record<string, unknown> {
  if (req.json === null || typeof req.json !== 'object' || Array.isArray(req.json)) throw new BadRequest('the body must be a JSON object');
  return req.json as Record<string, unknown>;
}

/**
 * The control of the deposit intake, under /__testbed/funds/: the crediting delay, an exchange-side
 * failure of the next deposit, and the list of deposits taken.
 */
export async function handleFundsControl(req: ParsedRequest, desk: DepositDesk, bridges: BridgeDesk, net: L1Network): Promise<{ status: number; body: unknown } | undefined> {
  const key = `${req.method} ${req.path.replace(/^\/__testbed\/funds/, '')}`;
  try {
    switch (key) {
      case 'POST /config': {
        const b = body(req);
        if (b.credit_delay_ms !== undefined) {
          const ms = b.credit_delay_ms;
          if (typeof ms !== 'number' || !Number.isInteger(ms) || ms < 0 || ms > 600_000) throw new BadRequest('credit_delay_ms must be an integer from 0 to 600000');
          desk.creditDelayMs = ms;
        }
        if (b.fail_next !== undefined) {
          if (typeof b.fail_next !== 'string' || b.fail_next === '' || b.fail_next.length > 200) throw new BadRequest('fail_next must be the failure text (1 to 200 characters)');
          desk.failNext.push(b.fail_next);
        }
        if (b.is_next_bridge_fast !== undefined) {
          if (typeof b.is_next_bridge_fast !== 'boolean') throw new BadRequest('is_next_bridge_fast must be true or false');
          bridges.isNextBridgeFast = b.is_next_bridge_fast;
        }
        if (b.fast_bridge_limit !== undefined) {
          if (typeof b.fast_bridge_limit !== 'string' || !/^\d{1,15}(\.\d{1,6})?$/.test(b.fast_bridge_limit)) throw new BadRequest('fast_bridge_limit must be a decimal text');
          bridges.fastBridgeLimit = b.fast_bridge_limit;
        }
        return { status: 200, body: { credit_delay_ms: desk.creditDelayMs, fail_next: desk.failNext, is_next_bridge_fast: bridges.isNextBridgeFast, fast_bridge_limit: bridges.fastBridgeLimit } };
      }
      case 'POST /pay': {
        // an outside payer sends USDC on the source chain to an intent address
        const b = body(req);
        if (typeof b.to !== 'string' || !/^0x[0-9a-fA-F]{40}$/.test(b.to)) throw new BadRequest('to must be an address');
        if (typeof b.usdc !== 'string' || !/^\d{1,30}$/.test(b.usdc)) throw new BadRequest('usdc must be a decimal integer text (base units)');
        await net.mintSourceUsdc(b.to as `0x${string}`, BigInt(b.usdc));
        return { status: 200, body: { to: b.to, usdc: b.usdc } };
      }
      case 'GET /bridges':
        return { status: 200, body: { bridges: bridges.records } };
      case 'GET /deposits':
        return { status: 200, body: { deposits: desk.entries } };
      default:
        return undefined;
    }
  } catch (e) {
    if (e instanceof BadRequest) return { status: 400, body: { code: 20001, message: e.message } };
    throw e;
  }
}
