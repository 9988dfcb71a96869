import type { ParsedRequest } from '../http.ts';
import type { Withdrawals } from './withdrawals.ts';

/**
 * The control of withdrawals, under /__testbed/withdrawals/: the delay, transfer fees, the fast-withdraw
 * limits and payout delay (POST /config), a refund of a pending withdrawal (POST /refund {id}), and a
 * sweep that credits what is due now (POST /sweep, after moving the clock).
 */
export async function handleWithdrawalsControl(req: ParsedRequest, desk: Withdrawals): Promise<{ status: number; body: unknown } | undefined> {
  const path = req.path.replace(/^\/__testbed\/withdrawals/, '');
  const body = (): Record<string, unknown> => {
    if (req.json === null || typeof req.json !== 'object' || Array.isArray(req.json)) throw new Error('the body must be a JSON object');
    return req.json as Record<string, unknown>;
  };
  try {
    switch (`${req.method} ${path}`) {
      case 'GET /config':
        return { status: 200, body: desk.config() };
      case 'POST /config':
        return { status: 200, body: desk.configure(body()) };
      case 'POST /refund': {
        const id = body().id;
        if (typeof id !== 'number' || !Number.isSafeInteger(id)) throw new Error('id must be a withdrawal id');
        return { status: 200, body: { withdrawal: desk.refund(id) } };
      }
      case 'POST /sweep':
        await desk.sweep();
        return { status: 200, body: { ok: true } };
      default:
        return undefined;
    }
  } catch (e) {
    return { status: 400, body: { code: 20001, message: (e as Error).message } };
  }
}
