import { describe, expect, it } from 'vitest';
import type { AnalyticsClient, AnalyticsClientConfig } from './analytics';
import { deferredAnalyticsClient } from './deferred_client';

const CONFIG = { apiHost: 'https://events.test' } as AnalyticsClientConfig;

function recordingClient(calls: string[], options: { throwOn?: string; id?: string } = {}): AnalyticsClient {
  const note = (name: string, detail: unknown) => {
    if (name === options.throwOn) throw new Error(`${name} failed`);
    calls.push(`${name}:${JSON.stringify(detail)}`);
  };
  return {
    init: (token) => note('init', token),
    register: (properties) => note('register', properties),
    identify: (id) => note('identify', id),
    setUserProperties: (properties) => note('people', properties),
    track: (eventName) => note('track', eventName),
    distinctId: () => options.id,
  };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('deferredAnalyticsClient', () => {
  it('replays the calls made while the library loads, in order, then forwards at once', async () => {
    const calls: string[] = [];
    const library = deferred<AnalyticsClient>();
    const client = deferredAnalyticsClient(() => library.promise);
    client.init('token', CONFIG);
    client.register({ user_agent: 'x' });
    client.track('first');
    expect(client.distinctId()).toBeUndefined();
    expect(calls).toEqual([]);

    library.resolve(recordingClient(calls, { id: 'device-1' }));
    await library.promise;
    await Promise.resolve();
    expect(calls).toEqual(['init:"token"', 'register:{"user_agent":"x"}', 'track:"first"']);

    client.identify('0xabc');
    expect(calls.at(-1)).toBe('identify:"0xabc"');
    expect(client.distinctId()).toBe('device-1');
  });

  it('keeps going past a call the library throws on', async () => {
    const calls: string[] = [];
    const client = deferredAnalyticsClient(() => Promise.resolve(recordingClient(calls, { throwOn: 'register' })));
    client.register({ a: 1 });
    client.track('queued');
    await Promise.resolve();
    await Promise.resolve();
    expect(calls).toEqual(['track:"queued"']);
    expect(() => client.register({ b: 2 })).not.toThrow();
  });

  it('drops every call when the library cannot be loaded', async () => {
    const library = deferred<AnalyticsClient>();
    const client = deferredAnalyticsClient(() => library.promise);
    client.track('lost');
    library.reject(new Error('chunk failed'));
    await library.promise.catch(() => undefined);
    expect(() => client.track('after')).not.toThrow();
    expect(client.distinctId()).toBeUndefined();
  });
});
