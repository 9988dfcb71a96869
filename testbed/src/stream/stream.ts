import type http from 'node:http';
import type { Duplex } from 'node:stream';
import { randomUUID } from 'node:crypto';
import { WebSocketServer, type WebSocket, type RawData } from 'ws';
import { ExchangeError } from '../errors.ts';
import { accountRecord, isLive, type Exchange } from '../exchange.ts';
import { fmt } from '../decimal.ts';
import type { MarketFeed } from '../feed.ts';
import type { Journal } from '../control/control_state.ts';
import { toJson, toMsgpack } from '../wire.ts';
import { RESOLUTIONS } from '../markets.ts';
import { Clock } from '../clock.ts';
import type { AgentDesk } from '../assistant.ts';
import { UP_DOWN_RESOLUTIONS, UP_DOWN_SNAPSHOT_SECONDS, parseDurationLabel, upDownCandleAt, upDownMarket, type UpDownCandle } from '../up_down.ts';

/**
 * The stream at /stream: JSON or MessagePack frames, subscriptions answered by "subscribed/<kind>"
 * snapshots and followed by "update/<kind>" changes, ping and pong both ways, error frames
 * {error: {code, message}}.
 */

export type Encoding = 'json' | 'msgpack';

export interface StreamSettings {
  /** leave subscribe frames unanswered */
  ignoreSubscribes: boolean;
  /** answer client pings with pong */
  answerPings: boolean;
  /** separator of channel names in server frames: ":" (default) or "/" */
  separator: ':' | '/';
  /** interval of server pings; 0 = none */
  pingIntervalMs: number;
}

export const defaultStreamSettings = (): StreamSettings => ({ ignoreSubscribes: false, answerPings: true, separator: ':', pingIntervalMs: 30_000 });

/** Account channels: the part after the kind is the account index. */
const ACCOUNT_KINDS = new Set([
  'account_tx',
  'account_all_orders',
  'account_all_positions_fe',
  'account_all_trades',
  'account_all_assets',
  'account_spot_avg_entry_prices',
  'notification',
  'agent',
  'live_points',
]);
/** account channels a public pool's followers read without a token */
const POOL_READABLE = new Set(['account_all_positions_fe', 'account_all_trades', 'account_all_assets', 'account_spot_avg_entry_prices']);

/** Subscriptions one connection may hold. */
export const MAX_SUBSCRIPTIONS = 500;

/** If more than this is waiting on a socket, further updates to it are dropped (and counted). */
const MAX_BUFFERED_BYTES = 8 * 1024 * 1024;

interface Conn {
  id: number;
  ws: WebSocket;
  encoding: Encoding;
  sessionId: string;
  /** canonical channel -> the channel name as the client wrote it */
  subs: Map<string, string>;
  sent: number;
  dropped: number;
}

export interface ParsedChannel {
  /** "kind/arg/..." with "/" separators and no "@" qualifier */
  canonical: string;
  kind: string;
  args: string[];
}

export function parseChannel(name: string): ParsedChannel | undefined {
  if (typeof name !== 'string' || name.length === 0 || name.length > 200) return undefined;
  const parts = name.replace(/:/g, '/').split('/');
  const kind = parts[0].split('@')[0];
  if (!/^[a-z_]+$/.test(kind) || parts.slice(1).some((p) => p === '')) return undefined;
  return { canonical: [kind, ...parts.slice(1)].join('/'), kind, args: parts.slice(1) };
}

export class StreamServer {
  readonly wss = new WebSocketServer({ noServer: true, maxPayload: 1024 * 1024 });
  readonly conns = new Set<Conn>();
  private subscribers = new Map<string, Set<Conn>>();
  private nextId = 1;
  private pingTimer: NodeJS.Timeout | undefined;
  settings = defaultStreamSettings();
  /** the AI agent behind "agent/<account>" (answers come back through `agentOutlet`) */
  agents: AgentDesk | undefined;
  /** the live-points total of an account, behind "live_points/<account>" (0 without a source) */
  livePoints: ((account: number) => number) | undefined;
  /** per account, the connection that asked its pending question */
  private agentAskers = new Map<number, Conn>();

  constructor(
    private exchange: Exchange,
    private feed: MarketFeed,
    private journal: Journal,
    private clock: Clock = new Clock(),
  ) {
    this.schedulePings();
  }

  configure(s: Partial<StreamSettings>): void {
    this.settings = { ...this.settings, ...s };
    this.schedulePings();
  }

