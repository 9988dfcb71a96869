// Run in the product's page inside the real shell (QUARVEL_E2E_PROBE_SCRIPT of the hooked
// executable): watches the desktop integration of the page and reports through the `e2e` handler's
// `log` action ("e2e-log {...}" lines on the shell's standard output).
//   update (default)  waits for the version toast of an update the shell found; its countdown then
//                     runs out and the page installs the package and restarts into it
//   deeplink          waits for the deep-link sign-in dialog, types nine characters (nothing may
//                     happen), then the tenth, and reports the error the redemption gives
//   redeem            the dialog of a real link (window.__QUARVEL_PROBE_PASSCODE__ is its passcode):
//                     a wrong passcode first and the error, then the right one, the account
//                     question (index and short address) and its confirmation, after which the
//                     account exists in this page (its key verified under the QR slot)
// The test picks the mode by prepending `window.__QUARVEL_PROBE_MODE__ = '...';` to this file.
(() => {
  if (window.__quarvelDesktopProbe) return;
  window.__quarvelDesktopProbe = true;
  const { log, sleep, byId, until } = window.__quarvelProbeKit;
  function paste(el, text) {
    const data = new DataTransfer();
    data.setData('text', text);
    el.focus();
    el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }

  async function update() {
    const toast = await until('the update toast', () => {
      const t = byId('version-toast');
      return t && t.textContent.includes('v6.0.76') ? t : null;
    }, 120000);
    log('update-toast', { text: toast.textContent.slice(0, 200) });
    await until('the countdown', () => byId('version-countdown'), 10000);
    log('countdown', { text: byId('version-countdown').textContent });
  }

  async function deeplink() {
    const dialog = await until('the sign-in dialog', () => {
      const d = byId('qr-login-receive-modal');
      return d && d.textContent.includes('Link Desktop App') ? d : null;
    }, 60000);
    log('dialog', { text: dialog.textContent.slice(0, 200) });
    paste(await until('the first box', () => byId('passcode-input-0'), 5000), 'abcdefghi');
    // drawn in their boxes (or the boxes gone, should the page wrongly send them); a send would
    // show its spinner in the frame after
    await until('the nine characters drawn', () => { const b = byId('passcode-input-8'); return !b || b.value === 'i'; }, 10000);
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    log('nine', { error: !!byId('qr-login-error'), spinner: !byId('passcode-input-0') });
    paste(byId('passcode-input-9'), 'j');
    const error = await until('the redemption error', () => byId('qr-login-error'), 60000);
    log('error', { text: error.textContent });
  }

  async function redeem() {
    const passcode = window.__QUARVEL_PROBE_PASSCODE__ || '';
    const alphabet = '0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ';
    // the same passcode with its last character changed
    const last = passcode.slice(-1);
    const wrong = passcode.slice(0, -1) + alphabet[(alphabet.indexOf(last) + 1) % alphabet.length];
    const dialog = await until('the sign-in dialog', () => {
      const d = byId('qr-login-receive-modal');
      return d && d.textContent.includes('Link Desktop App') ? d : null;
    }, 60000);
    log('dialog', { text: dialog.textContent.slice(0, 200) });
    paste(await until('the first box', () => byId('passcode-input-0'), 5000), wrong);
    const error = await until('the refusal of a wrong passcode', () => byId('qr-login-error'), 30000);
    log('wrong', { text: error.textContent });
    paste(await until('the first box again', () => byId('passcode-input-0'), 5000), passcode);
    const index = await until('the account question', () => byId('qr-login-account-index'), 30000);
    log('question', { index: index.textContent, address: byId('qr-login-account-address').textContent });
    byId('qr-login-confirm').click();
    await until('the dialog to close', () => !byId('qr-login-receive-modal'), 30000);
    // the key stored under the QR slot is verified with the exchange before the account exists here
    const panel = await until('the account to exist', () => document.querySelector('[data-testid="wallet-panel"][data-existence="Exists"]'), 60000);
    // the stored preferences name the wallet of the QR login (written a moment after the switch)
    const stored = () => (/"mobileLoginL1Address":"(0x[0-9a-fA-F]{40})"/.exec(localStorage.getItem('preferences') || '') || [])[1];
    let mobileLogin = '';
    try { mobileLogin = await until('the stored QR-login wallet', stored, 15000); } catch (_) { /* reported as empty */ }
    log('signed-in', { existence: panel.getAttribute('data-existence'), mobileLogin, d: new URLSearchParams(location.search).has('d') });
  }

  async function main() {
    const mode = window.__QUARVEL_PROBE_MODE__ || 'update';
    log('loaded', { mode });
    await until('the navigation bar', () => byId('navbar'), 60000);
    log('navbar');
    // typing waits for the page to settle on its market (the route change redraws the dialog)
    await until('the trade page settled', () => /^\/trade\/[^/]+/.test(location.pathname) && byId('ob-bid-row-0'), 90000);
    await sleep(1000);
    if (mode === 'deeplink') await deeplink();
    else if (mode === 'redeem') await redeem();
    else await update();
    log('done');
  }
  main().catch((e) => log('stuck', { message: String(e && e.message || e) }));
})();
