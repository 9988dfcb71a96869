import { resetMarketStats } from './market_stats.ts';
import { FILES_PREFIX, exportDesk } from './export.ts';
import { CHARTING_LIBRARY_PREFIX, CHARTING_LIBRARY_SCRIPT, CHARTING_STAND_IN_SOURCE } from './charting_stand_in.ts';
import { handleContent, TranslationResources, VisitorLocation } from './content.ts';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { Clock } from './clock.ts';
import { Faults, Journal, type Fault } from './control/control_state.ts';
import { handleControl, type ControlContext } from './control/control.ts';
import { Exchange } from './exchange.ts';
import { MarketFeed } from './feed.ts';
import { BodyError, clientErrorAnswer, corsHeaders, parseRequest, refuseBody, sendJson } from './http.ts';
import { LoadGenerator } from './loadgen.ts';
import { handleRest } from './rest.ts';
import { sampleAll } from './pnl.ts';
import { L1Network } from './chain/network.ts';
import { handleL1Control } from './chain/control.ts';
import { DepositDesk } from './funds/deposits.ts';
import { BridgeDesk } from './funds/bridges.ts';
import { SOURCE_CONTRACTS } from './chain/addresses.ts';
import { handleFundsControl } from './funds/control.ts';
import { Withdrawals } from './funds/withdrawals.ts';
import { handleWithdrawalsControl } from './funds/withdrawals_control.ts';
import { StreamServer } from './stream/stream.ts';
import { Social, handleSocialControl, handleSocialRest } from './social/social.ts';
import { AgentDesk, handleAgentControl } from './assistant.ts';
import { ExplorerService, handleExplorerControl } from './explorer.ts';
import { cardArtAnswer } from './social/card_art.ts';
import { Guilds, handleGuildControl, handleGuildRest } from './guilds/guild_routes.ts';
import { handleStandIn, isStandInPath } from './standins.ts';
import { loadVerifier, type Verifier } from './verify.ts';
import { BinaryOptions } from './venue/binary_options.ts';
import { Venue } from './venue/venue.ts';
import { Pools } from './venue/pools.ts';
import { RfqDesk } from './venue/rfq.ts';
import { SavedAtomicOrders } from './venue/atomic_orders.ts';

export const DEFAULT_CHAIN_ID = 304;

export interface TestbedOptions {
  port?: number;
  host?: string;
  /** layer-2 chain id; also the status record's network_id */
  chainId?: number;
  /** chain id of the exchange's L1 (default 1) */
  l1ChainId?: number;
  /** seed of the market generator */
  seed?: number;
  /** interval of market generator steps; 0 = only on request (/__testbed/market/step) */
  tickMs?: number;
  /** first trade id (default beyond 2^53, so that the text twins of ids matter) */
  tradeIdBase?: bigint;
  /** transaction verifier; default: the signer build from build/signer/wasm */
  verifier?: Verifier;
  /** log one line per request to stdout */
  log?: boolean;
}

export interface Testbed {
  port: number;
  url: string;
  wsUrl: string;
  chainId: number;
  exchange: Exchange;
  feed: MarketFeed;
  stream: StreamServer;
  journal: Journal;
  faults: Faults;
  clock: Clock;
  l1: L1Network;
  withdrawals: Withdrawals;
  social: Social;
  guilds: Guilds;
  close(): Promise<void>;
}

export const DEFAULT_TRADE_ID_BASE = 9007199254740993n;

