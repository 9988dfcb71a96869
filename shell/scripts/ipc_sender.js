// Injected after bridge_core.js. Sends bridge calls to the shell: over the `ipc` custom scheme
// (transport one) and, when that fails, over the script message handler (transport two) for the
// rest of the page load. The shell replaces __DESKTOP_INVOKE_KEY_VALUE__ with this run's key.
(function () {
  'use strict';
  const win = window;
  const internals = win.__DESKTOP_INTERNALS__;
  const __DESKTOP_INVOKE_KEY__ = __DESKTOP_INVOKE_KEY_VALUE__;
  let customProtocolFailed = false;

  function toIpcValue(_key, value) {
    if (value instanceof Map) return Object.fromEntries(value.entries());
    if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
    if (value instanceof Uint8Array) return Array.from(value);
    if (value !== null && typeof value === 'object' && typeof value.__DESKTOP_TO_IPC_KEY__ === 'function') {
      return value.__DESKTOP_TO_IPC_KEY__();
    }
    return value;
  }
  const toJson = (payload) => JSON.stringify(payload, toIpcValue);

  function isRaw(payload) {
    return payload instanceof ArrayBuffer || ArrayBuffer.isView(payload) || Array.isArray(payload);
  }

  function rawBytes(payload) {
    if (payload instanceof ArrayBuffer) return new Uint8Array(payload);
    if (ArrayBuffer.isView(payload)) return new Uint8Array(payload.buffer, payload.byteOffset, payload.byteLength);
    return Uint8Array.from(payload);
  }

  function sendOverMessageHandler(message) {
    const { cmd, callback, error, payload, options } = message;
    const text = toJson({
      cmd, callback, error,
      payload: isRaw(payload) ? Array.from(rawBytes(payload)) : payload,
      options: { ...(options || {}), customProtocolIpcBlocked: customProtocolFailed },
      __DESKTOP_INVOKE_KEY__,
    });
    win.webkit.messageHandlers.ipc.postMessage(text);
  }

  async function readAnswer(response) {
    const type = (response.headers.get('Content-Type') || '').split(';')[0].trim();
    if (type === 'application/json') return response.json();
    if (type === 'text/plain') return response.text();
    return response.arrayBuffer();
  }

  function sendOverScheme(message) {
    const { cmd, callback, error, payload, options } = message;
    const raw = isRaw(payload);
    const headers = {
      ...((options && options.headers) || {}),
      'Content-Type': raw ? 'application/octet-stream' : 'application/json',
      'Desktop-Callback': String(callback),
      'Desktop-Error': String(error),
      'Desktop-Invoke-Key': __DESKTOP_INVOKE_KEY__,
    };
    win.fetch(internals.convertFileSrc(cmd, 'ipc'), {
      method: 'POST',
      body: raw ? rawBytes(payload) : toJson(payload),
      headers,
    }).then(
      async (response) => {
        const id = response.headers.get('Desktop-Response') === 'ok' ? callback : error;
        let data;
        try {
          data = await readAnswer(response);
        } catch (e) {
          internals.runCallback(error, String(e));
          return;
        }
        internals.runCallback(id, data);
      },
      (failure) => {
        console.warn('[desktop] the ipc scheme failed; using the message handler from now on', failure);
        customProtocolFailed = true;
        sendOverMessageHandler(message);
      },
    );
  }

  function ipc(message) {
    if (customProtocolFailed) sendOverMessageHandler(message);
    else sendOverScheme(message);
  }

  const define = (name, value) =>
    Object.defineProperty(internals, name, { value, writable: false, configurable: false, enumerable: true });
  define('postMessage', ipc);
  define('ipc', ipc);
})();
