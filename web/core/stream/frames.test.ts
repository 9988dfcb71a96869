// Frames the exchange should never send, as the stream receives them: none may throw out of the
// socket's message handler, write a prototype key into the store or store a number that is not finite.
import fc from 'fast-check';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MAX_FRAME_BYTES } from './connection';
import { addTxListener, removeTxListener } from './tx_listeners';
import { connect, streamHarness, type FakeSocket, type StreamHarness } from './testing/fakes';

let h: StreamHarness;
let s: FakeSocket;
const txs: unknown[] = [];
const onTx = (tx: unknown) => txs.push(tx);

beforeEach(async () => {
  vi.useFakeTimers();
  vi.setSystemTime(1_700_000_000_000);
  h = streamHarness({ settings: { throttleInterval: null, accountThrottleInterval: null } });
  s = await connect(h);
  txs.length = 0;
  addTxListener(onTx);
});
afterEach(() => {
  removeTxListener(onTx);
  h.store.dispose();
  vi.useRealTimers();
});

/** the global store's data (its actions left out) */
const appData = () => JSON.stringify(h.app.getState());

describe('frames that are dropped', () => {
  it.each<[string, string, Record<string, unknown> | string, boolean]>([
    ['a null type', '', '{"type":null}', false],
    ['an object as type', '', '{"type":{}}', false],
    ['account transactions whose txs are not a list', 'account_tx/5', { type: 'update/account_tx', channel: 'account_tx:5', txs: 5 }, true],
    ['a "__proto__" channel', '', { type: 'subscribed/height', channel: '__proto__', height: 7 }, false],
    ['a "constructor" channel', '', { type: 'subscribed/height', channel: 'constructor', height: 7 }, false],
    ['a "toString" channel', '', { type: 'update/market_stats', channel: 'toString', timestamp: 1, market_stats: { 0: { mark_price: '5' } } }, false],
    ['a height of true', 'height', { type: 'subscribed/height', channel: 'height', height: true }, true],
    ['a height that is an object', 'height', { type: 'update/height', channel: 'height', height: { n: 1 } }, true],
    ['a candle whose time is not a number', 'candle/0/1m', { type: 'update/candle', channel: 'candle:0:1m', candles: [{ t: 'x', o: 1, h: 1, l: 1, c: 1, v: 1, V: 1, i: 1 }] }, true],
    ['a candle without its prices', 'candle/0/1m', { type: 'update/candle', channel: 'candle:0:1m', candles: [{ t: 60_000, v: 1, V: 1, i: 1 }] }, false],
    ['a candle frame without a channel', '', { type: 'update/candle', candles: [{ t: 60_000, o: 1, h: 1, l: 1, c: 1, v: 1, V: 1, i: 1 }] }, false],
    ['an account frame without a channel', '', { type: 'subscribed/account_all_assets', assets: { 1: { balance: '1' } } }, false],
  ])('%s changes nothing and throws nothing', (_name, channel, frame, reported) => {
    if (channel) h.store.getState().subscribeChannel({ type: 'subscribe', channel });
    const before = appData();
    expect(() => s.receiveRaw(typeof frame === 'string' ? frame : JSON.stringify(frame))).not.toThrow();
    vi.advanceTimersByTime(1_000);
    expect(appData()).toBe(before);
    expect(txs).toEqual([]);
    expect(h.captured.map((c) => c.tags.type)).toEqual(reported ? ['transform_ws_message'] : []);
    expect(Object.keys(Object.prototype)).toEqual([]);
  });

  it('a queued account change that cannot be applied is reported; the others of its batch go in', async () => {
    h.store.dispose();
    h = streamHarness({ settings: { accountThrottleInterval: 50 } });
    const socket = await connect(h);
    for (const channel of ['account_all_assets/5', 'account_all_orders/5']) h.store.getState().subscribeChannel({ type: 'subscribe', channel });
    socket.receive({ type: 'subscribed/account_all_assets', channel: 'account_all_assets:5', assets: { 1: { balance: '2' } } });
    // an id that cannot be turned into text: the orders fold throws when the queue runs
    socket.receive({ type: 'update/account_all_orders', channel: 'account_all_orders:5', orders: { 0: [{ order_id: { toString: 1 }, status: 'open' }] } });
    socket.receive({ type: 'update/account_all_assets', channel: 'account_all_assets:5', assets: { 3: { balance: '4' } } });
    expect(() => vi.advanceTimersByTime(50)).not.toThrow();
    expect(Object.keys(h.app.getState().accounts[5].assetBalances ?? {})).toEqual(['1', '3']);
    expect(h.app.getState().accounts[5].activeOrders).toBeUndefined();
    expect(h.captured.map((c) => c.tags.type)).toEqual(['transform_ws_message']);
  });

  it('a frame over the size limit is dropped unread and reported with its size and the limit', () => {
    h.store.getState().subscribeHeight();
    const pad = 'x'.repeat(10 * 1024 * 1024);
    const text = JSON.stringify({ type: 'subscribed/height', channel: 'height', height: 9, pad });
    const parse = vi.spyOn(JSON, 'parse');
    s.receiveRaw(text);
    const bytes = new TextEncoder().encode(text);
    s.receiveRaw(bytes.buffer);
    expect(parse).not.toHaveBeenCalled();
    parse.mockRestore();
    expect(h.app.getState().height).not.toBe(9);
    expect(h.captured).toHaveLength(2);
    for (const c of h.captured) {
      expect(c.tags).toEqual({ type: 'transform_ws_message' });
      expect(String(c.error)).toContain(`${text.length} bytes`);
      expect(String(c.error)).toContain(`${MAX_FRAME_BYTES}`);
    }
  });

  it('a frame just under the limit is read', () => {
    h.store.getState().subscribeHeight();
    const head = JSON.stringify({ type: 'subscribed/height', channel: 'height', height: 9, pad: '' });
    s.receiveRaw(head.replace('"pad":""', `"pad":"${'x'.repeat(MAX_FRAME_BYTES - head.length)}"`));
    expect(h.captured).toEqual([]);
    expect(h.app.getState().height).toBe(9);
  });
});

