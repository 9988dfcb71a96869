import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// The shell's injected bridge object, recording what the page sends.
function installFakeBridge(answers: Record<string, unknown>) {
  const calls: { cmd: string; payload: unknown }[] = [];
  let next = 1;
  Object.assign(globalThis, {
    __DESKTOP_INTERNALS__: {
      transformCallback: () => next++,
      unregisterCallback: () => {},
      invoke(cmd: string, payload: unknown = {}) {
        calls.push({ cmd, payload: JSON.parse(JSON.stringify(payload, (_k, v) => (v && typeof v === 'object' && typeof v.__DESKTOP_TO_IPC_KEY__ === 'function' ? v.__DESKTOP_TO_IPC_KEY__() : v))) });
        return Promise.resolve(answers[cmd] ?? null);
      },
    },
  });
  return calls;
}

beforeEach(() => vi.resetModules());
afterEach(() => {
  delete (globalThis as Record<string, unknown>).__DESKTOP_INTERNALS__;
});

describe('updater client over the bridge', () => {
  it('sends check, download with a progress channel, install with both resource ids, then restart', async () => {
    const update = { rid: 4, currentVersion: '6.0.75', version: '6.0.76' };
    const calls = installFakeBridge({ 'plugin:updater|check': update, 'plugin:updater|download': 9 });
    const { updaterClient } = await import('./updater_client');
    const found = await updaterClient.check();
    expect(found).toEqual(update);
    const bytes = await updaterClient.download(found!);
    await updaterClient.install(found!, bytes);
    await updaterClient.restart();
    expect(calls).toEqual([
      { cmd: 'plugin:updater|check', payload: {} },
      { cmd: 'plugin:updater|download', payload: { onEvent: expect.stringMatching(/^__CHANNEL__:\d+$/), rid: 4 } },
      { cmd: 'plugin:updater|install', payload: { updateRid: 4, bytesRid: 9 } },
      { cmd: 'plugin:process|restart', payload: {} },
    ]);
  });

  it('opens outside addresses with the shell command and only a path', async () => {
    const calls = installFakeBridge({});
    const { openExternal } = await import('./external');
    openExternal('https://docs.example/');
    expect(calls).toEqual([{ cmd: 'plugin:shell|open', payload: { path: 'https://docs.example/' } }]);
  });
});
