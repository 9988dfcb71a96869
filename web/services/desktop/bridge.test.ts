import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ErrorReporter } from '../../core/errors/error_services';

// A stand-in for the shell's injected bridge object: records calls and lets the test answer them.
function installFakeBridge() {
  const callbacks = new Map<number, (data: unknown) => void>();
  let next = 1;
  const calls: { cmd: string; payload: unknown }[] = [];
  const answers: Record<string, unknown> = {};
  const unregistered: [string, number][] = [];
  const internals = {
    transformCallback(cb: (d: unknown) => void, once = false) {
      const id = next++;
      callbacks.set(id, (d) => {
        if (once) callbacks.delete(id);
        cb(d);
      });
      return id;
    },
    unregisterCallback(id: number) {
      callbacks.delete(id);
    },
    invoke(cmd: string, payload: unknown = {}) {
      calls.push({ cmd, payload: JSON.parse(JSON.stringify(payload, (_k, v) =>
        v && typeof v === 'object' && typeof v.__DESKTOP_TO_IPC_KEY__ === 'function' ? v.__DESKTOP_TO_IPC_KEY__() : v)) });
      return Promise.resolve(answers[cmd] ?? null);
    },
  };
  Object.assign(globalThis, {
    __DESKTOP_INTERNALS__: internals,
    __DESKTOP_EVENT_PLUGIN_INTERNALS__: { unregisterListener: (e: string, id: number) => unregistered.push([e, id]) },
  });
  const run = (id: number, data: unknown) => callbacks.get(id)?.(data);
  return { callbacks, calls, answers, unregistered, run };
}

let fake: ReturnType<typeof installFakeBridge>;
let bridge: typeof import('./bridge');

beforeEach(async () => {
  vi.resetModules();
  fake = installFakeBridge();
  bridge = await import('./bridge');
});

afterEach(() => {
  delete (globalThis as Record<string, unknown>).__DESKTOP_INTERNALS__;
  delete (globalThis as Record<string, unknown>).__DESKTOP_EVENT_PLUGIN_INTERNALS__;
});

describe('desktop bridge client', () => {
  it('knows it runs inside the shell only when the bridge object exists at load', async () => {
    expect(bridge.isDesktop).toBe(true);
    delete (globalThis as Record<string, unknown>).__DESKTOP_INTERNALS__;
    vi.resetModules();
    const outside = await import('./bridge');
    expect(outside.isDesktop).toBe(false);
    expect(() => outside.invoke('plugin:updater|check')).toThrow('the desktop bridge is not available');
  });

  it('channels deliver in index order, end only after every message, and survive a throwing handler', async () => {
    const got: unknown[] = [];
    const channel = new bridge.Channel<string>((m) => {
      got.push(m);
      if (m === 'b') throw new Error('handler failed');
    });
    const errors: unknown[] = [];
    const onError = (e: unknown) => errors.push(e);
    process.on('uncaughtException', onError);
    try {
      fake.run(channel.id, { index: 1, message: 'b' });
      expect(got).toEqual([]);
      fake.run(channel.id, { index: 3, end: true });
      fake.run(channel.id, { index: 0, message: 'a' });
      expect(got).toEqual(['a', 'b']);
      expect(fake.callbacks.has(channel.id)).toBe(true);
      fake.run(channel.id, { index: 2, message: 'c' });
      expect(got).toEqual(['a', 'b', 'c']);
      expect(fake.callbacks.has(channel.id)).toBe(false);
      await new Promise((r) => setTimeout(r, 0));
    } finally {
      process.off('uncaughtException', onError);
    }
    expect(errors).toHaveLength(1);
  });

  it('a channel travels as its callback reference', async () => {
    const channel = new bridge.Channel();
    await bridge.invoke('plugin:updater|download', { onEvent: channel, rid: 3 });
    expect(fake.calls[0]).toEqual({ cmd: 'plugin:updater|download', payload: { onEvent: `__CHANNEL__:${channel.id}`, rid: 3 } });
  });

  it('listen registers with its target and unlisten forgets locally before telling the shell', async () => {
    fake.answers['plugin:event|listen'] = 17;
    const unlisten = await bridge.listen(bridge.DEEP_LINK_EVENT, () => {});
    expect(fake.calls[0]).toMatchObject({ cmd: 'plugin:event|listen', payload: { event: 'deep-link://new-url', target: { kind: 'Any' } } });
    await unlisten();
    expect(fake.unregistered).toEqual([['deep-link://new-url', 17]]);
    expect(fake.calls[1]).toEqual({ cmd: 'plugin:event|unlisten', payload: { event: 'deep-link://new-url', eventId: 17 } });
    await bridge.listen('x', () => {}, 'main');
    expect(fake.calls[2].payload).toMatchObject({ target: { kind: 'AnyLabel', label: 'main' } });
  });

  it('once unlistens itself before its first call', async () => {
    fake.answers['plugin:event|listen'] = 5;
    const seen: unknown[] = [];
    await bridge.once<number>('tick', (e) => seen.push(e.payload));
    const handler = (fake.calls[0].payload as { handler: number }).handler;
    fake.run(handler, { event: 'tick', id: 5, payload: 1 });
    fake.run(handler, { event: 'tick', id: 5, payload: 2 });
    expect(seen).toEqual([1]);
    expect(fake.unregistered).toEqual([['tick', 5]]);
  });

  it('a close request destroys the window unless the handler prevents it', async () => {
    let prevent = true;
    await bridge.onCloseRequested((e) => {
      if (prevent) e.preventDefault();
    });
    const listenCall = fake.calls[0];
    expect(listenCall.payload).toMatchObject({ event: 'desktop://close-requested', target: { kind: 'Window', label: 'main' } });
    const handler = (listenCall.payload as { handler: number }).handler;
    fake.run(handler, { event: 'desktop://close-requested', id: 1, payload: null });
    await new Promise((r) => setTimeout(r, 0));
    expect(fake.calls.some((c) => c.cmd === 'plugin:window|destroy')).toBe(false);
    prevent = false;
    fake.run(handler, { event: 'desktop://close-requested', id: 1, payload: null });
    await new Promise((r) => setTimeout(r, 0));
    expect(fake.calls.at(-1)).toEqual({ cmd: 'plugin:window|destroy', payload: { label: 'main' } });
  });

  it('reports a failing close handler and keeps the window', async () => {
    // the bridge module is loaded afresh for every test, and with it the error services it reports to
    const { configureErrorServices, resetErrorServices } = await import('../../core/errors/error_services');
    const report = vi.fn<ErrorReporter>(() => 'id');
    configureErrorServices({ report });
    try {
      await bridge.onCloseRequested(async () => {
        throw new Error('could not save the layout');
      });
      const handler = (fake.calls[0].payload as { handler: number }).handler;
      fake.run(handler, { event: 'desktop://close-requested', id: 1, payload: null });
      await new Promise((r) => setTimeout(r, 0));
      expect(report).toHaveBeenCalledWith(new Error('could not save the layout'), undefined);
      expect(fake.calls.some((c) => c.cmd === 'plugin:window|destroy')).toBe(false);
    } finally {
      resetErrorServices();
    }
  });

  it('resources close through the shell', async () => {
    await new bridge.Resource(9).close();
    expect(fake.calls[0]).toEqual({ cmd: 'plugin:resources|close', payload: { rid: 9 } });
  });
});