// ---------------------------------------------------------------- any frame

const PROTO_KEYS = ['__proto__', 'constructor', 'toString'];
const ACCOUNT = 5;

/** a number as the exchange may send it, or something that only looks like one */
const numLike = fc.oneof(
  { weight: 6, arbitrary: fc.double({ min: -1e9, max: 1e9, noNaN: true }) },
  { weight: 4, arbitrary: fc.double({ min: -1e9, max: 1e9, noNaN: true }).map(String) },
  { weight: 2, arbitrary: fc.constantFrom<unknown>('', ' ', 'x', 'NaN', 'Infinity', '-Infinity', '1e400', '0x10', true, false, null, {}, [], [1], NaN, Infinity, -Infinity, 1e308) },
);
/** a list or a map where it belongs, or now and then something else */
const shaped = <T>(arb: fc.Arbitrary<T>): fc.Arbitrary<unknown> =>
  fc.oneof({ weight: 9, arbitrary: arb as fc.Arbitrary<unknown> }, { weight: 1, arbitrary: fc.constantFrom<unknown>(5, 'x', null, true, {}, [], [7]) });
const list = <T>(arb: fc.Arbitrary<T>) => shaped(fc.array(arb, { maxLength: 4 }));
/** a map of ids, whose keys are now and then no ids at all */
const byId = <T>(arb: fc.Arbitrary<T>) => shaped(fc.dictionary(fc.constantFrom('0', '1', '3', '0', '1', '3', ...PROTO_KEYS, 'x', '-1', '1.5'), arb, { maxKeys: 3 }));
const some = <T extends Record<string, fc.Arbitrary<unknown>>>(model: T) => fc.record(model, { requiredKeys: [] });

