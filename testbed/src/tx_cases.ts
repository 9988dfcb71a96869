import net from 'node:net';
import { privateKeyToAccount } from 'viem/accounts';
import { MAX_BODY_BYTES } from './http.ts';
import { call, type SignerFunctions } from './signer_client.ts';

/**
 * Tables of transactions and requests for the testbed's tests and its acceptance run: valid
 * transactions of every kind signed by the project's signer build, and refused ones with the code
 * (and text) the exchange answers. Everything goes over HTTP, so the same tables run against an
 * in-process testbed and against a running one.
 */

export type Signed = { txHash: string; txInfo: string };

/** The layer-1 wallet of the account the tables sign for, and one of nobody's account. */
export const caseWallet = privateKeyToAccount(`0x${'5c'.repeat(32)}`);
export const strangerWallet = privateKeyToAccount(`0x${'3d'.repeat(32)}`);

/** a public pool and staking pool index in the pools' range */
const POOL = 281474976710000;

export class TxCaseContext {
  private nonce = Date.now();
  constructor(
    readonly signer: SignerFunctions,
    readonly chainId: number,
    /** an account of caseWallet whose key `key` is the signer's current client */
    readonly account: number,
    /** another account, of strangerWallet */
    readonly other: number,
    readonly key: number,
  ) {}

  /** a fresh nonce (the clients skip nonces) */
  next(): number {
    return ++this.nonce;
  }

  sign(fn: string, ...args: unknown[]): Promise<Signed> {
    return call(this.signer, fn, this.account, ...args) as Promise<Signed>;
  }

  order(coi: number): Promise<Signed> {
    return this.sign('_signCreateOrder', 0, coi, '100', '320000', 0, 0, 1, 0, '0', -1, this.next());
  }

  /** A transfer or integrator approval: the module's wallet text signed by `wallet`, then the transaction. */
  async walletSigned(getFn: string, signFn: string, args: unknown[], wallet = caseWallet): Promise<Signed> {
    const text = (await call(this.signer, getFn, this.account, ...args)).body as string;
    const [n, key, ...rest] = args;
    return this.sign(signFn, await wallet.signMessage({ message: text }), n, key, ...rest);
  }
}

export function mutate(s: Signed, f: (info: any) => void): string {
  const info = JSON.parse(s.txInfo);
  f(info);
  return JSON.stringify(info);
}

/** A transaction of every kind the page signs, each valid. */
export async function validTxCases(c: TxCaseContext): Promise<[string, number, Signed][]> {
  const { key, other } = c;
  const grouped = () => c.sign('_signCreateGroupedOrders', 2, 2, 0, 0, '100', '300000', 1, 2, 0, 1, '300000', -1, 0, 0, '100', '340000', 1, 4, 0, 1, '340000', -1, c.next());
  const cases: [string, number, () => Promise<Signed>][] = [
    ['create sub-account', 9, () => c.sign('_signCreateSubAccount', c.next())],
    ['create public pool', 10, () => c.sign('_signCreatePublicPool', 1000, 2_000_000_000, 100, c.next())],
    ['update public pool', 11, () => c.sign('_signUpdatePublicPool', POOL, 0, 1000, 100, c.next())],
    ['transfer of 2^32 + 5 with a memo', 12, () => c.walletSigned('_getTransferTransaction', '_signTransfer', [c.next(), key, other, 3, 0, 0, 2 ** 32 + 5, 7, [9, 8, 7]])],
    ['withdrawal of 2^60 - 1', 13, () => c.sign('_signWithdraw', 3, 0, '1152921504606846975', c.next())],
    ['limit order', 14, () => c.order(41)],
    ['take-profit order with integrator fees', 14, () => c.sign('_signCreateOrder', 0, 42, '100', '320000', 1, 4, 0, 0, '310000', -1, c.next(), other, 100, 50)],
    ['cancel order', 15, () => c.sign('_signCancelOrder', 0, '41', c.next())],
    ['cancel all of one market', 16, () => c.sign('_signCancelAllOrders', 0, 0, c.next(), 1)],
    ['modify order', 17, () => c.sign('_signModifyOrder', 0, '42', 100, 320000, 310000, c.next())],
    ['mint shares', 18, () => c.sign('_signMintShares', POOL, '100', c.next())],
    ['burn shares', 19, () => c.sign('_signBurnShares', POOL, '1152921504606846975', c.next())],
    ['update leverage', 20, () => c.sign('_signUpdateLeverage', 0, 500, 1, c.next())],
    ['OCO pair', 28, grouped],
    ['margin out of a position', 29, () => c.sign('_signUpdateMargin', 0, -1_000_000, 1, c.next())],
    ['stake', 35, () => c.sign('_signStakeAssets', POOL, '100', c.next())],
    ['unstake', 36, () => c.sign('_signUnstakeAssets', POOL, '100', c.next())],
    ['account trading mode', 41, () => c.sign('_signUpdateAccountConfig', 1, c.next())],
    ['asset margin mode', 42, () => c.sign('_signUpdateAccountAssetConfig', 3, 1, c.next())],
    ['integrator approval', 45, () => c.walletSigned('_getApproveIntegratorTransaction', '_signApproveIntegrator', [c.next(), key, other, 100, 100, 100, 100, Date.now() + 86_400_000])],
  ];
  const out: [string, number, Signed][] = [];
  for (const [name, type, make] of cases) out.push([name, type, await make()]);
  return out;
}