export async function startTestbed(options: TestbedOptions = {}): Promise<Testbed> {
  const host = options.host ?? '127.0.0.1';
  const chainId = options.chainId ?? DEFAULT_CHAIN_ID;
  const tickMs = options.tickMs ?? 500;
  const clock = new Clock();
  const journal = new Journal();
  const faults = new Faults();
  const verifier = options.verifier ?? (await loadVerifier());
  // the stream is created after the exchange and the feed; publishing goes through this indirection
  let stream: StreamServer | undefined;
  const publish = (channel: string, kind: string, payload: Record<string, unknown>) => stream?.publish(channel, kind, payload);
  const feed = new MarketFeed(clock, publish, options.seed ?? 1, options.tradeIdBase ?? DEFAULT_TRADE_ID_BASE);
  const exchange = new Exchange({ chainId, clock, verifier, publish, height: () => feed.height });
  exchange.venue = new Venue({
    clock,
    publish,
    accounts: exchange.accounts,
    sims: () => feed.sims,
    height: () => feed.height,
    nextTradeId: () => feed.nextTradeId(),
    nextOrderIndex: () => exchange.takeOrderIndex(),
  });
  exchange.venue.bo = new BinaryOptions({
    clock,
    publish,
    accounts: exchange.accounts,
    seed: options.seed ?? 1,
    priceScale: (market) => feed.sims.get(market)?.tape?.scale ?? 1,
    height: () => feed.height,
    nextTradeId: () => feed.nextTradeId(),
    nextOrderIndex: () => exchange.takeOrderIndex(),
    assets: (acc) => exchange.venue.assetRecords(acc),
  });
  exchange.venue.rfq = new RfqDesk({ venue: exchange.venue, clock, publish: (rfqs) => publish('rfq', 'rfq', { rfqs }) });
  exchange.venue.atomicOrders = new SavedAtomicOrders();
  exchange.venue.pools = new Pools({ exchange, clock, publish });
  exchange.venue.pools.seed();
  feed.attach(exchange.venue);
  const streamServer = new StreamServer(exchange, feed, journal, clock);
  stream = streamServer;
  const agents = new AgentDesk(clock, exchange.accounts);
  agents.outlet = streamServer.agentOutlet;
  streamServer.agents = agents;
  const explorer = new ExplorerService(clock, () => exchange.txs.values(), {
    list: () => exchange.accounts.values(),
    assets: (i) => {
      const acc = exchange.accounts.get(i);
      return acc ? exchange.venue.assetRecords(acc) : [];
    },
    positions: (i) => {
      const acc = exchange.accounts.get(i);
      return acc ? exchange.venue.positionRecords(acc) : [];
    },
    marketStats: (id) => feed.sims.get(id)?.stats(clock.nowMs()),
  });
  feed.chainHeight = () => explorer.height;
  feed.onStep = () => {
    sampleAll(exchange, clock.nowSec());
    exchange.venue.pools?.releaseUnlocks();
    exchange.venue.bo?.advance();
    for (const ch of streamServer.channelsOf('candle')) {
      const [, market, resolution] = ch.split('/');
      streamServer.publish(ch, 'candle', { timestamp: clock.nowMs(), candles: [streamServer.liveCandle(Number(market), resolution)] });
    }
    for (const ch of streamServer.channelsOf('up_down_candle')) {
      // the candle that just closed and the one that runs now
      streamServer.publish(ch, 'up_down_candle', { candles: streamServer.upDownCandles(ch.split('/').slice(1), 2) });
    }
    for (const ch of streamServer.channelsOf('mark_price_candle')) {
      const [, market, resolution] = ch.split('/');
      streamServer.publish(ch, 'mark_price_candle', { timestamp: clock.nowMs(), candles: [streamServer.liveMarkCandle(Number(market), resolution)] });
    }
  };
  const load = new LoadGenerator(feed, publish);
  const l1 = new L1Network(exchange, clock, options.l1ChainId ?? 1);
  const funds = new DepositDesk(exchange, clock);
  l1.watcher.listeners.push((r) => funds.onRequest(r));
  const bridges = new BridgeDesk(funds, clock, () => ({ chainId: l1.source.chainId, token: SOURCE_CONTRACTS.usdc }));
  l1.source.minedListeners.push((tx) => bridges.mined(l1.source.chainId, tx));
  const withdrawals = new Withdrawals(exchange, l1, clock);
  exchange.withdrawalDesk = withdrawals;
  const social = new Social();
  const guilds = new Guilds(exchange, social, () => clock.nowMs());
  streamServer.livePoints = (account) => social.rankings.livePoints(account);
  social.rankings.onLivePoints = (account, total) => streamServer.publish(`live_points/${account}`, 'live_points', { total_live_points: total });
  const translations = new TranslationResources();
  const location = new VisitorLocation();
  const control: ControlContext = {
    exchange,
    translations,
    location,
    feed,
    stream: streamServer,
    journal,
    faults,
    clock,
    load,
    chainId,
    tickMs,
    l1,
    reset() {
      load.stop();
      exchange.reset();
      exchange.venue.pools?.reset();
      exportDesk(exchange).reset();
      withdrawals.reset();
      social.reset();
      guilds.reset();
      agents.reset();
      explorer.reset();
      explorer.start();
      exchange.venue.bo?.reset();
      exchange.venue.rfq?.reset();
      exchange.venue.atomicOrders?.reset();
      resetMarketStats();
      l1.reset();
      funds.reset();
      bridges.reset();
      // the feed's candle history starts at the clock it runs on after the reset
      clock.reset();
      feed.reset();
      journal.clear();
      faults.clear();
      translations.clear();
      location.country = null;
      streamServer.configure({ ignoreSubscribes: false, answerPings: true, separator: ':', pingIntervalMs: 30_000 });
      streamServer.closeAll();
      feed.run(tickMs);
    },
  };

  const server = http.createServer((req, res) => {
    void handle(req, res).catch((e: unknown) => {
      if (!res.headersSent) sendJson(req, res, 500, { code: 29500, message: `internal server error: ${(e as Error).message}` });
      else res.destroy();
    });
  });
  // Idle connections stay open well past what clients keep them for (Node's fetch drops its idle
  // sockets a few seconds before the server's announced timeout): with the default 5 s, a busy
  // process could reuse a socket the server was just closing, and the request failed with ECONNRESET.
  server.keepAliveTimeout = 65_000;

  async function handle(req: http.IncomingMessage, res: http.ServerResponse): Promise<void> {
    const path = new URL(req.url ?? '/', 'http://testbed').pathname;
    if (req.method === 'OPTIONS') {
      res.writeHead(204, corsHeaders(req));
      res.end();
      return;
    }
    const refuse = (e: unknown) => {
      if (e instanceof BodyError && e.status === 413) refuseBody(req, e.message);
      else sendJson(req, res, e instanceof BodyError ? e.status : 400, { code: 20001, message: (e as Error).message });
    };
    if (isStandInPath(path)) {
      let parsed;
      try {
        parsed = await parseRequest(req);
      } catch (e) {
        refuse(e);
        return;
      }
      journal.add(parsed);
      const fault = faults.take(parsed.method, parsed.path);
      if (fault && (await applyFault(fault, req, res))) return;
      const a = handleStandIn(parsed)!;
      res.writeHead(a.status, { ...corsHeaders(req), ...a.headers, 'content-length': Buffer.byteLength(a.body) });
      res.end(a.body);
      return;
    }
    if (path.startsWith(FILES_PREFIX) && req.method === 'GET') {
      // a prepared export file: 404 until ready, then the CSV bytes (CORS as the REST answers)
      try {
        journal.add(await parseRequest(req));
      } catch (e) {
        refuse(e);
        return;
      }
      const m = /^\/__testbed\/files\/([A-Za-z0-9-]+)\.csv$/.exec(path);
      const a = m ? exportDesk(exchange).read(m[1]) : ({ kind: 'status', status: 404 } as const);
      if (a.kind === 'drop') {
        req.socket.destroy();
        return;
      }
      if (a.kind === 'status') {
        sendJson(req, res, a.status, { code: a.status, message: a.status === 404 ? 'file not ready' : 'file failed' });
        return;
      }
      res.writeHead(200, { ...corsHeaders(req), 'content-type': 'text/csv; charset=utf-8', 'content-length': Buffer.byteLength(a.body), 'cache-control': 'no-store' });
      res.end(a.body);
      return;
    }
    if (path.startsWith('/__testbed/')) {
      let parsed;
      try {
        parsed = await parseRequest(req);
      } catch (e) {
        refuse(e);
        return;
      }
      const a =
        (path.startsWith('/__testbed/l1/') ? await handleL1Control(parsed, l1) : undefined) ??
        (path.startsWith('/__testbed/funds/') ? await handleFundsControl(parsed, funds, bridges, l1) : undefined) ??
        (path.startsWith('/__testbed/withdrawals/') ? await handleWithdrawalsControl(parsed, withdrawals) : undefined) ??
        (path.startsWith('/__testbed/social/') ? (handleGuildControl(parsed, guilds, exchange) ?? handleSocialControl(parsed, social, exchange, () => clock.nowMs())) : undefined) ??
        handleAgentControl(parsed, agents, (i) => exchange.accounts.has(i)) ??
        (path.startsWith('/__testbed/explorer/') ? handleExplorerControl(parsed, explorer) : undefined) ??
        (await handleControl(parsed, control));
      sendJson(req, res, a.status, a.body);
      return;
    }
    let parsed;
    try {
      parsed = await parseRequest(req);
    } catch (e) {
      refuse(e);
      return;
    }
    journal.add(parsed);
    const l1Path = /^\/l1(?:\/([^/]+))?$/.exec(path);
    if (l1Path && parsed.method === 'POST') {
      const chain = l1.chain(l1Path[1]);
      if (!chain) {
        sendJson(req, res, 404, { code: 29404, message: `no chain at ${path}` });
        return;
      }
      if (parsed.json === undefined) {
        sendJson(req, res, 200, { jsonrpc: '2.0', id: null, error: { code: -32700, message: 'parse error' } });
        return;
      }
      sendJson(req, res, 200, await chain.handle(parsed.json));
      return;
    }
    if (options.log) console.log(`testbed: ${parsed.method} ${req.url}`);
    const fault = faults.take(parsed.method, parsed.path);
    // a fault acts before the exchange sees the request, or (after) on the exchange's answer
    const before = fault && !fault.after ? fault : undefined;
    const after = fault?.after ? fault : undefined;
    if (before && (await applyFault(before, req, res))) return;
    const art = cardArtAnswer(parsed);
    if (art) {
      res.writeHead(art.status, { ...corsHeaders(req), ...art.headers, 'content-length': art.body.length });
      res.end(art.body);
      return;
    }
    if (parsed.method === 'GET' && parsed.path === CHARTING_LIBRARY_PREFIX + CHARTING_LIBRARY_SCRIPT) {
      // the advanced chart's stand-in script, for pages built with the library host set to the testbed
      res.writeHead(200, { 'content-type': 'text/javascript; charset=utf-8', 'access-control-allow-origin': '*', 'cache-control': 'no-store' });
      res.end(CHARTING_STAND_IN_SOURCE);
      return;
    }
    const a = handleContent(parsed, translations, location) ?? handleGuildRest(parsed, guilds, exchange) ?? handleSocialRest(parsed, social, exchange, () => clock.nowMs()) ?? explorer.handle(parsed) ?? (await handleRest(parsed, { exchange, feed, clock, chainId, l1, funds, bridges, withdrawals }));
    if (after && (await applyFault(after, req, res))) return;
    if (!a) {
      sendJson(req, res, 404, { code: 29404, message: `not found: ${parsed.method} ${parsed.path}` });
      return;
    }
    sendJson(req, res, a.status, a.body);
  }

  /** Delays, then drops or answers for the fault; true when the request has been answered. */
  async function applyFault(fault: Fault, req: http.IncomingMessage, res: http.ServerResponse): Promise<boolean> {
    if (fault.delay_ms) await clock.sleep(fault.delay_ms);
    if (fault.drop) {
      req.socket.destroy();
      return true;
    }
    if (fault.status !== undefined) {
      sendJson(req, res, fault.status, fault.body ?? { code: fault.status, message: 'injected fault' });
      return true;
    }
    return false;
  }

  // requests the HTTP parser refuses get the same JSON {code, message} answer as every other error
  server.on('clientError', (err: Error & { code?: string }, socket) => {
    if (err.code === 'ECONNRESET' || !socket.writable) {
      socket.destroy();
      return;
    }
    socket.end(clientErrorAnswer(err));
  });

  server.on('upgrade', (req, socket, head) => {
    const url = new URL(req.url ?? '/', 'http://testbed');
    journal.add({
      method: 'GET',
      path: url.pathname,
      query: [...url.searchParams.entries()],
      headers: Object.fromEntries(Object.entries(req.headers).map(([k, v]) => [k, Array.isArray(v) ? v.join(', ') : (v ?? '')])),
      contentType: '',
      fields: null,
      json: undefined,
    });
    socket.on('error', () => socket.destroy());
    if (url.pathname !== '/stream') {
      socket.end('HTTP/1.1 404 Not Found\r\nconnection: close\r\n\r\n');
      return;
    }
    const fault = faults.take('GET', url.pathname);
    const go = () => {
      if (fault?.drop) return socket.destroy();
      if (fault?.status !== undefined) {
        const text = JSON.stringify(fault.body ?? { code: fault.status, message: 'injected fault' });
        return socket.end(`HTTP/1.1 ${fault.status} Injected\r\ncontent-type: application/json\r\ncontent-length: ${Buffer.byteLength(text)}\r\nconnection: close\r\n\r\n${text}`);
      }
      streamServer.upgrade(req, socket, head, url.searchParams);
    };
    if (fault?.delay_ms) clock.setTimeout(go, fault.delay_ms);
    else go();
  });

  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port ?? 0, host, () => {
      server.off('error', reject);
      resolve();
    });
  });
  feed.run(tickMs);
  explorer.start();
  const port = (server.address() as AddressInfo).port;
  return {
    port,
    url: `http://${host}:${port}`,
    wsUrl: `ws://${host}:${port}`,
    chainId,
    exchange,
    feed,
    stream: streamServer,
    journal,
    faults,
    clock,
    l1,
    withdrawals,
    social,
    guilds,
    close: () =>
      new Promise<void>((resolve) => {
        feed.stop();
        load.stop();
        exchange.close();
        withdrawals.close();
        agents.reset();
        explorer.stop();
        l1.close();
        funds.close();
        bridges.close();
        streamServer.close();
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