const level = some({ price: numLike, size: numLike });
const trade = some({
  trade_id: fc.nat(50),
  type: fc.constantFrom('trade', 'liquidation', 'deleverage'),
  market_id: fc.constantFrom(0, 1),
  market_kind: fc.constantFrom('perps', 'spot', 'bo'),
  size: numLike,
  price: numLike,
  usd_amount: numLike,
  taker_fee: numLike,
  ask_account_pnl: numLike,
});
const candle = some({ t: fc.oneof(fc.nat(5).map((n) => n * 60_000), numLike), o: numLike, h: numLike, l: numLike, c: numLike, v: numLike, V: numLike, i: numLike, O: numLike, C: numLike });
const stats = some({ mark_price: numLike, index_price: numLike, last_trade_price: numLike, daily_quote_token_volume: numLike, daily_price_change: numLike, open_interest: numLike, status: fc.constantFrom('active', 'settled') });
const order = some({
  order_id: fc.oneof(fc.nat(9), fc.constantFrom('1', '2')),
  status: fc.constantFrom('open', 'pending', 'filled', 'canceled'),
  market_index: fc.constantFrom(0, 1),
  market_kind: fc.constantFrom('perps', 'bo'),
  price: numLike,
  trigger_price: numLike,
  remaining_base_amount: numLike,
});
const position = some({
  market_id: fc.constantFrom(0, 1),
  sign: fc.constantFrom(1, -1),
  position: numLike,
  avg_entry_price: numLike,
  allocated_margin: numLike,
  initial_margin_fraction: numLike,
  margin_mode: fc.constantFrom(0, 1),
  margin_set_flag: fc.boolean(),
  total_funding_paid_out: numLike,
});
const share = some({ public_pool_index: fc.nat(3), shares_amount: numLike, principal_amount: numLike, entry_timestamp: numLike });
const rfq = some({
  id: fc.oneof(fc.nat(3), numLike, fc.constant('__proto__')),
  market_index: fc.oneof(fc.constantFrom(0, 1), numLike, fc.constantFrom(...PROTO_KEYS)),
  account_index: fc.constant(ACCOUNT),
  status: fc.constantFrom('opened', 'order_created', 'closed'),
  base_amount: numLike,
  quote_amount: numLike,
});

/** kind, the channel its frames come on (subscribed beforehand), and its fields */
const KINDS: [string, string, Record<string, fc.Arbitrary<unknown>>][] = [
  ['order_book', 'order_book@tier2/0', { order_book: shaped(some({ asks: list(level), bids: list(level) })) }],
  ['trade_fe', 'trade_fe/0', { trades: list(trade), liquidation_trades: list(trade) }],
  ['candle', 'candle/0/1m', { timestamp: numLike, candles: list(candle) }],
  ['mark_price_candle', 'mark_price_candle/0/1m', { timestamp: numLike, candles: list(candle) }],
  ['market_stats', 'market_stats/all', { timestamp: numLike, market_stats: byId(stats) }],
  ['spot_market_stats', 'spot_market_stats/all', { timestamp: numLike, spot_market_stats: byId(stats) }],
  ['bo_market_stats', 'bo_market_stats/all', { bo_market_stats: byId(stats) }],
  ['asset_stats', 'asset_stats/all', { asset_stats: byId(some({ index_price: numLike, total_supplied: numLike })) }],
  ['up_down_candle', 'up_down_candle/btc/1h/1s', { candles: list(some({ timestamp: numLike, open: numLike, high: numLike, low: numLike, close: numLike })) }],
  ['account_all_trades', `account_all_trades/${ACCOUNT}`, { total_volume: numLike, trades: byId(list(trade)) }],
  [
    'account_all_positions_fe',
    `account_all_positions_fe/${ACCOUNT}`,
    {
      positions: byId(position),
      bo_positions: byId(some({ entry_quote: numLike, sign: numLike, size: numLike, avg_entry_price: numLike })),
      shares: list(share),
      last_funding_round: byId(numLike),
      last_funding_discount: byId(numLike),
    },
  ],
  ['account_all_orders', `account_all_orders/${ACCOUNT}`, { orders: byId(list(order)) }],
  ['account_all_assets', `account_all_assets/${ACCOUNT}`, { assets: byId(some({ balance: numLike, locked_balance: numLike, margin_balance: numLike, margin_mode: fc.constantFrom('enabled', 'disabled') })) }],
  ['account_spot_avg_entry_prices', `account_spot_avg_entry_prices/${ACCOUNT}`, { avg_entry_prices: byId(some({ avg_entry_price: numLike, asset_size: numLike })) }],
  ['rfq', 'rfq', { rfqs: list(rfq) }],
  ['pool_info', `pool_info/${ACCOUNT}`, { pool_info: shaped(some({ operator_fee: numLike, min_operator_share_rate: numLike, status: fc.nat(1) })) }],
  ['live_points', `live_points/${ACCOUNT}`, { total_live_points: numLike }],
  ['height', 'height', { height: numLike }],
  ['notification', `notification/${ACCOUNT}`, { notifs: list(some({ id: fc.string(), kind: fc.constantFrom('liquidation', 'announcement'), content: shaped(some({ size: numLike, usdc_amount: numLike })) })) }],
  ['agent', `agent/${ACCOUNT}`, { history: list(some({ question: fc.string(), answer: fc.string(), timestamp: numLike })), pending: shaped(some({ question: fc.string(), timestamp: numLike })), answer: fc.string(), response_ms: numLike }],
  ['account_tx', `account_tx/${ACCOUNT}`, { txs: list(some({ hash: fc.string(), status: fc.nat(3) })) }],
];

