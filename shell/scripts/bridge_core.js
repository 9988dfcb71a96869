// Injected into the top frame at document start, before any page script. Defines the bridge
// object the page talks to. The shell replaces the two __..._NAME__ placeholders with per-run
// property names (JSON texts) before injecting.
(function () {
  'use strict';
  const win = window;
  const REGISTRY = __DESKTOP_LISTENERS_NAME__;
  const DISPATCH = __DESKTOP_DISPATCH_NAME__;

  const readOnly = (obj, name, value) =>
    Object.defineProperty(obj, name, { value, writable: false, configurable: false, enumerable: true });

  const callbacks = new Map();
  const randomId = () => win.crypto.getRandomValues(new Uint32Array(1))[0];

  function transformCallback(callback, once = false) {
    let id = randomId();
    while (callbacks.has(id)) id = randomId();
    callbacks.set(id, (data) => {
      if (once) callbacks.delete(id);
      return callback && callback(data);
    });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
    } else {
      console.warn(`[desktop] could not find callback ${id}; the page was probably reloaded while the shell was still working`);
    }
  }

  function convertFileSrc(path, protocol = 'asset') {
    return `${protocol}://localhost/${encodeURIComponent(path)}`;
  }

  // Calls waiting for the sender script; flushed in order once it is installed.
  const pending = [];
  let pollTimer = null;
  function whenSenderReady(send) {
    if (typeof internals.ipc === 'function') {
      send();
      return;
    }
    pending.push(send);
    if (pollTimer !== null) return;
    pollTimer = win.setInterval(() => {
      if (typeof internals.ipc !== 'function') return;
      win.clearInterval(pollTimer);
      pollTimer = null;
      for (const queued of pending.splice(0)) queued();
    }, 50);
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((result) => {
        resolve(result);
        callbacks.delete(error);
      }, true);
      const error = transformCallback((e) => {
        reject(e);
        callbacks.delete(callback);
      }, true);
      whenSenderReady(() => internals.ipc({ cmd, callback, error, payload, options }));
    });
  }

  const internals = {};
  readOnly(internals, 'plugins', {});
  readOnly(internals, 'metadata', Object.freeze({
    currentWindow: Object.freeze({ label: 'main' }),
    currentWebview: Object.freeze({ label: 'main' }),
  }));
  readOnly(internals, 'transformCallback', transformCallback);
  readOnly(internals, 'unregisterCallback', unregisterCallback);
  readOnly(internals, 'runCallback', runCallback);
  readOnly(internals, 'callbacks', callbacks);
  readOnly(internals, 'convertFileSrc', convertFileSrc);
  readOnly(internals, 'invoke', invoke);
  readOnly(win, '__DESKTOP_INTERNALS__', internals);
  readOnly(win, 'isDesktopShell', true);

  // Event listeners: event name -> { listener id -> { target, handlerId } }. The shell adds entries
  // when a listen call succeeds and calls the dispatcher to deliver an emitted event.
  const listeners = Object.create(null);
  readOnly(win, REGISTRY, listeners);
  readOnly(win, DISPATCH, (event, ids) => {
    const forEvent = listeners[event.event];
    if (!forEvent) return;
    for (const id of ids) {
      const listener = forEvent[id];
      if (listener) runCallback(listener.handlerId, { event: event.event, id, payload: event.payload });
    }
  });
  readOnly(win, '__DESKTOP_EVENT_PLUGIN_INTERNALS__', Object.freeze({
    unregisterListener(event, eventId) {
      const forEvent = listeners[event];
      if (forEvent && forEvent[eventId]) {
        unregisterCallback(forEvent[eventId].handlerId);
        delete forEvent[eventId];
      }
    },
  }));

  readOnly(internals.plugins, 'path', Object.freeze({ sep: '/', delimiter: ':' }));
})();
