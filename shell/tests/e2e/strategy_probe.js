// Run in the product's page inside the real shell (QUARVEL_E2E_PROBE_SCRIPT of the hooked
// executable) for the strategy checks; reports through the `e2e` handler's `log` action ("e2e-log
// {...}" lines on the shell's standard output). Every mode also reports the strategy records as the
// page stored them (IndexedDB), one "records" line each time one changes (its status, working and
// unconfirmed orders, fill).
//   launch   connects the local test wallet, signs in (the key remembered), and launches from the
//            order panel an iceberg resting under the book and a one-minute TWAP; "running" once
//            both run
//   resume   a start after the shell was killed: "resumed" once the page's resumed toast shows,
//            then presses the offered update's "Update Quarvel" ("update-pressed"); "completed"
//            once the TWAP completed
//   records  only the records line (the page is not driven)
// The test picks the mode by prepending `window.__QUARVEL_PROBE_MODE__ = '...';` to this file.
(() => {
  if (window.__quarvelStrategyProbe) return;
  window.__quarvelStrategyProbe = true;
  const { log, sleep, byId, until, press, watchErrors } = window.__quarvelProbeKit;
  const setValue = window.__quarvelProbeKit.type;
  watchErrors();

  async function type(id, value) {
    setValue(await until(`the field ${id}`, () => byId(id), 20000), value);
    await until(`${id} holding ${value}`, () => byId(id) && byId(id).value === value, 5000);
  }

  // ---- the stored records ----------------------------------------------------------------------
  // Never opens a database the page has not made yet: an open without it would make an empty one,
  // which the page would then take for its own.
  async function readRecords() {
    const names = await indexedDB.databases().catch(() => []);
    if (!names.some((d) => d.name === 'quarvel-strategies')) return null;
    return new Promise((resolve) => {
      const request = indexedDB.open('quarvel-strategies');
      request.onerror = () => resolve(null);
      request.onsuccess = () => {
        const db = request.result;
        if (!db.objectStoreNames.contains('store')) { db.close(); resolve({}); return; }
        const get = db.transaction('store', 'readonly').objectStore('store').get('quarvel-strategies-v1');
        get.onsuccess = () => { db.close(); resolve((get.result && get.result.state && get.result.state.strategies) || {}); };
        get.onerror = () => { db.close(); resolve(null); };
      };
    });
  }
  const summary = (records) => Object.values(records).map((r) => ({
    kind: r.kind,
    status: r.progress.status,
    reason: r.progress.reason || '',
    working: Object.keys(r.workingOrders || {}).length,
    unconfirmed: Object.keys(r.unconfirmedOrders || {}).length,
    filled: r.progress.filledBaseAmount || 0,
  })).sort((a, b) => a.kind.localeCompare(b.kind));
  let lastRecords = '';
  let current = [];
  async function watchRecords() {
    for (;;) {
      const records = await readRecords();
      if (records) {
        current = summary(records);
        const text = JSON.stringify(current);
        if (text !== lastRecords) {
          lastRecords = text;
          log('records', { records: current });
        }
      }
      await sleep(300);
    }
  }
  const statusOf = (kind) => (current.find((r) => r.kind === kind) || {}).status;

  // ---- launching from the order panel ----------------------------------------------------------
  async function chooseType(option) {
    press(await until('the order type menu', () => byId('order-type-menu'), 20000));
    press(await until(`the ${option} option`, () => byId(`order-type-option-${option}`), 10000));
  }
  async function place() {
    press(await until('the place button enabled', () => { const b = byId('place-order-button'); return b && !b.disabled ? b : null; }, 30000));
    try {
      press(await until('the confirmation', () => byId('confirm-order-button'), 3000));
    } catch (_) { /* no confirmation asked */ }
  }

  async function launch() {
    const connect = await until('the local test wallet offered', () => byId('connect-dev.quarvel.local-test-wallet'), 60000);
    press(connect);
    await until('the connected address', () => byId('wallet-address'), 30000);
    const panel = () => byId('wallet-panel');
    if (!(panel() && panel().getAttribute('data-existence') === 'Exists')) {
      press(await until('the sign-in button', () => { const b = byId('auth-main-button'); return b && !b.disabled ? b : null; }, 30000));
    }
    await until('the account with its key', () => panel() && panel().getAttribute('data-existence') === 'Exists', 90000);
    log('signed-in');
    // an iceberg buy of 0.5 in chunks of 0.1, 5 % under the best bid: it rests and never fills
    const bid = Number(await until('a best bid', () => { const r = byId('ob-bid-row-0'); return r && Number(r.getAttribute('data-price')) > 0 ? r.getAttribute('data-price') : null; }, 30000));
    await chooseType('iceberg');
    await until('the iceberg fields', () => byId('iceberg-fields'), 10000);
    await type('order-form-limit-price', String(Math.floor(bid * 0.95)));
    await type('order-form-size', '0.5');
    await type('iceberg-chunk', '0.1');
    await place();
    await until('the iceberg running', () => statusOf('iceberg') === 'running', 60000);
    // a one-minute TWAP buy: 13 slices of 0.01, one every 5 s
    await chooseType('twap');
    const advanced = await until('the advanced switch', () => byId('advanced-twap-switch'), 10000);
    if (advanced.getAttribute('aria-checked') !== 'true') press(advanced);
    await until('the advanced TWAP', () => byId('advanced-twap-switch').getAttribute('aria-checked') === 'true', 5000);
    await type('order-form-runtime-hours', '0');
    await type('order-form-runtime-minutes', '1');
    await type('order-form-size', '0.13');
    await place();
    await until('the TWAP running', () => statusOf('advanced-twap') === 'running', 60000);
    log('running', { records: current });
  }

  // The resumed toast lives a few seconds and may come before the page looks settled: it is watched
  // for from the first moment.
  let resumedText = '';
  function watchResumedToast() {
    const timer = setInterval(() => {
      const t = Array.from(document.querySelectorAll('[data-sonner-toast]')).find((el) => el.textContent.includes('Strategies resumed from your previous session.'));
      if (t) {
        resumedText = t.textContent.slice(0, 200);
        clearInterval(timer);
      }
    }, 100);
  }

  async function resume() {
    await until('the resumed toast', () => resumedText, 120000);
    log('resumed', { text: resumedText, records: current });
    // the offered update: its button asks the close question first
    const toast = await until('the update toast', () => { const t = byId('version-toast'); return t && t.textContent.includes('v6.0.76') ? t : null; }, 120000);
    const button = await until('its update button', () => Array.from(toast.querySelectorAll('button')).find((b) => b.textContent.includes('Update Quarvel')), 5000);
    press(button);
    log('update-pressed');
    await until('the TWAP completed', () => statusOf('advanced-twap') === 'completed', 180000);
    log('completed', { records: current });
  }

  async function main() {
    const mode = window.__QUARVEL_PROBE_MODE__ || 'records';
    log('loaded', { mode });
    if (mode === 'resume') watchResumedToast();
    if (mode === 'records') {
      const records = await until('the stored records', readRecords, 30000);
      log('records', { records: summary(records) });
      return;
    }
    await until('the trade page with its book', () => /^\/trade\//.test(location.pathname) && byId('ob-bid-row-0'), 90000);
    if (!location.pathname.startsWith('/trade/ETH')) {
      history.pushState(null, '', '/trade/ETH');
      window.dispatchEvent(new PopStateEvent('popstate'));
      await until('the ETH market', () => location.pathname.startsWith('/trade/ETH') && byId('ob-bid-row-0'), 30000);
    }
    if (mode === 'launch') {
      void watchRecords();
      await launch();
    } else {
      await until('the account with its key', () => { const p = byId('wallet-panel'); return p && p.getAttribute('data-existence') === 'Exists'; }, 90000);
      void watchRecords();
      await resume();
    }
  }
  main().catch((e) => log('stuck', { message: String(e && e.message || e), records: current }));
})();