const channelOf = (channel: string) =>
  fc.oneof({ weight: 8, arbitrary: fc.constant<string | undefined>(channel.replace(/\//g, ':')) }, { weight: 2, arbitrary: fc.constantFrom<string | undefined>(undefined, channel, ...PROTO_KEYS) });

const kindFrame = fc.constantFrom(...KINDS).chain(([kind, channel, model]) =>
  fc
    .record({ head: fc.constantFrom('subscribed', 'update'), channel: channelOf(channel), body: some(model) })
    .map(({ head, channel: ch, body }) => ({ type: `${head}/${kind}`, ...(ch === undefined ? {} : { channel: ch }), ...body })),
);
const otherFrame = fc.oneof(
  fc.record({ type: fc.constantFrom<unknown>(null, {}, 5, 'ack/agent', 'connected', 'ping', 'pong', 'update/unknown', 'subscribed'), channel: channelOf(`agent/${ACCOUNT}`) }, { requiredKeys: ['type'] }),
  fc.record({ error: some({ code: fc.constantFrom<unknown>(29500, 66001, 66002, 500, 'x'), message: fc.string() }) }),
);
const frame = fc.record({ message: fc.oneof({ weight: 9, arbitrary: kindFrame }, { weight: 1, arbitrary: otherFrame }), binary: fc.boolean() });

/** paths in the state holding a number that is not finite, a prototype key or an object of another kind */
function faultsIn(root: unknown): string[] {
  const out: string[] = [];
  const seen = new Set<object>();
  const stack: [unknown, string][] = [[root, '$']];
  while (stack.length > 0) {
    const [v, path] = stack.pop()!;
    if (typeof v === 'number') {
      if (!Number.isFinite(v)) out.push(`${path} = ${v}`);
      continue;
    }
    if (v === null || typeof v !== 'object' || seen.has(v)) continue;
    seen.add(v);
    if (v instanceof Set || v instanceof Map) {
      for (const [k, x] of v.entries()) stack.push([k, `${path}{key}`], [x, `${path}{}`]);
      continue;
    }
    const proto: unknown = Object.getPrototypeOf(v);
    if (proto !== Object.prototype && proto !== Array.prototype && proto !== null) {
      out.push(`${path} has a foreign prototype`);
      continue;
    }
    for (const k of Object.keys(v)) {
      if (PROTO_KEYS.includes(k)) out.push(`${path}.${k}`);
      stack.push([(v as Record<string, unknown>)[k], `${path}.${k}`]);
    }
  }
  return out;
}

describe('any frame', () => {
  it('throws nothing out of the socket or the store timers, writes no prototype key and stores only finite numbers', async () => {
    const prototypeMembers = Object.getOwnPropertyNames(Object.prototype);
    await fc.assert(
      fc.asyncProperty(fc.array(frame, { minLength: 1, maxLength: 12 }), async (frames) => {
        const p = streamHarness({ app: { accountIndex: ACCOUNT }, settings: { boEnabled: true } });
        try {
          const socket = await connect(p);
          p.store.getState().subscribeMarket(0);
          for (const [, channel] of KINDS) p.store.getState().subscribeChannel({ type: 'subscribe', channel });
          for (const { message, binary } of frames) {
            if (binary) socket.receiveBinary(message);
            else socket.receive(message);
            vi.advanceTimersByTime(60);
          }
          vi.advanceTimersByTime(1_000);
          expect(faultsIn(p.app.getState())).toEqual([]);
          expect(Object.keys(p.store.getState().channels).filter((k) => PROTO_KEYS.includes(k))).toEqual([]);
          expect(Object.getOwnPropertyNames(Object.prototype)).toEqual(prototypeMembers);
        } finally {
          p.store.dispose();
        }
      }),
      { numRuns: 150 },
    );
  });
});
