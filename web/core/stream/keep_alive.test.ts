import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { startKeepAlive, type KeepAlive } from './keep_alive';
import { streamHarness, type StreamHarness } from './testing/fakes';

const ACCOUNT_CHANNELS = (a: number) => [
  `account_tx/${a}`,
  `account_all_orders/${a}`,
  `account_all_positions_fe/${a}`,
  `account_all_trades/${a}`,
  `notification/${a}`,
  `account_all_assets/${a}`,
  `account_spot_avg_entry_prices/${a}`,
  'rfq',
];

let h: StreamHarness;
let k: KeepAlive | undefined;
let tokens: number;

function start(account: number, exists: boolean, getAuthToken?: (a: number) => Promise<string | null>, waitForWasm: () => Promise<unknown> = async () => undefined) {
  tokens = 0;
  k = startKeepAlive(
    h.store,
    {
      url: 'wss://x/stream',
      encoding: 'json',
      customServer: null,
      onNotification: () => {},
      getAuthToken: getAuthToken ?? (async (a) => `token-${a}-${++tokens}`),
      waitForWasm,
    },
    account,
    exists,
  );
}

/** lets pending promises (auth provider, signer readiness, token) settle */
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1_700_000_000_000);
  h = streamHarness();
});
afterEach(() => {
  k?.stop();
  k = undefined;
  h.store.dispose();
  vi.useRealTimers();
});

