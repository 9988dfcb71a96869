import { describe, expect, it, vi } from 'vitest';
import { InsufficientL1GasError } from '../../core/errors/errors';
import { beforeBreadcrumb, beforeSend, beforeSendTransaction, causeContext, scrubUrl, type FilterContext, type ReportEvent } from './error_filters';

const ctx = (over: Partial<FilterContext> = {}): FilterContext => ({
  hostName: 'app.example.com',
  release: '0123456789abcdef',
  buildRecord: { commitHash: 'fedcba9876543210' },
  log: () => {},
  ...over,
});

const js = [{ filename: 'https://app.example.com/assets/index-abc.js' }];
const ex = (value: string, type = 'Error', more: Record<string, unknown> = {}): ReportEvent => ({
  exception: { values: [{ type, value, stacktrace: { frames: js }, ...more }] },
});

describe('beforeSend drop rules', () => {
  const cases: [string, ReportEvent, unknown, boolean][] = [
    ['an ordinary error', ex('boom'), undefined, true],
    ['an ignored text inside a longer value', ex('TypeError: Failed to fetch (api)'), undefined, false],
    ['the last ignored text', ex('Request expired. Please try again.'), undefined, false],
    ['a response error', ex('Response returned an error code'), undefined, false],
    ['a response error of a health query with 500', { ...ex('Response returned an error code'), tags: { error: 'health_query_error', statusCode: 500 } }, undefined, true],
    ['a response error of a health query with "503"', { ...ex('Response returned an error code'), tags: { error: 'health_query_error', statusCode: '503' } }, undefined, true],
    ['a response error of a health query with 499', { ...ex('Response returned an error code'), tags: { error: 'health_query_error', statusCode: 499 } }, undefined, false],
    ['a response error with 500 of another query', { ...ex('Response returned an error code'), tags: { error: 'other', statusCode: 500 } }, undefined, false],
    ['frames of no script file', { exception: { values: [{ type: 'Error', value: 'x', stacktrace: { frames: [{ filename: 'app:///native' }, { filename: 'https://a/x.jsx' }] } }] } }, undefined, false],
    ['a script frame with a query', { exception: { values: [{ type: 'Error', value: 'x', stacktrace: { frames: [{ filename: 'https://a/x.mjs?v=2' }] } }] } }, undefined, true],
    ['a script frame with a fragment', { exception: { values: [{ type: 'Error', value: 'x', stacktrace: { frames: [{ filename: 'https://a/x.cjs#l1' }] } }] } }, undefined, true],
    ['no frames at all', { exception: { values: [{ type: 'Error', value: 'x' }] } }, undefined, true],
    ['a rejection with a wallet provider code', { ...ex('Non-Error promise rejection', 'UnhandledRejection'), extra: { __serialized__: { code: 4001 } } }, undefined, false],
    ['a rejection with code -32603', { ...ex('Non-Error promise rejection', 'UnhandledRejection'), extra: { __serialized__: { code: -32603 } } }, undefined, false],
    ['a rejection with the code as text', { ...ex('Non-Error promise rejection', 'UnhandledRejection'), extra: { __serialized__: { code: '4001' } } }, undefined, true],
    ['a rejection from an extension', { ...ex('Non-Error promise rejection', 'UnhandledRejection'), extra: { __serialized__: { stack: 'at chrome-extension://abc/inpage.js:1' } } }, undefined, false],
    ['a wallet refusal', ex('OKX Wallet Reject: no', 'UnknownRpcError'), undefined, false],
    ['a wallet refusal while disconnecting', { ...ex('User disconnected.', 'UnknownRpcError'), tags: { context: 'dynamic_disconnect_failed' } }, undefined, true],
    ['a refusal text of another type', ex('User disconnected.', 'Error'), undefined, true],
    ['a user cancellation', ex('Operation cancelled by the user'), undefined, false],
    ['a user cancellation while disconnecting', { ...ex('Operation cancelled by the user'), tags: { context: 'dynamic_disconnect_failed' } }, undefined, true],
    ['an unhandled aborted fetch', ex('Fetch is aborted', 'AbortError', { mechanism: { handled: false } }), undefined, false],
    ['a handled aborted fetch', ex('Fetch is aborted', 'AbortError', { mechanism: { handled: true } }), undefined, true],
    ['a charting library offset error', { exception: { values: [{ type: 'RangeError', value: 'Negative offset is not supported', stacktrace: { frames: [...js, { filename: 'https://a/charting_library/bundle.js' }] } }] } }, undefined, false],
    ['the offset error elsewhere', ex('Negative offset is not supported', 'RangeError'), undefined, true],
    ['an insufficient gas error', ex('gas'), new InsufficientL1GasError('gas'), false],
  ];
  it.each(cases)('%s', (_name, event, original, sent) => {
    const result = beforeSend(structuredClone(event), { originalException: original }, ctx());
    expect(result !== null).toBe(sent);
  });

  it('on localhost prints an exception event and drops it, but sends a message-only event', () => {
    const log = vi.fn();
    const event = { ...ex('boom'), tags: { a: 1 }, extra: { b: 2 } };
    expect(beforeSend(event, {}, ctx({ hostName: 'localhost', log }))).toBeNull();
    expect(JSON.parse(log.mock.calls[0]![0] as string)).toEqual({ exception: event.exception, tags: { a: 1 }, extra: { b: 2 } });
    expect(log.mock.calls[0]![0]).toContain('\n  ');
    expect(beforeSend({ message: 'hello' }, {}, ctx({ hostName: 'localhost', log }))).not.toBeNull();
  });
});

