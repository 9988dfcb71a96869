// Run in the product's page inside the real shell (QUARVEL_E2E_PROBE_SCRIPT of the hooked
// executable, after a line setting window.__QUARVEL_EXPORT_TOKEN__): opens /export as a visitor,
// verifies the read-only token and downloads the CSV files; each step it reaches is one line
// "e2e-log {...}" on the shell's standard output, "stuck" when a step does not come in time.
(() => {
  if (window.__quarvelExportProbe) return;
  window.__quarvelExportProbe = true;
  const { log, byId, until, press, type } = window.__quarvelProbeKit;
  if (location.pathname !== '/export') {
    location.assign('/export');
    return;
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