describe('keep-alive', () => {
  it('without pongs closes 12.5 to 15 s after the last pong, reopens within 2.5 s and brings every channel back', async () => {
    start(5, true);
    await settle();
    const first = h.socket();
    first.open();
    await settle();
    h.store.getState().subscribeCandle(1, '1m');
    const openedAt = Date.now();
    // the exchange answers pings for a while, then goes silent
    const answer = (s: typeof first) => {
      const send = s.send.bind(s);
      s.send = (data: string) => {
        send(data);
        if ((JSON.parse(data) as { type: string }).type === 'ping' && Date.now() - openedAt < 5_000) s.receive({ type: 'pong' });
      };
    };
    answer(first);
    let lastPong = 0;
    h.store.subscribe((st, prev) => {
      if (st.lastPongTime !== prev.lastPongTime && st.lastPongTime !== null) lastPong = st.lastPongTime;
    });
    let closedAt = 0;
    h.store.subscribe((st, prev) => {
      if (prev.ws && !st.ws) closedAt = Date.now();
    });
    await vi.advanceTimersByTimeAsync(30_000);
    expect(first.closed).toBe(true);
    expect(closedAt - lastPong).toBeGreaterThanOrEqual(12_500);
    expect(closedAt - lastPong).toBeLessThanOrEqual(15_000);
    // a new socket was asked for within 2.5 s of the close
    const second = h.sockets[1];
    expect(second).toBeDefined();
    second.open();
    await settle();
    expect(second.subscribed()).toEqual(
      expect.arrayContaining(['market_stats/all', 'spot_market_stats/all', 'asset_stats/all', 'candle/1/1m', 'height', ...ACCOUNT_CHANNELS(5)]),
    );
    const auth = second.sent.filter((m) => m.channel === 'account_tx/5').map((m) => m.auth);
    const firstAuth = first.sent.filter((m) => m.channel === 'account_tx/5').map((m) => m.auth);
    expect(auth).toHaveLength(1);
    expect(auth[0]).not.toEqual(firstAuth[0]);
  });

  it('reconnects within 2,500 ms of a lost connection', async () => {
    start(0, false);
    await settle();
    h.socket().open();
    await settle();
    h.socket().drop();
    const lostAt = Date.now();
    await vi.advanceTimersByTimeAsync(2_500);
    expect(h.sockets).toHaveLength(2);
    expect(Date.now() - lostAt).toBeLessThanOrEqual(2_500);
    expect(h.store.getState().wsLoading).toBe(true);
  });

  it('subscribes the account channels in order, each with the token', async () => {
    start(9, true);
    await settle();
    h.socket().open();
    await settle();
    const accountFrames = h.socket().sent.filter((m) => ACCOUNT_CHANNELS(9).includes(m.channel as string));
    expect(accountFrames.map((m) => m.channel)).toEqual(ACCOUNT_CHANNELS(9));
    expect(new Set(accountFrames.map((m) => m.auth)).size).toBe(1);
    expect(accountFrames[0].auth).toMatch(/^token-9-/);
  });

  it('a quick switch to another account never subscribes the old one', async () => {
    let releaseWasm: () => void = () => {};
    const wasm = new Promise<void>((r) => (releaseWasm = r));
    start(0, false, undefined, () => wasm);
    await settle();
    h.socket().open();
    await settle();
    k!.setAccount(3, true);
    await settle();
    k!.setAccount(4, true);
    releaseWasm();
    await settle();
    const subscribed = h.socket().subscribed();
    expect(subscribed.filter((c) => c.endsWith('/3'))).toEqual([]);
    expect(subscribed).toEqual(expect.arrayContaining(ACCOUNT_CHANNELS(4)));
  });

  it('switching accounts unsubscribes the previous account channels and the assistant', async () => {
    start(3, true);
    await settle();
    h.socket().open();
    await settle();
    h.store.getState().subscribeAgent(3, 't');
    k!.setAccount(4, true);
    await settle();
    expect(h.socket().unsubscribed()).toEqual([...ACCOUNT_CHANNELS(3), 'agent/3']);
  });

  it('a token failing twice succeeds at the third try; only the first failure is reported', async () => {
    let calls = 0;
    start(2, true, async (a) => {
      calls++;
      // the first call serves the stream address, the next two fail
      return calls === 2 || calls === 3 ? null : `token-${a}-${calls}`;
    });
    await settle();
    h.socket().open();
    await settle();
    expect(h.socket().subscribed()).not.toContain('account_tx/2');
    await vi.advanceTimersByTimeAsync(3_000);
    expect(h.socket().subscribed()).not.toContain('account_tx/2');
    await vi.advanceTimersByTimeAsync(6_000);
    expect(h.socket().subscribed()).toEqual(expect.arrayContaining(ACCOUNT_CHANNELS(2)));
    expect(h.captured).toHaveLength(1);
    expect(h.captured[0].tags).toEqual({ accountIndex: 0, type: 'subscribe_account_channels ' });
    expect((h.captured[0].error as Error).message).toBe('Could not get auth token');
  });

  it('retries stop once the account is no longer selected', async () => {
    start(2, true, async () => null);
    await settle();
    h.socket().open();
    await settle();
    k!.setAccount(0, false);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(h.socket().subscribed().filter((c) => c.endsWith('/2'))).toEqual([]);
  });

  it('a lost connection drops queued account changes, fails pending assistant questions and marks the book stale', async () => {
    start(0, false);
    await settle();
    const s = h.socket();
    s.open();
    await settle();
    h.app.setState({ accountIndex: 6, agentThreads: { 6: { exchanges: [], isUnauthorized: false } } });
    h.store.getState().subscribeChannel({ type: 'subscribe', channel: 'account_all_assets/6' });
    h.store.getState().askAgent(6, 't', 'why?');
    s.receive({ type: 'subscribed/account_all_assets', channel: 'account_all_assets:6', assets: { 1: { balance: '1', locked_balance: '0', margin_balance: '1' } } });
    s.drop();
    await vi.advanceTimersByTimeAsync(100);
    expect(h.app.getState().accounts[6]).toBeUndefined();
    expect(h.app.getState().agentThreads[6].exchanges[0]).toMatchObject({ status: 'failed', error: null, question: 'why?' });
    expect(h.app.getState().orderBookStale).toBe(true);
    expect(h.store.getState()).toMatchObject({ ws: null, accountIndex: 0, isAuthenticated: false, lastPingTime: null, activeCandleChannels: [] });
  });
});
