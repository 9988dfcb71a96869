import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { makeWindow, answer, tick, SCRIPTS } from './harness.mjs';

const BRIDGE = ['bridge_core.js', 'ipc_sender.js'];
const okJson = (value) => Promise.resolve(answer(200, { 'Desktop-Response': 'ok', 'Content-Type': 'application/json' }, JSON.stringify(value)));

describe('bridge object', () => {
  test('is read-only and carries metadata, path and convertFileSrc', () => {
    const { win } = makeWindow();
    const internals = win.__DESKTOP_INTERNALS__;
    assert.equal(win.isDesktopShell, true);
    assert.deepEqual({ ...internals.metadata.currentWindow }, { label: 'main' });
    assert.deepEqual({ ...internals.plugins.path }, { sep: '/', delimiter: ':' });
    assert.equal(internals.convertFileSrc('/a b/c'), 'asset://localhost/%2Fa%20b%2Fc');
    assert.equal(internals.convertFileSrc('plugin:updater|check', 'ipc'), 'ipc://localhost/plugin%3Aupdater%7Ccheck');
    assert.throws(() => { 'use strict'; win.__DESKTOP_INTERNALS__ = {}; });
    assert.throws(() => { 'use strict'; internals.invoke = () => {}; });
  });

  test('once-callbacks remove themselves; unknown ids only warn', () => {
    const { win, warnings } = makeWindow();
    const internals = win.__DESKTOP_INTERNALS__;
    const seen = [];
    const id = internals.transformCallback((d) => seen.push(d), true);
    assert.ok(Number.isInteger(id) && id >= 0 && id < 2 ** 32);
    internals.runCallback(id, 1);
    internals.runCallback(id, 2);
    assert.deepEqual(seen, [1]);
    assert.equal(warnings.length, 1);
  });
});

