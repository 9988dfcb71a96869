// Run in the product's page inside the real shell (QUARVEL_E2E_PROBE_SCRIPT of the hooked
// executable): walks the trade road as a person would — the live book and trades, the local test
// wallet, the account's signing key, one limit bid from the book; then, in the window as it opens,
// Tools and More in the bar, a market buy sized on the slider, a stop's estimated PnL on the long,
// the words on the page and a recent trade's link — and reports each step it reaches through the
// `e2e` handler's `log` action, one line per step on the shell's standard output ("e2e-log
// {...}"). A step that does not come within its time reports "stuck" and ends the walk. Page
// errors and console errors are reported as they happen.
(() => {
  if (window.__quarvelRoadProbe) return;
  window.__quarvelRoadProbe = true;
  const { log, byId, until, press, type, watchErrors } = window.__quarvelProbeKit;
  watchErrors({ console: true });
  // a person's Escape: the key goes to the focused element
  const escape = () => (document.activeElement || document.body).dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', code: 'Escape', bubbles: true, cancelable: true }));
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

    // 5. the window as it opens (the shell's default size)
    log('window', { width: window.innerWidth, height: window.innerHeight });

    // 6. the bar with the wallet connected: Tools and More drawn inside its links area (which does
    //    not scroll sideways), and every destination one menu away
    const inBar = (id) => {
      const nav = byId('navbar-links');
      const item = byId(id);
      if (!nav || !item) return false;
      const area = nav.getBoundingClientRect();
      const r = item.getBoundingClientRect();
      return nav.scrollWidth <= nav.clientWidth + 1 && r.width > 0 && r.left >= area.left - 0.5 && r.right <= area.right + 0.5 && r.right <= window.innerWidth;
    };
    await until('Tools and More inside the bar', () => inBar('navbar-tools-link') && inBar('navbar-more-link'), 30000);
    const destinations = new Set(Array.from(byId('navbar-links').querySelectorAll('a[data-testid]')).map((a) => a.getAttribute('data-testid')));
    for (const menu of ['navbar-tools-link', 'navbar-more-link']) {
      press(byId(menu));
      const items = await until(`the ${menu} menu`, () => { const m = document.querySelectorAll('[role="menuitem"][data-testid]'); return m.length ? m : null; }, 10000);
      for (const item of items) destinations.add(item.getAttribute('data-testid'));
      escape();
      await until(`the ${menu} menu closed`, () => !document.querySelector('[role="menu"]'), 10000);
    }
    log('nav-reach', { destinations: Array.from(destinations).sort() });

    // 7. a market buy sized at 10 % on the slider: the size its confirmation shows is the one sent
    press(await until('the market tab', () => byId('order-type-tab-market'), 30000));
    const form = () => byId('order-form');
    const summarySize = () => { const s = form() && form().querySelector('[data-testid="summary-orderSize"]'); return s && /[1-9]/.test(s.textContent) ? Number(s.textContent.replace(/[^\d.]/g, '')) : 0; };
    // the slider commits its percentage a moment after it moves: the summary then shows 10 % in
    // place of the 25 % the limit bid left there (or the first size when the form was cleared)
    const before = summarySize();
    type(await until('the size slider', () => byId('percentage-slider-input'), 30000), '10');
    await until('the 10 % size in the summary', () => { const n = summarySize(); return n > 0 && (before === 0 || n < before * 0.6); }, 30000);
    press(await until('the place button enabled', () => { const b = byId('place-order-button'); return b && !b.disabled ? b : null; }, 30000));
    const dialog = await until('the market confirmation', () => byId('confirm-order-modal'), 30000);
    const confirmedText = await until('the confirmed size', () => { const s = dialog.querySelector('[data-testid="summary-orderSize"]'); return s && /[1-9]/.test(s.textContent) ? s.textContent : null; }, 10000);
    log('market-confirmation', { size: confirmedText.replace(/[^\d.]/g, ''), text: confirmedText });
    press(byId('confirm-order-button'));
    await until('the confirmation closed', () => !byId('confirm-order-modal'), 30000);
    press(await until('the positions tab', () => byId('tab-positions'), 30000));
    const ethRow = () => Array.from(document.querySelectorAll('[data-testid="positions-table"] tbody tr[data-index]')).find((r) => r.textContent.includes('ETH'));
    await until('the ETH long in the positions table', ethRow, 60000);
    log('market-filled');

    // 8. a stop below the long's entry: its estimated PnL is a loss
    press(await until('the TP/SL pencil', () => ethRow() && ethRow().querySelector('[data-testid="modify-sltp-button"]'), 30000));
    const tpsl = await until('the TP/SL form', () => byId('position-tpsl-form'), 30000);
    const bid = Number(byId('ob-bid-row-0').getAttribute('data-price'));
    const stop = (bid * 0.95).toFixed(2);
    type(await until('the stop-loss trigger', () => tpsl.querySelector('[data-testid="position-sl-trigger"]'), 10000), stop);
    const pnl = await until('the stop\'s estimated PnL', () => { const e = tpsl.querySelector('[data-testid="position-sl-pnl"]'); return e && /\d/.test(e.textContent) ? e.textContent : null; }, 10000);
    log('stop-pnl', { stop, bid, text: pnl });
    escape();
    await until('the TP/SL dialog closed', () => !byId('position-tpsl-form'), 10000);

    // 9. no account-state word and no component name on the page: every leaf text that is a
    //    capitalised compound word (such as "AccountOverview") is reported, other than the names of
    //    outside products the page shows as such (a chart kind)
    const body = document.body.innerText;
    const stateWords = body.match(/\b(Deciding|NoWallet|ShouldDeposit|DepositInProgress|KeysDontMatch|GeoBlocked|Exists|AccountOverview)\b/g) || [];
    const PRODUCT_NAMES = new Set(['TradingView']);
    const compounds = new Set();
    for (const el of document.body.querySelectorAll('*')) {
      if (el.children.length || !el.getClientRects().length) continue;
      const text = (el.textContent || '').trim();
      if (/^[A-Z][a-z0-9]+(?:[A-Z][a-z0-9]+)+$/.test(text) && !PRODUCT_NAMES.has(text)) compounds.add(text);
    }
    log('page-words', { stateWords, compounds: Array.from(compounds) });

    // 10. a recent trade clicked: the shell's opener takes its explorer page (followed in this
    //     window when the build has no public origin, handed to the shell's "open" otherwise)
    press(await until('the trades tab', () => byId('tab-trades'), 30000));
    const trade = await until('a linked trade row', () => document.querySelector('[data-testid^="trade-row-"][role="link"]'), 60000);
    const e2e = window.webkit.messageHandlers.e2e;
    const decode = (b) => (b && Array.isArray(b.bytes) ? String.fromCharCode(...b.bytes) : '');
    press(trade);
    const opened = await until('the trade\'s explorer page opened', async () => {
      if (/^\/explorer\/logs\/(0x)?[0-9a-f]+$/i.test(location.pathname)) return { via: 'page', target: location.pathname };
      const sent = decode(await e2e.postMessage({ action: 'last_body' })).match(/https?:\/\/[^"]*\/explorer\/logs\/(0x)?[0-9a-f]+/i);
      return sent ? { via: 'shell', target: sent[0] } : null;
    }, 30000);
    log('trade-opened', opened);
    if (opened.via === 'page') {
      history.back();
      await until('the trade page again', () => location.pathname.startsWith('/trade/') && byId('tab-order_book'), 60000);
      press(byId('tab-order_book'));
      await until('the book again', () => byId('ob-bid-row-0'), 30000);
    }
  }
  walk().then(() => log('done'), (e) => log('stuck', { message: String(e && e.message || e) }));
})();