  private schedulePings(): void {
    if (this.pingTimer) clearInterval(this.pingTimer);
    this.pingTimer = undefined;
    if (this.settings.pingIntervalMs > 0) {
      this.pingTimer = setInterval(() => {
        for (const c of this.conns) this.send(c, { type: 'ping' });
      }, this.settings.pingIntervalMs);
      this.pingTimer.unref();
    }
  }

  /** canonical channels of a kind that have subscribers */
  channelsOf(kind: string): string[] {
    return [...this.subscribers.entries()].filter(([k, v]) => v.size > 0 && k.startsWith(kind + '/')).map(([k]) => k);
  }

  /** Accepts an upgrade of /stream; `query` is the request's query string. */
  upgrade(req: http.IncomingMessage, socket: Duplex, head: Buffer, query: URLSearchParams): void {
    const encoding = (query.get('encoding') ?? 'json').toLowerCase();
    if (encoding !== 'json' && encoding !== 'msgpack') {
      socket.end('HTTP/1.1 400 Bad Request\r\ncontent-type: application/json\r\nconnection: close\r\n\r\n' + JSON.stringify({ code: 20001, message: 'invalid param: encoding must be json or msgpack' }));
      return;
    }
    this.wss.handleUpgrade(req, socket, head, (ws) => this.attach(ws, encoding as Encoding, query));
  }

  private attach(ws: WebSocket, encoding: Encoding, query: URLSearchParams): void {
    const conn: Conn = { id: this.nextId++, ws, encoding, sessionId: randomUUID(), subs: new Map(), sent: 0, dropped: 0 };
    this.conns.add(conn);
    ws.on('message', (data, isBinary) => this.onFrame(conn, data, isBinary));
    ws.on('close', () => this.detach(conn));
    ws.on('error', () => this.detach(conn));
    this.send(conn, { type: 'connected', session_id: conn.sessionId });
    const auth = query.get('auth');
    if (auth) {
      try {
        this.exchange.checkAuthToken(auth);
      } catch (e) {
        this.sendError(conn, e instanceof ExchangeError ? e : new ExchangeError(20013));
      }
    }
  }

  private detach(conn: Conn): void {
    if (!this.conns.delete(conn)) return;
    for (const ch of conn.subs.keys()) this.subscribers.get(ch)?.delete(conn);
    conn.subs.clear();
  }

  closeAll(code = 1001, reason = 'closed by the testbed'): number {
    const n = this.conns.size;
    for (const c of [...this.conns]) {
      c.ws.close(code, reason);
      this.detach(c);
    }
    return n;
  }

  terminateAll(): void {
    for (const c of [...this.conns]) {
      c.ws.terminate();
      this.detach(c);
    }
  }

  close(): void {
    if (this.pingTimer) clearInterval(this.pingTimer);
    this.terminateAll();
    this.wss.close();
  }