describe('invoke over the ipc scheme', () => {
  test('sends the wire form and resolves or rejects by Desktop-Response', async () => {
    let reply = okJson({ rid: 7 });
    const { win, fetches } = makeWindow({ fetchImpl: () => reply, scripts: BRIDGE });
    const result = await win.__DESKTOP_INTERNALS__.invoke('plugin:updater|check', { a: 1 }, { headers: { 'X-Extra': 'y' } });
    assert.deepEqual({ ...result }, { rid: 7 });
    const { url, init } = fetches[0];
    assert.equal(url, 'ipc://localhost/plugin%3Aupdater%7Ccheck');
    assert.equal(init.method, 'POST');
    assert.equal(init.body, '{"a":1}');
    assert.equal(init.headers['Content-Type'], 'application/json');
    assert.equal(init.headers['Desktop-Invoke-Key'], 'key-123');
    assert.equal(init.headers['X-Extra'], 'y');
    assert.match(init.headers['Desktop-Callback'], /^\d+$/);
    assert.notEqual(init.headers['Desktop-Callback'], init.headers['Desktop-Error']);

    reply = Promise.resolve(answer(200, { 'Desktop-Response': 'error', 'Content-Type': 'text/plain' }, 'Command plugin:window|close not allowed by ACL'));
    await assert.rejects(win.__DESKTOP_INTERNALS__.invoke('plugin:window|close'), (e) => e === 'Command plugin:window|close not allowed by ACL');
    assert.equal(win.__DESKTOP_INTERNALS__.callbacks.size, 0, 'both callbacks are gone after an answer');
  });

  test('body encodings', async () => {
    const { win, fetches } = makeWindow({ fetchImpl: () => okJson(null), scripts: BRIDGE });
    const invoke = win.__DESKTOP_INTERNALS__.invoke;
    const channel = { __DESKTOP_TO_IPC_KEY__: () => '__CHANNEL__:42' };
    const cases = [
      { payload: new Uint8Array([1, 2, 255]), raw: [1, 2, 255] },
      { payload: new Uint8Array([9, 8, 7]).buffer, raw: [9, 8, 7] },
      { payload: new Uint16Array([0x0102]), raw: [2, 1] },
      { payload: new Uint8Array([5, 6, 7, 8]).subarray(1, 3), raw: [6, 7] },
      { payload: [3, 4], raw: [3, 4] },
      { payload: { bytes: new Uint8Array([1, 2]) }, json: '{"bytes":[1,2]}' },
      { payload: { m: new Map([['a', 1], ['b', new Map([['c', 2]])]]) }, json: '{"m":{"a":1,"b":{"c":2}}}' },
      { payload: { onEvent: channel, rid: 1 }, json: '{"onEvent":"__CHANNEL__:42","rid":1}' },
      { payload: undefined, json: '{}' },
    ];
    for (const c of cases) await invoke('plugin:x|y', c.payload);
    cases.forEach((c, i) => {
      const init = fetches[i].init;
      if (c.raw) {
        assert.equal(init.headers['Content-Type'], 'application/octet-stream', `case ${i}`);
        assert.deepEqual(Array.from(init.body), c.raw, `case ${i}`);
      } else {
        assert.equal(init.headers['Content-Type'], 'application/json', `case ${i}`);
        assert.equal(init.body, c.json, `case ${i}`);
      }
    });
  });

  test('calls made before the sender exists are sent in order once it does', async (t) => {
    // the bridge polls for the sender every 50 ms; the page's interval timer is stepped here
    t.mock.timers.enable({ apis: ['setInterval'] });
    const { win, fetches, load } = makeWindow({ fetchImpl: (url, init) => okJson(JSON.parse(init.body).n), scripts: ['bridge_core.js'] });
    const invoke = win.__DESKTOP_INTERNALS__.invoke;
    const results = [invoke('plugin:a|b', { n: 1 }), invoke('plugin:a|b', { n: 2 }), invoke('plugin:a|b', { n: 3 })];
    t.mock.timers.tick(50);
    assert.equal(fetches.length, 0, 'a poll without the sender sends nothing');
    load('ipc_sender.js');
    t.mock.timers.tick(50);
    assert.deepEqual(await Promise.all(results), [1, 2, 3]);
    assert.deepEqual(fetches.map((f) => JSON.parse(f.init.body).n), [1, 2, 3]);
  });
});

describe('fallback to the message handler', () => {
  test('a failed scheme request is repeated over the handler, and later calls skip the scheme', async () => {
    const { win, fetches, posted, warnings } = makeWindow({ fetchImpl: () => Promise.reject(new TypeError('Load failed')), scripts: BRIDGE });
    const invoke = win.__DESKTOP_INTERNALS__.invoke;
    const first = invoke('plugin:deep-link|get_current', { a: new Uint8Array([1]) });
    await tick();
    assert.equal(fetches.length, 1);
    assert.equal(posted.length, 1);
    const message = posted[0];
    assert.equal(message.cmd, 'plugin:deep-link|get_current');
    assert.equal(message.__DESKTOP_INVOKE_KEY__, 'key-123');
    assert.equal(message.options.customProtocolIpcBlocked, true);
    assert.deepEqual(message.payload, { a: [1] });
    assert.equal(warnings.length, 1);
    win.__DESKTOP_INTERNALS__.runCallback(message.callback, ['quarvel://desktop-login?d=abc']);
    assert.deepEqual(await first, ['quarvel://desktop-login?d=abc']);

    const second = invoke('plugin:a|b', new Uint8Array([4, 5]));
    await tick();
    assert.equal(fetches.length, 1, 'no second scheme request');
    assert.deepEqual(posted[1].payload, [4, 5]);
    win.__DESKTOP_INTERNALS__.runCallback(posted[1].error, 'boom');
    await assert.rejects(second, (e) => e === 'boom');
  });
});

