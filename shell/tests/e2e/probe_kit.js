// What every probe script needs in the product's page inside the real shell, put before each probe
// by run.sh (probe_script): window.__quarvelProbeKit with
//   log(step, data)        one line "e2e-log {...}" on the shell's standard output, through the
//                          `e2e` handler's `log` action
//   sleep(ms), byId(testId)
//   until(what, fn, ms)    fn's first truthy answer (fn may be async), polled every 200 ms; throws
//                          "stuck: <what>" after ms, and logs "waiting" once after 15 s
//   press(el)              a person's click: pointer and mouse events in order (menus and tabs act
//                          on pointer-down)
//   type(el, value)        sets an input's value as typing does (React sees input and change)
//   watchErrors(options)   reports page errors (and with {console: true} console errors), 20 at most
(() => {
  if (window.__quarvelProbeKit) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.e2e;
  const log = (step, data) => {
    try {
      handler.postMessage({ action: 'log', line: Object.assign({ step, at: location.pathname }, data || {}) });
    } catch (_) { /* nothing to report to */ }
  };
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const byId = (id) => document.querySelector(`[data-testid="${id}"]`);
  async function until(what, fn, ms) {
    const start = Date.now();
    const end = start + ms;
    let told = false;
    for (;;) {
      let v;
      try { v = await fn(); } catch (_) { v = null; }
      if (v) return v;
      if (Date.now() > end) throw new Error(`stuck: ${what}`);
      // a long wait says what it waits for once, so a walk that stops can be told apart from one
      // that waits
      if (!told && Date.now() - start > 15000) { told = true; log('waiting', { what }); }
      await sleep(200);
    }
  }
  function press(el) {
    const r = el.getBoundingClientRect();
    const at = { bubbles: true, cancelable: true, composed: true, clientX: r.x + r.width / 2, clientY: r.y + r.height / 2, button: 0, pointerId: 1, pointerType: 'mouse', isPrimary: true };
    el.dispatchEvent(new PointerEvent('pointerdown', Object.assign({ buttons: 1 }, at)));
    el.dispatchEvent(new MouseEvent('mousedown', Object.assign({ buttons: 1 }, at)));
    if (typeof el.focus === 'function') el.focus();
    el.dispatchEvent(new PointerEvent('pointerup', at));
    el.dispatchEvent(new MouseEvent('mouseup', at));
    el.dispatchEvent(new MouseEvent('click', at));
  }
  function type(el, value) {
    const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value').set;
    setter.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
    el.dispatchEvent(new Event('change', { bubbles: true }));
  }
  // The engine reports resize notifications it has put off to the next frame as a window error; they
  // still arrive, a frame later, so it is no failure of the page.
  const POSTPONED_RESIZE = /^ResizeObserver loop (completed with undelivered notifications|limit exceeded)/;
  function watchErrors(options) {
    let errors = 0;
    window.addEventListener('error', (e) => {
      if (POSTPONED_RESIZE.test(String(e.message))) return;
      if (errors++ < 20) log('page-error', { message: String(e.message), source: String(e.filename || '') + ':' + e.lineno });
    });
    window.addEventListener('unhandledrejection', (e) => { if (errors++ < 20) log('page-error', { message: 'unhandled rejection: ' + String(e.reason && (e.reason.stack || e.reason.message) || e.reason) }); });
    if (!options || !options.console) return;
    const consoleError = console.error.bind(console);
    console.error = (...args) => {
      if (errors++ < 20) log('console-error', { message: args.map((a) => String(a && a.stack ? a.stack : a)).join(' ').slice(0, 600) });
      consoleError(...args);
    };
  }
  window.__quarvelProbeKit = { log, sleep, byId, until, press, type, watchErrors };
})();
