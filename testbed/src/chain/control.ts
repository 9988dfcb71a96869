import type { Hex } from 'viem';
import type { ParsedRequest } from '../http.ts';
import type { EvmChain } from './chain.ts';
import { CONTRACT_WALLET_CODE, type L1Network } from './network.ts';

class BadRequest extends Error {}

type Body = Record<string, unknown>;

function body(req: ParsedRequest): Body {
  if (req.json === null || typeof req.json !== 'object' || Array.isArray(req.json)) throw new BadRequest('the body must be a JSON object');
  return req.json as Body;
}

function address(b: Body, name: string): Hex {
  const v = b[name];
  if (typeof v !== 'string' || !/^0x[0-9a-fA-F]{40}$/.test(v)) throw new BadRequest(`${name} must be an address (0x and 40 hex digits)`);
  return v as Hex;
}

/** An amount in base units: a decimal integer text. */
function units(b: Body, name: string): bigint | undefined {
  const v = b[name];
  if (v === undefined || v === null) return undefined;
  if (typeof v !== 'string' || !/^\d{1,60}$/.test(v)) throw new BadRequest(`${name} must be a decimal integer text (base units)`);
  return BigInt(v);
}

function chainOf(net: L1Network, b: Body): EvmChain {
  const id = b.chain;
  if (id !== undefined && typeof id !== 'number') throw new BadRequest('chain must be a chain id');
  const chain = net.chain(id as number | undefined);
  if (!chain) throw new BadRequest(`no chain ${String(id)}`);
  return chain;
}

/**
 * The control of the testbed's chains, under /__testbed/l1/: balances, contract-wallet code, the mining
 * delay, a transaction mined as reverted, names, the contracts' addresses, the messaging contract's
 * listing, and the journal of transactions and L1 requests.
 */
export async function handleL1Control(req: ParsedRequest, net: L1Network): Promise<{ status: number; body: unknown } | undefined> {
  const path = req.path.replace(/^\/__testbed\/l1/, '');
  try {
    const answer = await route(`${req.method} ${path}`, req, net);
    return answer === undefined ? undefined : { status: 200, body: answer };
  } catch (e) {
    if (e instanceof BadRequest) return { status: 400, body: { code: 20001, message: e.message } };
    return { status: 500, body: { code: 29500, message: (e as Error).message } };
  }
}

async function route(key: string, req: ParsedRequest, net: L1Network): Promise<unknown> {
  switch (key) {
    case 'POST /balance': {
      const b = body(req);
      const chain = chainOf(net, b);
      const who = address(b, 'address');
      const eth = units(b, 'eth') ?? units(b, 'wei');
      const usdc = units(b, 'usdc');
      const qrv = units(b, 'qrv');
      if (eth === undefined && usdc === undefined && qrv === undefined) throw new BadRequest('give eth, usdc or qrv (base units)');
      try {
        await net.setBalances(chain, who, { eth, usdc, qrv });
      } catch (e) {
        throw new BadRequest((e as Error).message);
      }
      return { chain: chain.chainId, address: who, ...(eth !== undefined ? { eth: eth.toString(), wei: eth.toString() } : {}), ...(usdc !== undefined ? { usdc: usdc.toString() } : {}), ...(qrv !== undefined ? { qrv: qrv.toString() } : {}) };
    }
    case 'POST /code': {
      const b = body(req);
      const chain = chainOf(net, b);
      const who = address(b, 'address');
      const v = b.code ?? null;
      let code: Hex | null;
      if (v === null || v === 'none' || v === '0x') code = null;
      else if (v === 'contract-wallet') code = CONTRACT_WALLET_CODE;
      else if (typeof v === 'string' && /^0x([0-9a-fA-F]{2})+$/.test(v)) code = v as Hex;
      else throw new BadRequest('code must be "contract-wallet", "none" or 0x-prefixed hex bytes');
      if (code) chain.codeOverrides.set(who.toLowerCase(), code);
      else chain.codeOverrides.delete(who.toLowerCase());
      return { chain: chain.chainId, address: who, code: code ?? '0x' };
    }
    case 'POST /mining': {
      const b = body(req);
      const ms = b.delay_ms;
      if (typeof ms !== 'number' || !Number.isInteger(ms) || ms < 0 || ms > 600_000) throw new BadRequest('delay_ms must be an integer from 0 to 600000');
      const chains = b.chain === undefined ? net.chains() : [chainOf(net, b)];
      for (const c of chains) c.miningDelayMs = ms;
      return { delay_ms: ms };
    }
    case 'POST /revert-next': {
      const b = body(req);
      const chain = chainOf(net, b);
      const to = address(b, 'to');
      chain.revertNext.add(to.toLowerCase());
      return { chain: chain.chainId, to };
    }
    case 'POST /names': {
      const b = body(req);
      const name = b.name;
      if (typeof name !== 'string' || name.length > 255) throw new BadRequest('name must be a text of at most 255 characters');
      const who = address(b, 'address');
      await net.setName(name, who);
      return { name, address: who };
    }
    case 'GET /contracts':
      return net.contracts();
    case 'POST /messaging': {
      const b = body(req);
      if (typeof b.enabled !== 'boolean') throw new BadRequest('enabled must be true or false');
      net.messagingEnabled = b.enabled;
      return { enabled: net.messagingEnabled };
    }
    case 'GET /journal': {
      const id = new URLSearchParams(req.query).get('chain');
      const chain = net.chain(id === null ? undefined : id);
      if (!chain) throw new BadRequest(`no chain ${id}`);
      await net.settled();
      return {
        chain: chain.chainId,
        transactions: chain.minedTransactions().map((t) => ({
          hash: t.hash,
          from: t.from,
          to: t.to,
          nonce: Number(t.nonce),
          selector: t.input.length >= 10 ? t.input.slice(0, 10) : null,
          input: t.input,
          value: t.value.toString(),
          status: t.mined!.status,
          block_number: Number(t.mined!.blockNumber),
        })),
        requests: chain === net.main ? net.watcher.requests : [],
      };
    }
    default:
      return undefined;
  }
}