describe('events', () => {
  test('the dispatcher delivers to registered listeners until they are unregistered', () => {
    const { win, run } = makeWindow();
    const internals = win.__DESKTOP_INTERNALS__;
    const got = [];
    const handlerId = internals.transformCallback((e) => got.push(e));
    win[run.registry]['deep-link://new-url'] = { 5: { target: { kind: 'Any' }, handlerId } };
    win[run.dispatch]({ event: 'deep-link://new-url', payload: ['quarvel://x'] }, [5, 6]);
    assert.deepEqual(got.map((e) => ({ ...e })), [{ event: 'deep-link://new-url', id: 5, payload: ['quarvel://x'] }]);
    win.__DESKTOP_EVENT_PLUGIN_INTERNALS__.unregisterListener('deep-link://new-url', 5);
    win[run.dispatch]({ event: 'deep-link://new-url', payload: [] }, [5]);
    assert.equal(got.length, 1);
    assert.equal(internals.callbacks.has(handlerId), false);
  });
});

describe('page scripts', () => {
  function clickOn(env, attrs) {
    const link = env.element('A', attrs);
    const inner = env.element('SPAN', {}, link);
    let prevented = false;
    env.dispatchDocument('click', { target: inner, preventDefault: () => { prevented = true; } });
    return prevented;
  }

  test('links with target _blank to web, mail and phone addresses open outside', async () => {
    const env = makeWindow({ fetchImpl: () => okJson(null) });
    const cases = [
      [{ href: 'https://example.com/a', target: '_blank' }, true],
      [{ href: 'http://example.com/', target: '_blank' }, true],
      [{ href: 'mailto:bob@example.com', target: '_blank' }, true],
      [{ href: 'tel:123', target: '_blank' }, true],
      [{ href: 'https://example.com/a' }, false],
      [{ href: 'javascript:alert(1)', target: '_blank' }, false],
      [{ href: '', target: '_blank' }, false],
    ];
    for (const [attrs, opens] of cases) {
      const before = env.fetches.length;
      assert.equal(clickOn(env, attrs), opens, JSON.stringify(attrs));
      assert.equal(env.fetches.length - before, opens ? 1 : 0, JSON.stringify(attrs));
      if (opens) {
        const f = env.fetches.at(-1);
        assert.equal(f.url, 'ipc://localhost/plugin%3Ashell%7Copen');
        assert.deepEqual(JSON.parse(f.init.body), { path: attrs.href });
      }
    }
  });

  test('confirm answers true only for Ok; alert shows a message dialog', async () => {
    let reply = 'Ok';
    const env = makeWindow({ fetchImpl: () => okJson(reply), scripts: [...BRIDGE, 'dialogs.js'] });
    assert.equal(await env.win.confirm('sure?'), true);
    reply = 'Cancel';
    assert.equal(await env.win.confirm('sure?'), false);
    assert.deepEqual(JSON.parse(env.fetches[0].init.body), { message: 'sure?', buttons: 'OkCancel' });
    env.win.alert(42);
    await tick();
    assert.deepEqual(JSON.parse(env.fetches.at(-1).init.body), { message: '42' });
  });

  test('Notification permission comes from the shell and notify carries the title', async () => {
    const env = makeWindow({
      fetchImpl: (url) => okJson(url.endsWith('is_permission_granted') ? true : url.endsWith('request_permission') ? 'prompt' : null),
    });
    await tick();
    assert.equal(env.win.Notification.permission, 'granted');
    new env.win.Notification('Filled', { body: '1 ETH' });
    await tick();
    const notify = env.fetches.find((f) => f.url.endsWith('notify'));
    assert.deepEqual(JSON.parse(notify.init.body), { options: { body: '1 ETH', title: 'Filled' } });
    assert.equal(await env.win.Notification.requestPermission(), 'default');
  });

  test('every script is plain ES and loads into a page in one go', () => {
    assert.equal(SCRIPTS.length, 6);
    makeWindow();
  });
});
