// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, renderHook, screen } from '@testing-library/react';
import { connect, streamHarness, type FakeSocket, type StreamHarness } from '../core/stream/testing/fakes';
import { agentChannelStatus, resetAgentUseCounts, useAgentChatWith, type AgentChatDeps } from './agent_chat';
import { agentAvailability, type AvailabilityInputs } from './availability';
import { responseTimeParts, revealTokens, safeAnswerHref } from './answer_format';
import { AgentAnswerMarkdown } from './AgentAnswerMarkdown';
import { formatResponseTime } from './AgentExchangeCard';

const opened = vi.hoisted(() => [] as string[]);
vi.mock('../services/desktop/external', () => ({ openExternal: (url: string) => opened.push(url) }));

describe('availability', () => {
  const base: AvailabilityInputs = { l1Initialized: true, l1Address: '0xabc', existence: 'Exists', accountsLoading: false, accountIndex: 5, mainAgentEnabled: true };
  it.each<[string, Partial<AvailabilityInputs>, string]>([
    ['eligible', {}, 'available'],
    ['no wallet', { l1Address: '' }, 'unavailable'],
    ['wallet connection not settled after a load', { l1Initialized: false, l1Address: '' }, 'deciding'],
    ['NoWallet beats loading', { existence: 'NoWallet', accountsLoading: true }, 'unavailable'],
    ['deciding', { existence: 'Deciding' }, 'deciding'],
    ['accounts loading', { accountsLoading: true }, 'deciding'],
    ['main account without the switch', { mainAgentEnabled: false }, 'unavailable'],
    ['no account selected', { accountIndex: 0 }, 'unavailable'],
    ['should deposit', { existence: 'ShouldDeposit' }, 'unavailable'],
  ])('%s', (_n, over, want) => {
    expect(agentAvailability({ ...base, ...over })).toBe(want);
  });
});

describe('channel status', () => {
  const subscribed = { retries: 1, timeout: null };
  const waiting = (retries: number) => ({ retries, timeout: setTimeout(() => {}, 0) });
  it.each([
    ['unauthorized first', { unauthorized: true, connected: false, available: false, entry: undefined }, 'unauthorized'],
    ['given up after ten sends', { unauthorized: false, connected: true, available: true, entry: waiting(10) }, 'error'],
    ['not connected', { unauthorized: false, connected: false, available: true, entry: subscribed }, 'disconnected'],
    ['not available', { unauthorized: false, connected: true, available: false, entry: subscribed }, 'disconnected'],
    ['no channel', { unauthorized: false, connected: true, available: true, entry: undefined }, 'disconnected'],
    ['waiting for the snapshot', { unauthorized: false, connected: true, available: true, entry: waiting(3) }, 'connecting'],
    ['subscribed', { unauthorized: false, connected: true, available: true, entry: subscribed }, 'subscribed'],
  ])('%s', (_n, input, want) => {
    expect(agentChannelStatus(input)).toBe(want);
  });
});

describe('formats and the link rule', () => {
  it.each([
    [61_400, '1m 1s'],
    [59_600, '1m 0s'],
    [4_400, '4s'],
    [0, '0s'],
  ])('%i ms reads %s', (ms, text) => {
    expect(formatResponseTime(ms)).toBe(text);
  });

  it('splits a response time into whole minutes and seconds', () => {
    expect(responseTimeParts(125_500)).toEqual({ minutes: 2, seconds: 6 });
  });

  it.each([
    ['https://example.com/a?b=1', 'https://example.com/a?b=1'],
    ['HTTP://Example.com', 'http://example.com/'],
    ['quarvel://desktop-login?d=x', null],
    ['javascript:alert(1)', null],
    ['  javascript:alert(1)', null],
    ['data:text/html,<b>x</b>', null],
    ['file:///etc/passwd', null],
    ['/trade/ETH', null],
    ['//evil.example/x', null],
    ['https://user:pw@example.com/', null],
    ['', null],
    [undefined, null],
  ])('link %s -> %s', (href, want) => {
    expect(safeAnswerHref(href)).toBe(want);
  });

  it('reveal tokens join back to the text', () => {
    const text = '## Title\n\n| a | b |\n|---|---|\n  end ';
    expect(revealTokens(text).join('')).toBe(text);
  });
});

describe('answer rendering', () => {
  afterEach(cleanup);

  it('a malicious answer has no clickable link but the http(s) one, loads no image and keeps raw HTML as text', () => {
    const answer = [
      '[login](quarvel://desktop-login?d=x) [script](javascript:alert(1)) [rel](/__testbed/probe) [proto](//evil.example/p)',
      '![chart](http://127.0.0.1:1/__testbed/probe/image)',
      '<img src="/__testbed/probe/raw" onerror="alert(1)"><script>alert(2)</script>',
      '',
      '| m | v |',
      '|---|--:|',
      '| ETH | 1 |',
      '',
      'and [fine](https://example.com/ok)',
    ].join('\n');
    const { container } = render(<AgentAnswerMarkdown answer={answer} />);
    const links = [...container.querySelectorAll('a')];
    expect(links.map((a) => a.getAttribute('href'))).toEqual(['https://example.com/ok']);
    expect(links[0].getAttribute('rel')).toBe('noopener noreferrer');
    expect(container.querySelector('img, script, iframe')).toBeNull();
    expect(screen.getByText('chart')).toBeTruthy();
    expect(container.textContent).toContain('<img src="/__testbed/probe/raw"');
    expect(container.querySelector('table td')?.textContent).toBe('ETH');
    links[0].click();
    expect(opened).toEqual(['https://example.com/ok']);
  });

  it('headings are demoted one level and level four is a caption', () => {
    const { container } = render(<AgentAnswerMarkdown answer={'# One\n\n## Two\n\n#### Four'} />);
    expect([...container.querySelectorAll('h1, h2, h3, h4')].map((h) => h.tagName)).toEqual(['H2', 'H3']);
    expect(screen.getByText('Four').tagName).toBe('DIV');
  });
});