export interface RefusedTx {
  /** validation (the module's text), attributes, strict reading, wallet signature */
  group: 'validation' | 'attributes' | 'strict' | 'wallet';
  name: string;
  txType: number;
  info: string;
  code: number;
  /** the exact text, or a pattern it matches */
  message: string | RegExp;
}

/** Transactions the exchange refuses, each with its code; all answered 400. */
export async function refusedTxCases(c: TxCaseContext): Promise<RefusedTx[]> {
  const o = await c.order(50);
  const out: RefusedTx[] = [];
  const add = (group: RefusedTx['group'], code: number, txType: number, rows: [string, string, string | RegExp][]) => {
    for (const [name, info, message] of rows) out.push({ group, name, txType, info, code, message });
  };
  const grouped = await c.sign('_signCreateGroupedOrders', 2, 2, 0, 0, '100', '300000', 1, 2, 0, 1, '300000', -1, 0, 0, '100', '340000', 1, 4, 0, 1, '340000', -1, c.next());

  // refused by the signer module's validation, before the signature is looked at
  add('validation', 21501, 14, [
    ['price 0', mutate(o, (i) => (i.OrderInfo.Price = 0)), 'OrderPrice should not be less than 1'],
    ['order expiry -1', mutate(o, (i) => (i.OrderInfo.OrderExpiry = -1)), 'OrderExpiry is invalid'],
    ['good-till-time with expiry 0', mutate(o, (i) => (i.OrderInfo.OrderExpiry = 0)), 'OrderExpiry is invalid'],
    ['base amount 0, not reduce-only', mutate(o, (i) => (i.OrderInfo.BaseAmount = 0)), 'BaseAmount should not be less than 1'],
    ['time in force 3', mutate(o, (i) => (i.OrderInfo.TimeInForce = 3)), 'OrderTimeInForce is not valid'],
    ['market 255', mutate(o, (i) => (i.OrderInfo.MarketIndex = 255)), 'MarketIndex is not valid'],
    ['a market beyond 2^53', o.txInfo.replace('"MarketIndex":0', '"MarketIndex":4611686018427387904'), 'MarketIndex is not valid'],
    ['client order index 2^48', mutate(o, (i) => (i.OrderInfo.ClientOrderIndex = 2 ** 48)), 'ClientOrderIndex should not be larger than 281474976710655'],
    ['a negative nonce', mutate(o, (i) => (i.Nonce = -5)), 'AccountNonce should not be less than 0'],
  ]);
  add('validation', 21501, 15, [['cancel of order index 0', (await c.sign('_signCancelOrder', 0, '5', c.next())).txInfo.replace('"Index":5', '"Index":0'), 'OrderIndex should not be less than 281474976710656']]);
  add('validation', 21501, 16, [['scheduled cancel-all at time 0', mutate(await c.sign('_signCancelAllOrders', 0, 0, c.next()), (i) => (i.TimeInForce = 1)), 'CancelAllTime should be larger than 0 and not larger than 9223372036854775807']]);
  add('validation', 21501, 13, [['withdrawal of 2^60', (await c.sign('_signWithdraw', 3, 0, '5', c.next())).txInfo.replace('"Amount":5', '"Amount":1152921504606846976'), 'WithdrawalAmount should not be larger than 1152921504606846975']]);
  add('validation', 21501, 12, [['transfer of asset 63', mutate(await c.walletSigned('_getTransferTransaction', '_signTransfer', [c.next(), c.key, c.other, 3, 0, 0, 100, 0, []]), (i) => (i.AssetIndex = 63)), 'AssetIndex should not be larger than 62']]);
  add('validation', 21501, 20, [['leverage fraction 0', mutate(await c.sign('_signUpdateLeverage', 0, 500, 0, c.next()), (i) => (i.InitialMarginFraction = 0)), 'InitialMarginFraction should not be less than 0']]);
  add('validation', 21501, 28, [['grouping type 4', mutate(grouped, (i) => (i.GroupingType = 4)), 'GroupingType is not valid']]);
  add('validation', 21501, 33, [
    [
      'a staking pool from an account other than the treasury',
      JSON.stringify({ AccountIndex: c.account, ApiKeyIndex: c.key, InitialTotalShares: 10_000_000_000, MinOperatorShareRate: 100, ExpiredAt: Date.now() + 60_000, Nonce: c.next(), Sig: 'AA==', L2TxAttributes: { 4: 1 } }),
      'AccountIndex must be the treasury account index 0',
    ],
  ]);

  // attributes: the module's rules, and ids written other than in plain decimal
  const attrs = (a: string) => o.txInfo.replace('"L2TxAttributes":{"4":1}', `"L2TxAttributes":${a}`);
  add(
    'attributes',
    21518,
    14,
    (
      [
        ['{"4":1,"6":4}', 'SelfTradeBehaviorMode is in invalid range'],
        ['{"4":1,"9":1}', 'Attribute type is invalid: 9'],
        ['{"4":0}', 'Nonce skip attribute is invalid'],
        ['{"1":5,"2":1,"3":1,"4":1,"6":1}', 'Too many attributes, should not be larger than 4'],
        ['{"2":10,"4":1}', 'IntegratorAccountIndex should be non-zero when integrator taker fee or maker fee is non-zero'],
        ['{"6":3,"7":1}', "Reduce self-trade behavior mode isn't allowed with master account index equality mode"],
        ['{"04":1}', /is not an attribute id/],
        ['{"+4":1}', /is not an attribute id/],
        ['{"18446744073709551616":1}', /is not an attribute id/],
        [`{"1${'0'.repeat(400)}":1}`, /is not an attribute id/],
        ['{"4":18446744073709551616}', /not a 64-bit integer/],
        ['{"4":1.0}', /not a 64-bit integer/],
        ['[1]', /not an object/],
      ] as [string, string | RegExp][]
    ).map(([a, m]) => [`attributes ${a.length > 40 ? `${a.slice(0, 12)}...` : a}`, attrs(a), m]),
  );

  // members read strictly, as the hash sees them
  const t = await c.walletSigned('_getTransferTransaction', '_signTransfer', [c.next(), c.key, c.other, 3, 0, 0, 100, 0, []]);
  add('strict', 21501, 14, [
    ['an unknown member', mutate(o, (i) => (i.Foo = 1)), /unknown member "Foo"/],
    ['the never-serialised SignedHash', mutate(o, (i) => (i.SignedHash = o.txHash)), /unknown member "SignedHash"/],
    ['an unknown order member', mutate(o, (i) => (i.OrderInfo.Leverage = 2)), /OrderInfo has unknown member "Leverage"/],
    ['a member of another kind', mutate(o, (i) => (i.L1Sig = '0x')), /unknown member "L1Sig"/],
    ['a missing member', mutate(o, (i) => delete i.OrderInfo.Price), /Price is missing/],
    ['a duplicate member', o.txInfo.replace('"Nonce":', '"Nonce":1,"Nonce":'), /duplicate member "Nonce"/],
    ['__proto__', o.txInfo.replace('{', '{"__proto__":{},'), /unknown member "__proto__"/],
    ['a price written 1.0', o.txInfo.replace('"Price":320000', '"Price":1.0'), /Price is missing or not an integer/],
    ['a price written 3.2e5', o.txInfo.replace('"Price":320000', '"Price":3.2e5'), /Price is missing or not an integer/],
    ['a price of 2^32', o.txInfo.replace('"Price":320000', '"Price":4294967296'), /Price is out of range for u32/],
    ['a negative price', o.txInfo.replace('"Price":320000', '"Price":-1'), /Price is out of range/],
    ['IsAsk 256', o.txInfo.replace('"IsAsk":0', '"IsAsk":256'), /IsAsk is out of range for u8/],
    ['a boolean for IsAsk', o.txInfo.replace('"IsAsk":0', '"IsAsk":false'), /IsAsk is missing or not an integer/],
    ['a nonce of 2^63', o.txInfo.replace(/"Nonce":\d+/, '"Nonce":9223372036854775808'), /Nonce is out of range for i64/],
    ['an expiry of 1 and 400 zeros', o.txInfo.replace(/"ExpiredAt":\d+/, `"ExpiredAt":1${'0'.repeat(400)}`), /number too long/],
    ['an account index of 1e400', o.txInfo.replace(/"AccountIndex":\d+/, '"AccountIndex":1e400'), /AccountIndex is missing or not an integer/],
    ['an array as tx_info', '[]', /not an object/],
    ['nesting 100 deep', `${'['.repeat(100)}${']'.repeat(100)}`, /nesting too deep/],
  ]);
  add('strict', 21501, 12, [
    ['a memo of 31 bytes', mutate(t, (i) => i.Memo.pop()), /Memo is not an array of 32 bytes/],
    ['a memo byte of 256', mutate(t, (i) => (i.Memo[0] = 256)), /Memo is out of range for u8/],
  ]);

  const pubKey = await call(c.signer, '_signChangePubKey', c.account, '', c.next(), c.key);
  add('strict', 21501, 8, [
    ['a key of 39 bytes', mutate(pubKey as Signed, (i) => (i.PubKey = Buffer.alloc(39, 1).toString('base64'))), 'PubKey is invalid'],
    ['a key that is not a canonical field element', mutate(pubKey as Signed, (i) => (i.PubKey = Buffer.alloc(40, 0xff).toString('base64'))), 'PubKey is invalid'],
    ['a key that is not Base64', mutate(pubKey as Signed, (i) => (i.PubKey = '%%%%')), /PubKey is not Base64/],
  ]);

  // wallet signatures: a key registration on an account of another wallet, transfers and approvals
  // not signed by the account's wallet
  const client = await call(c.signer, '_createClient', '9e'.repeat(32), c.chainId, c.other, 0, c.key, true);
  const registrations: [string, string][] = [
    ["the registration signed by a wallet that is not the account's", await caseWallet.signMessage({ message: client.body as string })],
    ['a registration with a wallet signature that is not hex', '0xwallet'],
    ['a registration with an empty wallet signature', ''],
    ['a registration with a zero wallet signature', `0x${'00'.repeat(65)}`],
  ];
  for (const [name, l1Sig] of registrations) {
    const change = (await call(c.signer, '_signChangePubKey', c.other, l1Sig, 0, c.key)) as Signed;
    out.push({ group: 'wallet', name, txType: 8, info: change.txInfo, code: 21504, message: 'fail to l1 signature' });
  }
  const n = c.next();
  const otherText = (await call(c.signer, '_getTransferTransaction', c.account, n, c.key, c.other, 3, 0, 0, 999, 0, [])).body as string;
  add('wallet', 21504, 12, [
    ['a transfer signed by another wallet', (await c.walletSigned('_getTransferTransaction', '_signTransfer', [c.next(), c.key, c.other, 3, 0, 0, 100, 0, []], strangerWallet)).txInfo, 'fail to l1 signature'],
    ['a transfer whose wallet text named another amount', (await c.sign('_signTransfer', await caseWallet.signMessage({ message: otherText }), n, c.key, c.other, 3, 0, 0, 100, 0, [])).txInfo, 'fail to l1 signature'],
  ]);
  add('wallet', 21504, 45, [
    ['an approval signed by another wallet', (await c.walletSigned('_getApproveIntegratorTransaction', '_signApproveIntegrator', [c.next(), c.key, c.other, 1, 1, 1, 1, Date.now() + 3_600_000], strangerWallet)).txInfo, 'fail to l1 signature'],
  ]);
  return out;
}

