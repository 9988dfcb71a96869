// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CLOSE_DIALOG, createCloseGuards } from './close_guards';

// The shell's injected bridge object: records invocations, answers the dialog, and lets the test
// fire the window's close request.
function installFakeBridge(dialogAnswer: () => string) {
  const callbacks = new Map<number, (data: unknown) => void>();
  let next = 1;
  const calls: { cmd: string; payload: unknown }[] = [];
  Object.assign(globalThis, {
    __DESKTOP_INTERNALS__: {
      transformCallback(cb: (d: unknown) => void) {
        const id = next++;
        callbacks.set(id, cb);
        return id;
      },
      unregisterCallback(id: number) {
        callbacks.delete(id);
      },
      invoke(cmd: string, payload: unknown = {}) {
        calls.push({ cmd, payload });
        if (cmd === 'plugin:event|listen') return Promise.resolve(7);
        if (cmd === 'plugin:dialog|message') return Promise.resolve(dialogAnswer());
        return Promise.resolve(null);
      },
    },
    __DESKTOP_EVENT_PLUGIN_INTERNALS__: { unregisterListener: () => undefined },
  });
  const closeRequest = () => {
    const listen = calls.find((c) => c.cmd === 'plugin:event|listen');
    const handler = (listen?.payload as { handler: number }).handler;
    callbacks.get(handler)?.({ event: 'desktop://close-requested', id: 7, payload: null });
  };
  return { calls, closeRequest };
}

afterEach(() => {
  delete (globalThis as Record<string, unknown>).__DESKTOP_INTERNALS__;
  delete (globalThis as Record<string, unknown>).__DESKTOP_EVENT_PLUGIN_INTERNALS__;
});

let answer = CLOSE_DIALOG.keep as string;
let fake: ReturnType<typeof installFakeBridge>;
let bridge: typeof import('../services/desktop/bridge');

beforeEach(async () => {
  vi.resetModules();
  fake = installFakeBridge(() => answer);
  bridge = await import('../services/desktop/bridge');
});

let applyGuard: (() => Promise<boolean>) | null = null;

function guards() {
  applyGuard = null;
  return createCloseGuards({
    window,
    desktop: { onCloseRequested: bridge.onCloseRequested, invoke: bridge.invoke, setApplyGuard: (g) => (applyGuard = g) },
    capture: () => undefined,
  });
}

describe('desktop close guard', () => {
  it('asks with the exact question; "Keep running" never destroys the window', async () => {
    answer = CLOSE_DIALOG.keep;
    const quit = vi.fn(async () => undefined);
    const g = guards();
    g.install(quit);
    await vi.waitFor(() => expect(fake.calls.some((c) => c.cmd === 'plugin:event|listen')).toBe(true));
    fake.closeRequest();
    await vi.waitFor(() => expect(fake.calls.some((c) => c.cmd === 'plugin:dialog|message')).toBe(true));
    await new Promise((r) => setTimeout(r, 0));
    expect(fake.calls.find((c) => c.cmd === 'plugin:dialog|message')?.payload).toEqual({
      message: 'A strategy is still running. Quitting now stops it; any unfilled slices will not be placed.',
      title: 'Strategy running',
      kind: 'warning',
      buttons: { OkCancelCustom: ['Quit anyway', 'Keep running'] },
    });
    expect(quit).not.toHaveBeenCalled();
    expect(fake.calls.some((c) => c.cmd === 'plugin:window|destroy')).toBe(false);
    g.remove();
  });

  it('"Quit anyway" stops the strategies first, then destroys the window', async () => {
    answer = CLOSE_DIALOG.quit;
    const order: string[] = [];
    let finishStop: () => void = () => undefined;
    const quit = vi.fn(
      () =>
        new Promise<void>((resolve) => {
          order.push('stopping');
          finishStop = () => {
            order.push('stopped');
            resolve();
          };
        }),
    );
    const g = guards();
    g.install(quit);
    await vi.waitFor(() => expect(fake.calls.some((c) => c.cmd === 'plugin:event|listen')).toBe(true));
    fake.closeRequest();
    await vi.waitFor(() => expect(quit).toHaveBeenCalled());
    expect(fake.calls.some((c) => c.cmd === 'plugin:window|destroy')).toBe(false);
    finishStop();
    await vi.waitFor(() => expect(fake.calls.some((c) => c.cmd === 'plugin:window|destroy')).toBe(true));
    expect(order).toEqual(['stopping', 'stopped']);
    expect(fake.calls.find((c) => c.cmd === 'plugin:window|destroy')?.payload).toEqual({ label: 'main' });
    g.remove();
  });

  it('asks the browser before unloading only while installed', () => {
    const g = guards();
    g.install(async () => undefined);
    const event = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    g.remove();
    const later = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(later);
    expect(later.defaultPrevented).toBe(false);
  });

  it.each([
    ['"Keep running" keeps the strategies and postpones the update', CLOSE_DIALOG.keep, false, 0],
    ['"Quit anyway" stops the strategies, then the update applies', CLOSE_DIALOG.quit, true, 1],
  ])('applying an update asks the same question: %s', async (_name, chosen, applies, stops) => {
    answer = chosen;
    const order: string[] = [];
    const quit = vi.fn(async () => void order.push('stopped'));
    const g = guards();
    g.install(quit);
    expect(applyGuard).not.toBeNull();
    const applied = await applyGuard!();
    order.push(`applies:${applied}`);
    expect(applied).toBe(applies);
    expect(quit).toHaveBeenCalledTimes(stops);
    if (applies) expect(order).toEqual(['stopped', 'applies:true']);
    expect(fake.calls.filter((c) => c.cmd === 'plugin:dialog|message')).toHaveLength(1);
    g.remove();
    expect(applyGuard).toBeNull();
  });

  it('an update applied while no strategy lives is not asked about', () => {
    const g = guards();
    g.install(async () => undefined);
    g.remove();
    expect(applyGuard).toBeNull();
    expect(fake.calls.some((c) => c.cmd === 'plugin:dialog|message')).toBe(false);
  });
});