describe('useAgentChat over a fake socket', () => {
  let h: StreamHarness;
  let s: FakeSocket;
  let tokens: Record<number, string | null>;
  let deps: AgentChatDeps;

  beforeEach(async () => {
    vi.useFakeTimers();
    resetAgentUseCounts();
    h = streamHarness({ app: { accountIndex: 3 } });
    s = await connect(h);
    tokens = { 3: 'tok3', 4: null };
    deps = { app: h.app as unknown as AgentChatDeps['app'], stream: h.store, getAuthToken: async (i) => tokens[i] };
  });
  afterEach(() => {
    cleanup();
    h.store.dispose();
    vi.useRealTimers();
  });

  const flush = () => act(async () => {
    await Promise.resolve();
    await Promise.resolve();
  });
  const agentFrames = (type: string) => s.sent.filter((m) => m.type === type && String(m.channel).startsWith('agent'));

  it('two users share one subscription, unsubscribed when both are gone; asking waits for the snapshot and one pending question', async () => {
    const a = renderHook(() => useAgentChatWith(deps, true));
    const b = renderHook(() => useAgentChatWith(deps, true));
    await flush();
    expect(agentFrames('subscribe')).toEqual([{ type: 'subscribe', channel: 'agent/3', auth: 'tok3' }]);
    expect(a.result.current.status).toBe('connecting');
    expect(a.result.current.canAsk).toBe(false);
    act(() => s.receive({ type: 'subscribed/agent', channel: 'agent:3', history: [] }));
    expect(a.result.current.status).toBe('subscribed');
    expect(a.result.current.canAsk).toBe(true);
    act(() => a.result.current.ask('  how was my week?  '));
    await flush();
    expect(agentFrames('jsonapi/agent')).toMatchObject([{ auth: 'tok3', data: { question: 'how was my week?' } }]);
    expect(b.result.current.exchanges.map((e) => e.status)).toEqual(['sending']);
    expect(b.result.current.canAsk).toBe(false);
    act(() => a.result.current.ask('   '));
    await flush();
    expect(agentFrames('jsonapi/agent')).toHaveLength(1);
    a.unmount();
    expect(agentFrames('unsubscribe')).toEqual([]);
    b.unmount();
    expect(agentFrames('unsubscribe')).toEqual([{ type: 'unsubscribe', channel: 'agent/3' }]);
  });

  it('without a token nothing is subscribed and nothing appended; unavailable means no subscription at all', async () => {
    h.app.setState({ accountIndex: 4 });
    const r = renderHook(() => useAgentChatWith(deps, true));
    await flush();
    act(() => r.result.current.ask('hello'));
    await flush();
    expect(agentFrames('subscribe')).toEqual([]);
    expect(r.result.current.exchanges).toEqual([]);
    r.unmount();
    h.app.setState({ accountIndex: 3 });
    const off = renderHook(() => useAgentChatWith(deps, false));
    await flush();
    expect(agentFrames('subscribe')).toEqual([]);
    expect(off.result.current.status).toBe('disconnected');
  });

  it('a token that arrives after unmount subscribes nothing', async () => {
    let release: (t: string) => void = () => {};
    deps.getAuthToken = () => new Promise((r) => (release = r));
    const r = renderHook(() => useAgentChatWith(deps, true));
    r.unmount();
    release('late');
    await flush();
    expect(agentFrames('subscribe')).toEqual([]);
  });

  it('a closed connection fails every pending question (the hook then drops the thread); New chat and a resubscription bring the history back', async () => {
    act(() => {
      h.store.getState().askAgent(5, 'tok5', 'elsewhere');
    });
    const r = renderHook(() => useAgentChatWith(deps, true));
    await flush();
    act(() => s.receive({ type: 'subscribed/agent', channel: 'agent:3', history: [{ question: 'q1', answer: 'a1', timestamp: '1000' }], pending: { question: 'q2', timestamp: '2000' } }));
    expect(r.result.current.exchanges.map((e) => [e.status, e.askedAt])).toEqual([
      ['answered', 1000],
      ['thinking', 2000],
    ]);
    act(() => r.result.current.clear());
    expect(r.result.current.exchanges).toEqual([]);
    act(() => s.receive({ type: 'subscribed/agent', channel: 'agent:3', history: [{ question: 'q1', answer: 'a1', timestamp: 1000 }], pending: { question: 'q2', timestamp: 2000 } }));
    expect(r.result.current.exchanges.map((e) => e.question)).toEqual(['q1', 'q2']);
    act(() => s.drop());
    expect(h.app.getState().agentThreads[5].exchanges.map((e) => [e.status, e.error])).toEqual([['failed', null]]);
    expect(r.result.current.status).toBe('disconnected');
  });
});