/** Malformed form fields of sendTx and sendTxBatch, each answered 400 with its code. */
export function formCases(validInfo: string): { name: string; path: string; fields: Record<string, string>; code: number }[] {
  const tx = (name: string, fields: Record<string, string>, code: number) => ({ name, path: '/api/v1/sendTx', fields, code });
  const batch = (name: string, fields: Record<string, string>, code: number) => ({ name, path: '/api/v1/sendTxBatch', fields, code });
  return [
    tx('tx_type 1e400', { tx_type: '1e400', tx_info: validInfo }, 21505),
    tx('tx_type -14', { tx_type: '-14', tx_info: validInfo }, 21505),
    tx('tx_type of 400 digits', { tx_type: '1'.repeat(400), tx_info: validInfo }, 21505),
    tx('no tx_info', { tx_type: '14' }, 20001),
    tx('tx_info null', { tx_type: '14', tx_info: 'null' }, 21501),
    tx('tx_info a number of 500 digits', { tx_type: '14', tx_info: '9'.repeat(500) }, 21501),
    tx('tx_info not JSON', { tx_type: '14', tx_info: '{oops' }, 21501),
    batch('a batch type that is an object', { tx_types: '[{}]', tx_infos: JSON.stringify([validInfo]) }, 21505),
    batch('a batch type of 2^64', { tx_types: '[18446744073709551616]', tx_infos: JSON.stringify([validInfo]) }, 21505),
    batch('a batch entry that is not text', { tx_types: '[14]', tx_infos: '[{}]' }, 21501),
    batch('a batch of mismatched lengths', { tx_types: '[14,14]', tx_infos: JSON.stringify([validInfo]) }, 21513),
    batch('a batch with an attribute id of 2^64', { tx_types: '[14]', tx_infos: JSON.stringify([validInfo.replace('{"4":1}', '{"18446744073709551616":1}')]) }, 21518),
  ];
}