describe('beforeSend additions', () => {
  it('names the trade route by pattern, tags the versions and scrubs the request', () => {
    const event = beforeSend({ ...ex('boom'), transaction: '/trade/ETH', request: { url: 'https://x/trade?auth_token=abc' } }, {}, ctx()) as ReportEvent;
    expect(event.transaction).toBe('/trade/{coin}');
    expect(event.tags).toMatchObject({ 'app.version': '012345678', 'server.version': 'fedcba987' });
    expect(event.request?.url).toBe('https://x/trade?auth_token=[Filtered]');
    const unknown = beforeSend(ex('boom'), {}, ctx({ release: undefined })) as ReportEvent;
    expect(unknown.tags?.['app.version']).toBe('unknown');
  });

  it('adds the stale-build context and tags', () => {
    const event = beforeSend(ex('chunk'), { originalException: 'x' }, ctx({ staleBuild: () => ({ context: { attempts: 1 }, tags: { 'chunk_reload.reason': 'import' } }) })) as ReportEvent;
    expect(event.contexts?.chunk_reload).toEqual({ attempts: 1 });
    expect(event.tags).toMatchObject({ 'chunk_reload.reason': 'import', 'chunk_reload.stale': 'true' });
  });

  it('waits for the storage figures of a quota error', async () => {
    const storageReport = vi.fn(async () => ({ context: { local_storage: { entries: 1, chars: 2 } }, tags: { 'storage.usage': '10' } }));
    const quota = Object.assign(new Error('full'), { name: 'QuotaExceededError' });
    const event = (await beforeSend(ex('full', 'QuotaExceededError'), { originalException: quota }, ctx({ storageReport }))) as ReportEvent;
    expect(event.contexts?.storage).toEqual({ local_storage: { entries: 1, chars: 2 } });
    expect(event.tags?.['storage.usage']).toBe('10');
    expect(beforeSend(ex('boom'), {}, ctx({ storageReport }))).not.toBeInstanceOf(Promise);
  });
});

describe('the cause context', () => {
  const long = 'm'.repeat(600);
  const cases: [string, unknown, unknown][] = [
    ['no cause', new Error('x'), null],
    ['an error cause', new Error('x', { cause: new Error('inner') }), null],
    ['an object cause', new Error('x', { cause: { code: 4001, message: long, data: { a: 1, b: 2 } } }), { code: 4001, message: 'm'.repeat(500), keys: 'code,message,data', dataKeys: 'a,b' }],
    ['an object cause without data', new Error('x', { cause: { code: 'E1' } }), { code: 'E1', keys: 'code', dataKeys: 'undefined' }],
    ['a text cause', new Error('x', { cause: long }), { value: 'm'.repeat(500) }],
    ['a number cause', new Error('x', { cause: 42 }), { value: '42' }],
    [
      'a throwing cause getter',
      Object.defineProperty(new Error('x'), 'cause', {
        get() {
          throw new Error('no');
        },
      }),
      { unavailable: true },
    ],
  ];
  it.each(cases)('%s', (_name, exception, expected) => {
    expect(causeContext(exception)).toEqual(expected);
  });
});

describe('URL scrubbing', () => {
  const cases: [string, string][] = [
    ['https://app.example.com/trade/ETH?auth_token=secret&x=1#top', 'https://app.example.com/trade/ETH?auth_token=[Filtered]&x=1#top'],
    ['https://app.example.com/?d=handoff', 'https://app.example.com/?d=[Filtered]'],
    ['//cdn.example.com/a?auth_token=s', '//cdn.example.com/a?auth_token=[Filtered]'],
    ['/portfolio?x=1&auth_token=s&d=h#f', '/portfolio?x=1&auth_token=[Filtered]&d=[Filtered]#f'],
    ['portfolio?auth_token=s', '/portfolio?auth_token=[Filtered]'],
    ['https://app.example.com/trade?dd=1&x=2', 'https://app.example.com/trade?dd=1&x=2'],
    ['/trade/ETH', '/trade/ETH'],
    ['http://[::1?auth_token=s', 'http://[::1?auth_token=s'],
  ];
  it.each(cases)('%s', (input, expected) => {
    expect(scrubUrl(input)).toBe(expected);
  });

  it('scrubs transactions and the from, to and url of breadcrumbs', () => {
    expect(beforeSendTransaction({ request: { url: '/a?auth_token=s' } }).request?.url).toBe('/a?auth_token=[Filtered]');
    const crumb = beforeBreadcrumb({ data: { from: '/a?d=1', to: '/b?auth_token=2', url: 'https://x/c?auth_token=3', other: '/d?auth_token=4' } });
    expect(crumb.data).toEqual({ from: '/a?d=[Filtered]', to: '/b?auth_token=[Filtered]', url: 'https://x/c?auth_token=[Filtered]', other: '/d?auth_token=4' });
  });
});
