// Run in the product's page inside the real shell (QUARVEL_E2E_PROBE_SCRIPT of the hooked
// executable, after a line setting window.__QUARVEL_EXPORT_TOKEN__): opens /export as a visitor,
// verifies the read-only token and downloads the CSV files; each step it reaches is one line
// "e2e-log {...}" on the shell's standard output, "stuck" when a step does not come in time.
(() => {
  if (window.__quarvelExportProbe) return;
  window.__quarvelExportProbe = true;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.e2e;
  const log = (step, data) => {
    try {
      handler.postMessage({ action: 'log', line: Object.assign({ step, at: location.pathname }, data || {}) });
    } catch (_) { /* nothing to report to */ }
  };
  if (location.pathname !== '/export') {
    location.assign('/export');
    return;
  }
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const byId = (id) => document.querySelector(`[data-testid="${id}"]`);
  async function until(what, fn, ms) {
    const end = Date.now() + ms;
    for (;;) {
      let v;
      try { v = fn(); } catch (_) { v = null; }
      if (v) return v;
      if (Date.now() > end) throw new Error(`stuck: ${what}`);
      await sleep(200);
    }
  }
  function press(el) {
    const r = el.getBoundingClientRect();
    const at = { bubbles: true, cancelable: true, composed: true, clientX: r.x + r.width / 2, clientY: r.y + r.height / 2, button: 0 };
    el.dispatchEvent(new MouseEvent('mousedown', at));
    el.dispatchEvent(new MouseEvent('mouseup', at));
    el.click();
  }
  function type(el, value) {
    const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value').set;
    setter.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  }
  async function walk() {
    type(await until('the token field', () => byId('export-token-input'), 90000), window.__QUARVEL_EXPORT_TOKEN__ || '');
    press(await until('the verify button', () => byId('export-token-verify'), 10000));
    log('verified', { text: (await until('the verified token', () => byId('export-token-verified'), 30000)).textContent });
    press(await until('the download button enabled', () => { const b = byId('export-download'); return b && !b.disabled ? b : null; }, 30000));
    const result = await until('the result line', () => { const r = byId('export-result'); return r && /started/.test(r.textContent) ? r : null; }, 60000);
    log('result', { text: result.textContent });
  }
  walk().then(() => log('done'), (e) => log('stuck', { message: String(e && e.message || e) }));
})();
