import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Testbed } from './server.ts';
import { StreamClient, control, getJson, start, testWallet } from './test_support.ts';

const ACCOUNT = 1001;
const OTHER = 1003;
const KEY = 4;
const auth = (account = ACCOUNT) => `${Math.floor(Date.now() / 1000) + 600}:${account}:${KEY}:${'f'.repeat(160)}`;
const ask = (c: StreamClient, question: string, account = ACCOUNT, token = auth(account)) =>
  c.send({ type: 'jsonapi/agent', channel: `agent/${account}`, auth: token, data: { id: 'x1', question } });

describe('assistant channel', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
    await control(tb, 'POST', '/accounts', { l1_address: testWallet.address, index: ACCOUNT });
    await control(tb, 'POST', '/accounts', { l1_address: '0x' + '34'.repeat(20), index: OTHER });
    tb.exchange.account(ACCOUNT).keys.set(KEY, { public_key: '07'.repeat(40), nonce: 0, transaction_time: 0 });
    tb.exchange.account(OTHER).keys.set(KEY, { public_key: '07'.repeat(40), nonce: 0, transaction_time: 0 });
  });
  afterAll(() => tb.close());

  it('agent_enabled follows the control; a question is acked, answered once and kept in the history', async () => {
    const account = async () => (await getJson(tb, `/api/v1/account?by=index&value=${ACCOUNT}`)).body.accounts[0].agent_enabled;
    expect(await account()).toBe(false);
    await control(tb, 'POST', '/agent', { account: ACCOUNT, enabled: true, replies: [{ answer: '**one**', delay_ms: 50 }] });
    expect(await account()).toBe(true);

    // the exchange clock is held: each reply comes when the case steps past its delay
    await control(tb, 'POST', '/clock', { stepped: true });
    const c = await StreamClient.open(tb);
    c.send({ type: 'subscribe', channel: `agent/${ACCOUNT}`, auth: auth() });
    expect(await c.next((m) => m.type === 'subscribed/agent')).toEqual({ type: 'subscribed/agent', channel: `agent:${ACCOUNT}`, history: [] });
    ask(c, 'how was my week?');
    await c.next((m) => m.type === 'ack/agent');
    await control(tb, 'POST', '/clock/step', { ms: 50 });
    const answer = await c.next((m) => m.type === 'update/agent');
    expect(answer).toMatchObject({ channel: `agent:${ACCOUNT}`, answer: '**one**', response_ms: 50 });
    // answered once: a minute later on the exchange clock, the pong to a later ping is the next frame
    await control(tb, 'POST', '/clock/step', { ms: 60_000 });
    const pong = c.nextNew((m) => m.type === 'pong');
    c.send({ type: 'ping' });
    await pong;
    expect(c.frames.filter((f) => f.type === 'update/agent')).toHaveLength(1);

    // the default reply after the script ran out: a Markdown table, code and links
    // (it comes 1.5 s after the question)
    const acked = c.nextNew((m) => m.type === 'ack/agent');
    ask(c, 'and fees?');
    await acked;
    await control(tb, 'POST', '/clock/step', { ms: 1_500 });
    const second = await c.next((m) => m.type === 'update/agent' && m.answer !== '**one**');
    expect(second.answer).toMatch(/\| Market \| PnL \| Fees \|[\s\S]*```[\s\S]*\]\(https:/);
    c.close();

    await control(tb, 'POST', '/agent', { account: ACCOUNT, text_timestamps: true });
    const d = await StreamClient.open(tb);
    d.send({ type: 'subscribe', channel: `agent/${ACCOUNT}`, auth: auth() });
    const snap = await d.next((m) => m.type === 'subscribed/agent');
    expect(snap.history.map((h: any) => h.question)).toEqual(['how was my week?', 'and fees?']);
    expect(snap.history[0].timestamp).toMatch(/^\d{13}$/);
    d.close();
  });

  it('a question still pending is in the snapshot of a new subscription; its answer reaches the new socket', async () => {
    await control(tb, 'POST', '/agent', { account: ACCOUNT, enabled: true, replies: [{ answer: 'late', delay_ms: 400 }] });
    const c = await StreamClient.open(tb);
    ask(c, 'slow one');
    await c.next((m) => m.type === 'ack/agent');
    c.close();
    const d = await StreamClient.open(tb);
    d.send({ type: 'subscribe', channel: `agent/${ACCOUNT}`, auth: auth() });
    const snap = await d.next((m) => m.type === 'subscribed/agent');
    expect(snap.pending).toEqual({ question: 'slow one', timestamp: expect.any(Number) });
    expect((await d.next((m) => m.type === 'update/agent')).answer).toBe('late');
    d.close();
  });

  it.each([
    ['not enabled', {}, () => auth(), 66002],
    ['another account\'s token', { enabled: true }, () => auth(OTHER), 20013],
    ['no token', { enabled: true }, () => '', 20013],
  ])('refuses a question: %s', async (_name, setup, token, code) => {
    await control(tb, 'POST', '/agent', { account: ACCOUNT, ...setup });
    const c = await StreamClient.open(tb);
    ask(c, 'hi', ACCOUNT, token());
    expect(await c.next((m) => m.error !== undefined)).toMatchObject({ channel: `agent:${ACCOUNT}`, error: { code } });
    c.close();
  });

  it('the agent channel needs the account\'s token; a scripted error goes out on the scripted channel', async () => {
    const c = await StreamClient.open(tb);
    c.send({ type: 'subscribe', channel: `agent/${ACCOUNT}`, auth: auth(OTHER) });
    expect((await c.next((m) => m.error !== undefined)).error.code).toBe(20013);
    await control(tb, 'POST', '/agent', { account: ACCOUNT, enabled: true, replies: [{ error: { code: 29500, message: 'agent down' }, delay_ms: 10, channel: null }] });
    ask(c, 'q');
    await c.next((m) => m.type === 'ack/agent');
    expect(await c.next((m) => m.error?.message === 'agent down')).toEqual({ error: { code: 29500, message: 'agent down' } });
    c.close();
  });

  it('the control reads back an account\'s agent: pending while its reply waits on the clock, then in the history', async () => {
    const read = async () => (await control(tb, 'GET', `/agent?account=${ACCOUNT}`)).body;
    expect(await read()).toEqual({ account: ACCOUNT, enabled: false, history: [] });
    await control(tb, 'POST', '/clock', { stepped: true });
    await control(tb, 'POST', '/agent', { account: ACCOUNT, enabled: true, replies: [{ answer: 'held', delay_ms: 2_000 }] });
    const c = await StreamClient.open(tb);
    ask(c, 'wait for it');
    await c.next((m) => m.type === 'ack/agent');
    expect(await read()).toEqual({ account: ACCOUNT, enabled: true, history: [], pending: { question: 'wait for it', timestamp: expect.any(Number) } });
    // a step short of the delay leaves it pending; the rest answers it
    await control(tb, 'POST', '/clock/step', { ms: 1_999 });
    expect((await read()).pending).toEqual({ question: 'wait for it', timestamp: expect.any(Number) });
    await control(tb, 'POST', '/clock/step', { ms: 1 });
    expect(await c.next((m) => m.type === 'update/agent')).toMatchObject({ answer: 'held', response_ms: 2_000 });
    expect(await read()).toEqual({ account: ACCOUNT, enabled: true, history: [{ question: 'wait for it', answer: 'held', timestamp: expect.any(Number), response_ms: 2_000 }] });
    // another account's desk is its own
    expect((await control(tb, 'GET', `/agent?account=${OTHER}`)).body).toEqual({ account: OTHER, enabled: false, history: [] });
    c.close();
  });

  it.each([
    ['POST', { account: 'x' }, 400],
    ['POST', { account: 424242 }, 404],
    ['POST', { account: ACCOUNT, replies: [{ delay_ms: 10 }] }, 400],
    ['POST', { account: ACCOUNT, replies: [{ answer: 'a', error: { code: 1, message: 'm' }, delay_ms: 10 }] }, 400],
    ['POST', { account: ACCOUNT, replies: [{ answer: 'a', delay_ms: -1 }] }, 400],
    ['GET', '', 400],
    ['GET', '?account=x', 400],
    ['GET', '?account=-1', 400],
    ['GET', '?account=424242', 404],
    ['DELETE', { account: ACCOUNT }, 405],
  ])('control refuses %s %j', async (method, b, status) => {
    const res = method === 'GET' ? await control(tb, 'GET', `/agent${b}`) : await control(tb, method, '/agent', b);
    expect(res.status).toBe(status);
  });
});
