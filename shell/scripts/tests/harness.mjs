// Runs the injected scripts in a fake window inside a Node VM context.
import { readFileSync } from 'node:fs';
import { webcrypto } from 'node:crypto';
import vm from 'node:vm';

const dir = new URL('../', import.meta.url);
export const SCRIPTS = ['bridge_core.js', 'ipc_sender.js', 'link_click.js', 'dialogs.js', 'notification.js', 'drag.js'];

export function scriptText(name, run) {
  return readFileSync(new URL(name, dir), 'utf8')
    .replaceAll('__DESKTOP_LISTENERS_NAME__', JSON.stringify(run.registry))
    .replaceAll('__DESKTOP_DISPATCH_NAME__', JSON.stringify(run.dispatch))
    .replaceAll('__DESKTOP_INVOKE_KEY_VALUE__', JSON.stringify(run.invokeKey));
}

class FakeHeaders {
  constructor(init = {}) { this.map = new Map(Object.entries(init).map(([k, v]) => [k.toLowerCase(), v])); }
  get(name) { return this.map.has(name.toLowerCase()) ? this.map.get(name.toLowerCase()) : null; }
}

export function answer(status, headers, body) {
  return {
    status,
    headers: new FakeHeaders(headers),
    json: async () => JSON.parse(body),
    text: async () => body,
    arrayBuffer: async () => new TextEncoder().encode(body).buffer,
  };
}

class FakeElement {
  constructor(tagName, attrs = {}, parent = null) {
    this.tagName = tagName;
    this.attrs = attrs;
    this.parentElement = parent;
  }
  hasAttribute(n) { return n in this.attrs; }
  get href() { return this.attrs.href ?? ''; }
  get target() { return this.attrs.target ?? ''; }
}

export function makeWindow({ fetchImpl, run = { registry: '__listeners_x', dispatch: '__dispatch_x', invokeKey: 'key-123' }, scripts = SCRIPTS } = {}) {
  const fetches = [];
  const posted = [];
  const warnings = [];
  const documentListeners = {};
  const body = new FakeElement('BODY');
  body.contains = (node) => { for (let n = node; n; n = n.parentElement) if (n === body) return true; return false; };
  const win = {
    crypto: webcrypto,
    setInterval, clearInterval, setTimeout, clearTimeout, Promise, Map, Uint8Array, Uint32Array, ArrayBuffer, JSON,
    console: { warn: (...a) => warnings.push(a), log() {}, error() {} },
    fetch: (url, init) => { fetches.push({ url, init }); return fetchImpl ? fetchImpl(url, init) : Promise.reject(new TypeError('Load failed')); },
    webkit: { messageHandlers: { ipc: { postMessage: (text) => { posted.push(JSON.parse(text)); return Promise.resolve(); } } } },
    document: {
      body,
      addEventListener: (type, fn) => { (documentListeners[type] ??= []).push(fn); },
    },
  };
  win.window = win;
  const context = vm.createContext(win);
  const load = (name) => vm.runInContext(scriptText(name, run), context, { filename: name });
  for (const name of scripts) load(name);
  const element = (tag, attrs, parent = body) => new FakeElement(tag, attrs, parent);
  const dispatchDocument = (type, event) => { for (const fn of documentListeners[type] ?? []) fn(event); };
  return { win, fetches, posted, warnings, load, element, dispatchDocument, run };
}

// lets the page's promise chains settle (they never wait on a timer)
export const tick = () => new Promise((r) => setImmediate(r));