  private wireName(clientName: string): string {
    return this.settings.separator === ':' ? clientName.replace(/\//g, ':') : clientName.replace(/:/g, '/');
  }

  private encode(conn: Conn, msg: unknown): string | Buffer {
    return conn.encoding === 'json' ? toJson(msg) : toMsgpack(msg);
  }

  private send(conn: Conn, msg: unknown): void {
    if (conn.ws.readyState !== conn.ws.OPEN) return;
    conn.ws.send(this.encode(conn, msg), { binary: conn.encoding === 'msgpack' });
    conn.sent++;
  }

  private sendError(conn: Conn, e: ExchangeError): void {
    this.send(conn, { error: { code: e.code, message: e.message } });
  }

  /**
   * Sends update/<kind> (or subscribed/<kind> for a snapshot) on a canonical channel to every
   * subscriber, each in its own encoding and channel name. Answers the number of frames sent.
   */
  publish(channel: string, kind: string, payload: Record<string, unknown>, snapshot = false): number {
    const subs = this.subscribers.get(channel);
    if (!subs || subs.size === 0) return 0;
    let sent = 0;
    const cache = new Map<string, string | Buffer>();
    for (const c of subs) {
      if (c.ws.readyState !== c.ws.OPEN) continue;
      if (c.ws.bufferedAmount > MAX_BUFFERED_BYTES) {
        c.dropped++;
        continue;
      }
      const name = this.wireName(c.subs.get(channel) ?? channel);
      const key = `${c.encoding} ${name}`;
      let frame = cache.get(key);
      if (frame === undefined) {
        frame = this.encode(c, { channel: name, type: `${snapshot ? 'subscribed' : 'update'}/${kind}`, ...payload });
        cache.set(key, frame);
      }
      c.ws.send(frame, { binary: c.encoding === 'msgpack' });
      c.sent++;
      sent++;
    }
    return sent;
  }

  private onFrame(conn: Conn, data: RawData, isBinary: boolean): void {
    const text = isBinary ? '' : data.toString();
    let msg: Record<string, unknown> | undefined;
    try {
      const v = JSON.parse(text) as unknown;
      if (v !== null && typeof v === 'object' && !Array.isArray(v)) msg = v as Record<string, unknown>;
    } catch {
      msg = undefined;
    }
    this.journal.add({ method: 'WS', path: '/stream', query: [], headers: {}, contentType: isBinary ? 'binary' : 'text', fields: null, json: msg ?? text, connection: conn.id });
    if (!msg) return this.sendError(conn, new ExchangeError(30007, 'Invalid Data: frames are JSON objects'));
    switch (msg.type) {
      case 'ping':
        if (this.settings.answerPings) this.send(conn, { type: 'pong' });
        return;
      case 'pong':
        return;
      case 'subscribe':
        if (this.settings.ignoreSubscribes) return;
        return this.subscribe(conn, msg);
      case 'unsubscribe':
        return this.unsubscribe(conn, msg);
      case 'jsonapi/agent':
        return this.askAgent(conn, msg);
      default:
        return this.sendError(conn, new ExchangeError(30001, `Invalid Type: ${String(msg.type)}`));
    }
  }

  private subscribe(conn: Conn, msg: Record<string, unknown>): void {
    const name = msg.channel;
    const ch = typeof name === 'string' ? parseChannel(name) : undefined;
    if (!ch || typeof name !== 'string') return this.sendError(conn, new ExchangeError(30005, `Invalid Channel: ${String(name)}`));
    if (conn.subs.has(ch.canonical)) return this.sendError(conn, new ExchangeError(30003, `Already Subscribed to ${name}`));
    if (conn.subs.size >= MAX_SUBSCRIPTIONS) return this.sendError(conn, new ExchangeError(23001, `too many subscriptions (at most ${MAX_SUBSCRIPTIONS})`));
    let snapshot: Record<string, unknown> | undefined;
    try {
      snapshot = this.snapshot(ch, msg.auth);
    } catch (e) {
      return this.sendError(conn, e instanceof ExchangeError ? e : new ExchangeError(30012, 'Failed to subscribe'));
    }
    if (!snapshot) return this.sendError(conn, new ExchangeError(30005, `Invalid Channel: ${name}`));
    conn.subs.set(ch.canonical, name);
    let set = this.subscribers.get(ch.canonical);
    if (!set) this.subscribers.set(ch.canonical, (set = new Set()));
    set.add(conn);
    this.send(conn, { channel: this.wireName(name), type: `subscribed/${ch.kind}`, ...snapshot });
  }

  /** {type "jsonapi/agent", channel "agent/<account>", auth, data {id, question}}: "ack/agent", later the answer */
  private askAgent(conn: Conn, msg: Record<string, unknown>): void {
    const name = msg.channel;
    const ch = typeof name === 'string' ? parseChannel(name) : undefined;
    if (!ch || typeof name !== 'string' || ch.kind !== 'agent' || ch.args.length !== 1 || !/^\d+$/.test(ch.args[0])) {
      return this.sendError(conn, new ExchangeError(30005, `Invalid Channel: ${String(name)}`));
    }
    const account = Number(ch.args[0]);
    const wire = this.wireName(name);
    try {
      if (!this.exchange.accounts.has(account)) throw new ExchangeError(21100, `account not found: ${account}`);
      if (typeof msg.auth !== 'string' || msg.auth === '') throw new ExchangeError(20013, 'invalid auth: this channel needs an auth token');
      this.exchange.checkAuthToken(msg.auth, account);
      if (!this.agents) throw new ExchangeError(29500, 'the agent is not running');
      const data = msg.data as Record<string, unknown> | undefined;
      this.agents.ask(account, data && typeof data === 'object' ? data.question : undefined);
    } catch (e) {
      const err = e instanceof ExchangeError ? e : new ExchangeError(29500, 'internal server error');
      return this.send(conn, { channel: wire, error: { code: err.code, message: err.message } });
    }
    this.agentAskers.set(account, conn);
    this.send(conn, { channel: wire, type: 'ack/agent' });
  }

  /** Where the agent's answers and errors go: the account channel's subscribers and the asker. */
  readonly agentOutlet = {
    answer: (account: number, channel: string | null, payload: Record<string, unknown>) =>
      this.toAgentListeners(account, channel, (c, name) => ({ ...(name === null ? {} : { channel: name }), type: 'update/agent', ...payload })),
    error: (account: number, channel: string | null, error: { code: number; message: string }) =>
      this.toAgentListeners(account, channel, (c, name) => ({ ...(name === null ? {} : { channel: name }), error })),
  };

  private toAgentListeners(account: number, channel: string | null, frame: (c: Conn, name: string | null) => Record<string, unknown>): void {
    const canonical = `agent/${account}`;
    const targets = new Set(this.subscribers.get(canonical) ?? []);
    const asker = this.agentAskers.get(account);
    this.agentAskers.delete(account);
    if (asker && this.conns.has(asker)) targets.add(asker);
    for (const c of targets) {
      const own = c.subs.get(canonical) ?? canonical;
      const name = channel === null ? null : this.wireName(channel === canonical ? own : channel);
      this.send(c, frame(c, name));
    }
  }

  private unsubscribe(conn: Conn, msg: Record<string, unknown>): void {
    const name = msg.channel;
    const ch = typeof name === 'string' ? parseChannel(name) : undefined;
    if (!ch || typeof name !== 'string' || !conn.subs.has(ch.canonical)) {
      return this.sendError(conn, new ExchangeError(30002, `Not Subscribed to ${String(name)}`));
    }
    conn.subs.delete(ch.canonical);
    this.subscribers.get(ch.canonical)?.delete(conn);
    this.send(conn, { channel: this.wireName(name), type: `unsubscribed/${ch.kind}` });
  }

  private snapshot(ch: ParsedChannel, auth: unknown): Record<string, unknown> | undefined {
    if (ACCOUNT_KINDS.has(ch.kind)) return this.accountSnapshot(ch, auth);
    if (ch.kind === 'rfq') {
      if (ch.args.length !== 0) return undefined;
      if (typeof auth !== 'string') throw new ExchangeError(20013, 'invalid auth: this channel needs an auth token');
      const account = this.exchange.checkAuthToken(auth);
      return { rfqs: this.exchange.venue.rfq?.list(account, 'opened') ?? [] };
    }
    if (ch.kind === 'candle') {
      const [market, resolution] = ch.args;
      const sim = this.feed.sims.get(Number(market));
      const interval = RESOLUTIONS[resolution ?? ''];
      if (ch.args.length !== 2 || !sim || !/^\d+$/.test(market) || !interval) return undefined;
      return { timestamp: Date.now(), candles: [this.liveCandle(Number(market), resolution)] };
    }
    if (ch.kind === 'mark_price_candle') {
      const [market, resolution] = ch.args;
      if (ch.args.length !== 2 || !this.feed.sims.has(Number(market)) || !/^\d+$/.test(market) || !RESOLUTIONS[resolution ?? '']) return undefined;
      return { timestamp: Date.now(), candles: [this.liveMarkCandle(Number(market), resolution)] };
    }
    if (ch.kind === 'up_down_candle') {
      if (ch.args.length !== 3 || !this.upDownValid(ch.args)) return undefined;
      return { candles: this.upDownCandles(ch.args, Math.ceil(UP_DOWN_SNAPSHOT_SECONDS / UP_DOWN_RESOLUTIONS[ch.args[2]])) };
    }
    if (ch.kind === 'pool_info') {
      if (ch.args.length !== 1 || !/^\d+$/.test(ch.args[0])) return undefined;
      const acc = this.exchange.accounts.get(Number(ch.args[0]));
      if (!acc) throw new ExchangeError(21100, `account not found: ${ch.args[0]}`);
      return { pool_info: accountRecord(acc, this.exchange.venue).pool_info };
    }
    if (ch.kind === 'bo_market_stats') {
      if (ch.args.length !== 1 || ch.args[0] !== 'all') return undefined;
      const bo = this.exchange.venue.bo;
      if (!bo) return { bo_market_stats: {} };
      bo.listedMarkets();
      bo.advance();
      return { bo_market_stats: bo.allStats() };
    }
    if ((ch.kind === 'order_book' || ch.kind === 'trade_fe') && ch.args.length === 1 && /^\d+$/.test(ch.args[0])) {
      const bo = this.exchange.venue.bo;
      const id = Number(ch.args[0]);
      if (bo?.isBoMarket(id)) return ch.kind === 'order_book' ? bo.bookSnapshot(id) : { trades: [], liquidation_trades: [] };
    }
    return this.feed.snapshot(ch.kind, ch.args.length === 1 ? ch.args[0] : ch.args.length === 0 ? undefined : '\u0000');
  }

  private upDownValid([symbol, label, resolution]: string[]): boolean {
    return upDownMarket(symbol) !== undefined && parseDurationLabel(label) !== undefined && UP_DOWN_RESOLUTIONS[resolution] !== undefined;
  }

  /**
   * The last `count` candles of an `up_down_candle` channel's arguments (symbol, duration label,
   * resolution), the running one last.
   */
  upDownCandles([symbol, label, resolution]: string[], count: number): UpDownCandle[] {
    const def = upDownMarket(symbol);
    const step = UP_DOWN_RESOLUTIONS[resolution];
    if (!def || !step) throw new Error('unknown up/down channel');
    const last = Math.floor(this.clock.nowSec() / step) * step;
    const out: UpDownCandle[] = [];
    for (let t = last - (count - 1) * step; t <= last; t += step) out.push(upDownCandleAt(def, this.feed.seed, label, resolution, t, this.feed.sims.get(def.market_id)?.tape?.scale));
    return out;
  }

  /** the mark-price candle of the current interval: the trade candle's prices, `sc` its close */
  liveMarkCandle(market: number, resolution: string): Record<string, unknown> {
    const c = this.liveCandle(market, resolution);
    return { t: c.t, o: c.o, h: c.h, l: c.l, c: c.c, sc: c.c };
  }

  /** the candle of the current interval, its close at the market's last trade */
  liveCandle(market: number, resolution: string): Record<string, unknown> {
    const sim = this.feed.sims.get(market);
    const interval = RESOLUTIONS[resolution];
    if (!sim || !interval) throw new Error('unknown candle channel');
    const start = Math.floor(this.clock.nowMs() / interval) * interval;
    const bar = this.feed.candle(sim.def, interval, start);
    return { ...bar };
  }

  private accountSnapshot(ch: ParsedChannel, auth: unknown): Record<string, unknown> | undefined {
    if (ch.args.length !== 1 || !/^\d+$/.test(ch.args[0])) return undefined;
    const index = Number(ch.args[0]);
    const acc = this.exchange.accounts.get(index);
    if (!acc) throw new ExchangeError(21100, `account not found: ${index}`);
    const poolOpen = POOL_READABLE.has(ch.kind) && (acc.account_type === 2 || acc.account_type === 3) && auth === undefined;
    if (!poolOpen) {
      if (typeof auth !== 'string' || auth === '') throw new ExchangeError(20013, 'invalid auth: this channel needs an auth token');
      this.exchange.checkAuthToken(auth, index);
    }
    const venue = this.exchange.venue;
    switch (ch.kind) {
      case 'account_tx':
        return { txs: [] };
      case 'account_all_orders': {
        const orders: Record<string, unknown[]> = {};
        for (const o of acc.orders.values()) if (isLive(o.status)) (orders[String(o.market_index)] ??= []).push(venue.orderRecord(o));
        return { orders };
      }
      case 'account_all_positions_fe':
        return {
          positions: Object.fromEntries(venue.positionRecords(acc).map((p) => [String(p.market_id), p])),
          bo_positions: Object.fromEntries((venue.bo?.positionRecords(acc.index) ?? []).map((p) => [String(p.market_id), p])),
          shares: venue.pools?.sharesOf(acc.index) ?? [],
        };
      case 'account_all_trades': {
        const trades: Record<string, unknown[]> = {};
        for (let k = acc.ledger.trades.length - 1; k >= 0; k--) {
          const t = acc.ledger.trades[k];
          const list = (trades[String(t.market_id)] ??= []);
          if (list.length < 50) list.push(t);
        }
        return { trades, total_volume: Number(fmt(acc.ledger.volume, 6)) };
      }
      case 'account_all_assets':
        return { assets: Object.fromEntries(venue.assetRecords(acc).map((a) => [String(a.asset_id), a])) };
      case 'account_spot_avg_entry_prices':
        return { avg_entry_prices: Object.fromEntries([...acc.ledger.spotEntry.keys()].map((a) => [String(a), venue.spotEntryRecord(acc, a)])) };
      case 'notification':
        return { notifs: [] };
      case 'agent':
        return this.agents?.snapshot(index) ?? { history: [] };
      case 'live_points':
        return { total_live_points: this.livePoints?.(index) ?? 0 };
      default:
        return undefined;
    }
  }

  stats(): { connections: { id: number; encoding: Encoding; channels: string[]; sent: number; dropped: number; buffered: number }[] } {
    return {
      connections: [...this.conns].map((c) => ({ id: c.id, encoding: c.encoding, channels: [...c.subs.values()], sent: c.sent, dropped: c.dropped, buffered: c.ws.bufferedAmount })),
    };
  }
}
