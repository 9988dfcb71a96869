// Run in the product's page inside the real shell (QUARVEL_E2E_PROBE_SCRIPT of the hooked
// executable): walks the trade road as a person would — the live book and trades, the local test
// wallet, the account's signing key, one limit bid from the book — and reports each step it
// reaches through the `e2e` handler's `log` action, one line per step on the shell's standard
// output ("e2e-log {...}"). A step that does not come within its time reports "stuck" and ends
// the walk. Page errors and console errors are reported as they happen.
(() => {
  if (window.__quarvelRoadProbe) return;
  window.__quarvelRoadProbe = true;
  const { log, byId, until, press, type, watchErrors } = window.__quarvelProbeKit;
  watchErrors({ console: true });
  const bookText = () => Array.from(document.querySelectorAll('[data-testid^="ob-bid-row-"], [data-testid^="ob-ask-row-"]')).map((r) => r.textContent).join('|');

  async function walk() {
    log('loaded', { webkit: navigator.userAgent });
    // 1. the live book: rows on both sides, then a change within the next minute
    await until('the trade page', () => location.pathname.startsWith('/trade/'), 60000);
    const firstBook = await until('book rows', () => (byId('ob-bid-row-0') && byId('ob-ask-row-0') ? bookText() : null), 60000);
    log('book', { bids: document.querySelectorAll('[data-testid^="ob-bid-row-"]').length, asks: document.querySelectorAll('[data-testid^="ob-ask-row-"]').length });
    await until('the book moving', () => byId('ob-bid-row-0') && bookText() !== firstBook, 60000);
    log('book-moved');
    // 2. the trades tab, and back to the book
    const tradesTab = byId('tab-trades');
    if (tradesTab) {
      press(tradesTab);
      const first = await until('trade rows', () => byId('trade-row-0') && byId('trade-row-0').textContent, 60000);
      log('trades', { rows: document.querySelectorAll('[data-testid^="trade-row-"]').length });
      await until('trades moving', () => byId('trade-row-0') && byId('trade-row-0').textContent !== first, 90000).then(() => log('trades-moved'), () => log('trades-still'));
      press(byId('tab-order_book'));
      await until('the book again', () => byId('ob-bid-row-0'), 30000);
    }
    // 3. the local test wallet, the account and its signing key
    const connect = await until('the local test wallet offered', () => byId('connect-dev.quarvel.local-test-wallet'), 60000);
    log('wallet-offered');
    press(connect);
    await until('the connected address', () => byId('wallet-address'), 30000);
    log('wallet-connected');
    const panel = () => byId('wallet-panel');
    if (!(panel() && panel().getAttribute('data-existence') === 'Exists')) {
      const main = await until('the sign-in button', () => { const b = byId('auth-main-button'); return b && !b.disabled ? b : null; }, 30000);
      press(main);
    }
    await until('the account with its key', () => panel() && panel().getAttribute('data-existence') === 'Exists', 90000);
    log('account', { index: byId('account-index') ? byId('account-index').textContent : null });
    // 4. a limit bid a few rows below the best bid, a quarter of the available size
    press(await until('the limit tab', () => byId('order-type-tab-limit'), 30000));
    const rows = document.querySelectorAll('[data-testid^="ob-bid-row-"]');
    const pick = Math.min(rows.length - 1, 5);
    press(await until('a bid price', () => byId(`ob-bid-price-${pick}`), 30000));
    type(await until('the size slider', () => byId('percentage-slider-input'), 30000), '25');
    const place = await until('the place button enabled', () => { const b = byId('place-order-button'); return b && !b.disabled ? b : null; }, 30000);
    press(place);
    const confirm = await until('the confirmation', () => byId('confirm-order-button'), 30000);
    log('confirmation', { side: byId('confirm-order-side') ? byId('confirm-order-side').textContent : null });
    press(confirm);
    const toast = await until('the order open', () => { const t = byId('order-toast'); return t && t.getAttribute('data-status') === 'open' ? t : null; }, 60000);
    log('order-open', { orderId: toast.getAttribute('data-order-id') });
  }
  walk().then(() => log('done'), (e) => log('stuck', { message: String(e && e.message || e) }));
})();