/** Requests the HTTP layer refuses, written raw: the status and the JSON {code, message} answered. */
export function rawHttpCases(): { name: string; request: Buffer | string; status: number; message: string }[] {
  const big = Buffer.alloc(MAX_BODY_BYTES + 2 * 1024 * 1024, 'a');
  const post = (headers: string) => `POST /api/v1/sendTx HTTP/1.1\r\nhost: x\r\ncontent-type: application/x-www-form-urlencoded\r\n${headers}\r\n`;
  const tooLarge = `request body larger than ${MAX_BODY_BYTES} bytes`;
  return [
    { name: 'a body over the limit with its length declared', request: Buffer.concat([Buffer.from(post(`content-length: ${big.length}\r\n`)), big]), status: 413, message: tooLarge },
    { name: 'a body over the limit in chunks', request: Buffer.concat([Buffer.from(post('transfer-encoding: chunked\r\n') + `${big.length.toString(16)}\r\n`), big, Buffer.from('\r\n0\r\n\r\n')]), status: 413, message: tooLarge },
    { name: 'a malformed request line', request: 'GARBAGE\r\n\r\n', status: 400, message: 'bad request: malformed request line' },
    { name: 'a request line with a broken version', request: 'GET / HTTX/1.1\r\n\r\n', status: 400, message: 'bad request: malformed request line' },
    { name: 'a Content-Length that is not a number', request: 'POST /api/v1/sendTx HTTP/1.1\r\ncontent-length: abc\r\n\r\n', status: 400, message: 'bad request: invalid Content-Length' },
    { name: 'two different Content-Lengths', request: 'POST /api/v1/sendTx HTTP/1.1\r\ncontent-length: 1\r\ncontent-length: 2\r\n\r\nab', status: 400, message: 'bad request: invalid Content-Length' },
    { name: 'headers too large', request: `GET / HTTP/1.1\r\nx-big: ${'a'.repeat(64 * 1024)}\r\n\r\n`, status: 431, message: 'request headers too large' },
  ];
}

export interface RawAnswer {
  /** the socket error, when the connection failed (e.g. was reset) */
  error?: string;
  status: number;
  headers: Record<string, string>;
  body: unknown;
}

/** Writes raw bytes on a fresh connection, all of them before reading, and reads the answer. */
export function rawRequest(host: string, port: number, data: Buffer | string): Promise<RawAnswer> {
  return new Promise((resolve) => {
    const s = net.connect(port, host);
    let text = '';
    let error: string | undefined;
    s.setTimeout(15_000, () => s.destroy(new Error('no answer within 15 s')));
    s.on('data', (d) => (text += d.toString('latin1')));
    s.on('error', (e) => (error = e.message));
    s.on('close', () => {
      const [head = '', body = ''] = text.split('\r\n\r\n');
      const [line = '', ...fields] = head.split('\r\n');
      const headers = Object.fromEntries(fields.map((f) => [f.slice(0, f.indexOf(':')).toLowerCase(), f.slice(f.indexOf(':') + 1).trim()]));
      let json: unknown;
      try {
        json = JSON.parse(body);
      } catch {
        json = body;
      }
      resolve({ ...(error ? { error } : {}), status: Number(line.split(' ')[1]), headers, body: json });
    });
    s.write(data, () => s.end());
  });
}
