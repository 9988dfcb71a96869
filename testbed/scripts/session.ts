/**
 * For browser tests: creates an account on a running testbed, registers an API key for it the way
 * a client does (a key change signed by the new key and by the account's wallet) and prints one
 * JSON line {account_index, api_key_index, token} with an auth token valid for an hour:
 *   TESTBED_URL=http://127.0.0.1:8790 npx -w testbed tsx scripts/session.ts
 * Talks to 127.0.0.1 only; needs the signer build (TESTBED_SIGNER_DIR, default build/signer/wasm).
 */
import { randomBytes } from 'node:crypto';
import { call, loadSigner } from '../src/signer_client.ts';
import { caseWallet } from '../src/tx_cases.ts';

const base = process.env.TESTBED_URL ?? 'http://127.0.0.1:8790';
if (!/^http:\/\/127\.0\.0\.1:\d+$/.test(base)) {
  console.error('TESTBED_URL must be http://127.0.0.1:<port>');
  process.exit(2);
}
const API_KEY_INDEX = 4;

async function json(path: string, init?: RequestInit): Promise<any> {
  const res = await fetch(base + path, { ...init, signal: AbortSignal.timeout(5000) });
  return res.json();
}

const info = await json('/__testbed/info');
if (!info.verification?.available) {
  console.error(`the testbed cannot verify signatures: ${String(info.verification?.reason)}`);
  process.exit(1);
}
const created = await json('/__testbed/accounts', { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ l1_address: caseWallet.address }) });
const account: number = created.account.index;
const nonce: number = (await json(`/api/v1/nextNonce?account_index=${account}&api_key_index=${API_KEY_INDEX}`)).nonce;
const signer = await loadSigner();
const client = await call(signer, '_createClient', randomBytes(32).toString('hex'), info.chain_id, account, nonce, API_KEY_INDEX, true);
const change = await call(signer, '_signChangePubKey', account, await caseWallet.signMessage({ message: client.body as string }), nonce, API_KEY_INDEX);
const form = new FormData();
form.append('tx_type', '8');
form.append('tx_info', change.txInfo as string);
const sent = await json('/api/v1/sendTx', { method: 'POST', body: form });
if (sent.code !== 200) {
  console.error(`key change refused: ${JSON.stringify(sent)}`);
  process.exit(1);
}
let registered = false;
for (let k = 0; k < 250 && !registered; k++) {
  const keys = (await json(`/api/v1/apikeys?account_index=${account}&api_key_index=${API_KEY_INDEX}`)).api_keys;
  registered = keys?.[0]?.public_key === client.pk;
  if (!registered) await new Promise((r) => setTimeout(r, 20));
}
if (!registered) {
  console.error('the key was not registered in time');
  process.exit(1);
}
const token = (await call(signer, '_createAuthToken', account, API_KEY_INDEX)).token as string;
console.log(JSON.stringify({ account_index: account, api_key_index: API_KEY_INDEX, token }));
