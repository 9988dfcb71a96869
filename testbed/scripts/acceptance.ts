/**
 * End-to-end check of the testbed against the project's signer build, as a client would do it: key
 * registration with a wallet signature, a signed order, a valid transaction of every kind accepted
 * with the module's hash, and the table of refused transactions, form fields and raw requests, each
 * answered with its code and none with a 500:
 *   npx -w testbed tsx scripts/acceptance.ts            (starts its own testbed on a free port)
 *   TESTBED_URL=http://127.0.0.1:8790 npx -w testbed tsx scripts/acceptance.ts   (a running one)
 * Prints one line per check and exits 1 when any fails. Talks to 127.0.0.1 only.
 */
import { WebSocket } from 'ws';
import { startTestbed, type Testbed } from '../src/server.ts';
import { call, loadSigner } from '../src/signer_client.ts';
import { TxCaseContext, caseWallet, formCases, rawHttpCases, rawRequest, refusedTxCases, strangerWallet, validTxCases } from '../src/tx_cases.ts';

const given = process.env.TESTBED_URL;
if (given && !/^http:\/\/127\.0\.0\.1:\d+$/.test(given)) {
  console.error('TESTBED_URL must be http://127.0.0.1:<port>');
  process.exit(2);
}
const own: Testbed | undefined = given ? undefined : await startTestbed({ port: 0, tickMs: 0 });
const base = given ?? own!.url;
let failed = 0;
const check = (name: string, ok: boolean, detail = '') => {
  if (!ok) failed++;
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ` (${detail})` : ''}`);
};

async function json(path: string, init?: RequestInit): Promise<any> {
  const res = await fetch(base + path, { ...init, signal: AbortSignal.timeout(5000) });
  return res.json();
}
async function sendTxFull(type: number, info: string): Promise<{ status: number; body: any }> {
  const form = new FormData();
  form.append('tx_type', String(type));
  form.append('tx_info', info);
  const res = await fetch(base + '/api/v1/sendTx', { method: 'POST', body: form, signal: AbortSignal.timeout(5000) });
  return { status: res.status, body: await res.json() };
}
async function sendTx(type: number, info: string): Promise<any> {
  const form = new FormData();
  form.append('tx_type', String(type));
  form.append('tx_info', info);
  form.append('price_protection', 'false');
  return json('/api/v1/sendTx', { method: 'POST', body: form });
}

try {
  const info = await json('/__testbed/info');
  check('the testbed verifies with the signer build', info.verification.available === true, info.verification.reason ?? '');
  const chainId: number = info.chain_id;
  const post = (path: string, body: unknown) => json(path, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
  const account: number = (await post('/__testbed/accounts', { l1_address: caseWallet.address })).account.index;
  const otherAccount: number = (await post('/__testbed/accounts', { l1_address: strangerWallet.address })).account.index;
  const key = 4;
  const signer = await loadSigner();
  const foreign = await loadSigner();
  const nonce: number = (await json(`/api/v1/nextNonce?account_index=${account}&api_key_index=${key}`)).nonce;
  const client = await call(signer, '_createClient', '7c'.repeat(32), chainId, account, nonce, key, true);
  await call(foreign, '_createClient', '8d'.repeat(32), chainId, account, nonce, key, true);

  const unsigned = await call(signer, '_signChangePubKey', account, '0x' + 'aa'.repeat(65), nonce, key);
  check('key change without the wallet signature refused with 21504', (await sendTx(8, unsigned.txInfo)).code === 21504);
  const change = await call(signer, '_signChangePubKey', account, await caseWallet.signMessage({ message: client.body as string }), nonce, key);
  check('key change signed by the account wallet accepted', (await sendTx(8, change.txInfo)).tx_hash === change.txHash);
  let registered = false;
  for (let k = 0; k < 100 && !registered; k++) {
    const keys = (await json(`/api/v1/apikeys?account_index=${account}&api_key_index=${key}`)).api_keys;
    registered = keys?.[0]?.public_key === client.pk;
    if (!registered) await new Promise((r) => setTimeout(r, 20));
  }
  check('key registered', registered);
  const treasury = (await json('/api/v1/account?by=index&value=0')).accounts?.[0];
  check('the treasury account 0 exists', treasury?.index === 0);

  const token = (await call(signer, '_createAuthToken', account, key)).token as string;
  const ws = new WebSocket(`${base.replace('http', 'ws')}/stream?encoding=json&readonly=true`);
  const frames: any[] = [];
  ws.on('message', (d) => frames.push(JSON.parse(d.toString())));
  await new Promise((resolve, reject) => {
    ws.once('open', resolve);
    ws.once('error', reject);
  });
  const waitFrame = async (pred: (m: any) => boolean) => {
    for (let k = 0; k < 250; k++) {
      const m = frames.find(pred);
      if (m) return m;
      await new Promise((r) => setTimeout(r, 20));
    }
    return undefined;
  };
  ws.send(JSON.stringify({ type: 'subscribe', channel: `account_tx/${account}`, auth: token }));
  check('account_tx subscribed with an auth token', (await waitFrame((m) => m.type === 'subscribed/account_tx')) !== undefined);

  const order = await call(signer, '_signCreateOrder', account, 0, 1, '100', '320000', 0, 0, 1, 0, '0', -1, Date.now());
  const sent = await sendTx(14, order.txInfo);
  check('create-order accepted', sent.code === 200 && sent.tx_hash === order.txHash, JSON.stringify(sent));
  const published = await waitFrame((m) => m.type === 'update/account_tx' && m.txs?.[0]?.hash === order.txHash && m.txs[0].status === 2);
  check('create-order published on account_tx', published !== undefined);

  const tampered = JSON.parse(order.txInfo);
  tampered.OrderInfo.BaseAmount += 1;
  check('changed field refused with 21120', (await sendTx(14, JSON.stringify(tampered))).code === 21120);
  const other = await call(foreign, '_signCreateOrder', account, 0, 2, '100', '320000', 0, 0, 1, 0, '0', -1, Date.now() + 1);
  check('foreign key refused with 21120', (await sendTx(14, other.txInfo)).code === 21120);
  check('replayed nonce refused with 21104', (await sendTx(14, order.txInfo)).code === 21104);

  const cases = new TxCaseContext(signer, chainId, account, otherAccount, key);
  for (const [name, type, signed] of await validTxCases(cases)) {
    const r = await sendTx(type, signed.txInfo);
    check(`accepted with the module's hash: ${name} (${type})`, r.code === 200 && r.tx_hash === signed.txHash, r.code === 200 ? '' : JSON.stringify(r));
  }
  for (const r of await refusedTxCases(cases)) {
    const a = await sendTxFull(r.txType, r.info);
    const text = typeof r.message === 'string' ? a.body.message === r.message : r.message.test(String(a.body.message));
    check(`refused with ${r.code}: ${r.name}`, a.status === 400 && a.body.code === r.code && text, `${a.status} ${JSON.stringify(a.body).slice(0, 200)}`);
  }
  for (const f of formCases(order.txInfo)) {
    const res = await fetch(base + f.path, { method: 'POST', body: new URLSearchParams(f.fields), signal: AbortSignal.timeout(5000) });
    const body = (await res.json()) as { code?: number; message?: string };
    check(`form refused with ${f.code}: ${f.name}`, res.status === 400 && body.code === f.code && typeof body.message === 'string', `${res.status} ${JSON.stringify(body).slice(0, 200)}`);
  }
  const { hostname, port } = new URL(base);
  for (const c of rawHttpCases()) {
    const a = await rawRequest(hostname, Number(port), c.request);
    const body = a.body as { code?: number; message?: string };
    check(`HTTP ${c.status}: ${c.name}`, !a.error && a.status === c.status && body?.code === 20001 && body.message === c.message, a.error ?? `${a.status} ${JSON.stringify(a.body).slice(0, 200)}`);
  }

  const foreignToken = (await call(foreign, '_createAuthToken', account, key)).token as string;
  ws.send(JSON.stringify({ type: 'subscribe', channel: `account_all_orders/${account}`, auth: foreignToken }));
  check('token signed by another key refused', (await waitFrame((m) => m.error?.code === 20013)) !== undefined);
  ws.close();
} catch (e) {
  check('run', false, (e as Error).message);
} finally {
  await own?.close();
}
console.log(failed === 0 ? 'all checks passed' : `${failed} checks failed`);
process.exit(failed === 0 ? 0 : 1);
