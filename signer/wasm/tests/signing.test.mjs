// Clients, signing and texts through the built module, checked independently: hashes are
// recomputed here from the txInfo members and signatures verified against the public key.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { loadSigner } from './helpers.mjs';

const PRV_ONE = '01' + '00'.repeat(39);
const SEED = 'ab'.repeat(32);
const CHAIN = 304;

const u64 = (v) => BigInt.asUintN(64, BigInt(v));

// Elements of a create-order transaction, in hash order, from its txInfo.
function createOrderElements(info, chainId) {
  const o = info.OrderInfo;
  return [
    chainId, 14, info.Nonce, info.ExpiredAt, info.AccountIndex, info.ApiKeyIndex,
    o.MarketIndex, o.ClientOrderIndex, o.BaseAmount, o.Price, o.IsAsk, o.Type, o.TimeInForce, o.ReduceOnly,
    o.TriggerPrice, o.OrderExpiry,
  ].map(u64);
}

// Final hash: the elements' hash, aggregated with the attribute hash when an attribute is not nil.
function txHash(runtime, elements, attributes) {
  const nil = { 5: 255n };
  const live = Object.entries(attributes ?? {})
    .map(([id, v]) => [BigInt(id), u64(v)])
    .filter(([id, v]) => v !== (nil[id] ?? 0n))
    .sort((a, b) => (a[0] < b[0] ? -1 : 1));
  const h = runtime.hashToQuinticExtension(elements);
  if (live.length === 0) return h;
  const slots = [];
  for (let i = 0; i < 4; i++) slots.push(...(live[i] ?? [0n, 0n]));
  const a = runtime.hashToQuinticExtension(slots);
  return runtime.hashToQuinticExtension([...limbs(h), ...limbs(a)]);
}

function limbs(hex) {
  const out = [];
  for (let i = 0; i < 5; i++) out.push(Buffer.from(hex.slice(16 * i, 16 * i + 16), 'hex').readBigUInt64LE());
  return out;
}

// A text message as field elements: 8-byte little-endian chunks, the last zero-filled.
function messageElements(text) {
  const bytes = Buffer.from(text, 'utf8');
  const padded = Buffer.alloc(Math.ceil(bytes.length / 8) * 8);
  bytes.copy(padded);
  const out = [];
  for (let i = 0; i < padded.length; i += 8) out.push(padded.readBigUInt64LE(i));
  return out;
}

const ORDER = [1, 7, '100', '2000', 0, 0, 1, 0, '0', -1, 3]; // limit, good-till-time

describe('clients', () => {
  test('private key 1: public key 04 and zeros, the registration text', async () => {
    const { signer } = await loadSigner();
    const r = await signer._createClientByPrv(PRV_ONE, CHAIN, 42, 5, 3, true);
    assert.equal(r.pk, '04' + '0'.repeat(78));
    assert.equal(r.prv, PRV_ONE);
    assert.equal(r.success, true);
    assert.equal(
      r.body,
      [
        'Register Quarvel Account',
        '',
        `pubkey: 0x04${'0'.repeat(78)}`,
        'nonce: 0x0000000000000005',
        'account index: 0x000000000000002a',
        'api key index: 0x0000000000000003',
        'Only sign this message for a trusted client!',
      ].join('\n'),
    );
  });

  test('seed -> prv -> pk round-trips, and the same seed gives the same keys', async () => {
    const { signer } = await loadSigner();
    const a = await signer._createClient(SEED, CHAIN, 1, 0, 2, false);
    const b = await signer._createClient('0x' + SEED, CHAIN, 9, 0, 2, false);
    assert.match(a.prv, /^[0-9a-f]{80}$/);
    assert.equal(b.prv, a.prv);
    const c = await signer._createClientByPrv(a.prv, CHAIN, 2, 0, 2, false);
    assert.equal(c.pk, a.pk);
    assert.equal(c.prv, a.prv);
  });

  test('client creation failures', async () => {
    const { signer } = await loadSigner();
    const cases = [
      [['zz'.repeat(32), CHAIN, 1, 0, 2, false], 'seed must be hexadecimal'],
      [['ab'.repeat(31), CHAIN, 1, 0, 2, false], 'seed too short, should be at least 32 bytes'],
      [['ab'.repeat(32), CHAIN, 1, 0, 255, false], 'ApiKeyIndex should not be larger than 254'],
    ];
    for (const [args, error] of cases) assert.deepEqual(await signer._createClient(...args), { error });
    const n = 'e1ff8b9496d90fe89ca024d7395c88e83906b8cfe6ffff7f160000f1ffffff7f07000080fdffff7f';
    const prvCases = [
      ['xyz', /^failed to decode private key hex string: /],
      ['00'.repeat(39), /^private key length is not 40 bytes, length: 39$/],
      ['00'.repeat(40), /^private key must be a nonzero canonical scalar$/],
      [n, /^private key must be a nonzero canonical scalar$/],
    ];
    for (const [prv, error] of prvCases) {
      const r = await signer._createClientByPrv(prv, CHAIN, 1, 0, 2, false);
      assert.match(r.error, error, prv);
    }
    // Nothing was registered by the failures.
    assert.deepEqual(await signer._signCreateSubAccount(1, 0), { error: 'client is not created for the account index 1' });
  });

  test('registries: replace, select, reset; two instances keep their own', async () => {
    const one = await loadSigner();
    const two = await loadSigner();
    const s = one.signer;
    const first = await s._createClient(SEED, CHAIN, 1, 0, 2, false);
    const second = await s._createClient('cd'.repeat(32), CHAIN, 1, 0, 2, false);
    assert.notEqual(first.pk, second.pk);
    const verifyWith = async (pk) => {
      const r = await s._signCreateSubAccount(1, 0);
      return one.runtime.verifySignature(pk, r.txHash, JSON.parse(r.txInfo).Sig);
    };
    // Only the second key of the identity is usable.
    assert.equal(await verifyWith(second.pk), true);
    assert.equal(await verifyWith(first.pk), false);
    assert.deepEqual(await s._selectClient(1, CHAIN, 3), { error: 'signer identity not initialized' });
    const third = await s._createClient('ef'.repeat(32), CHAIN, 1, 0, 3, false);
    assert.equal(await verifyWith(third.pk), true);
    assert.deepEqual(await s._selectClient(1, CHAIN, 2), { success: true });
    assert.equal(await verifyWith(second.pk), true);

    assert.deepEqual(await two.signer._signCreateSubAccount(1, 0), { error: 'client is not created for the account index 1' });
    assert.deepEqual(await s._resetClients(), { success: true });
    assert.deepEqual(await s._signCreateSubAccount(1, 0), { error: 'client is not created for the account index 1' });
    assert.deepEqual(await s._selectClient(1, CHAIN, 2), { error: 'signer identity not initialized' });
  });
});

test('key material leaves linear memory when a client is replaced or reset', async () => {
  const { signer, instance } = await loadSigner();
  const count = (needle) => {
    const mem = Buffer.from(instance.exports.memory.buffer);
    let n = 0;
    for (let i = mem.indexOf(needle); i !== -1; i = mem.indexOf(needle, i + 1)) n++;
    return n;
  };
  const seed = Buffer.from(Array.from({ length: 32 }, (_, i) => (i * 53 + 7) & 255));
  const created = await signer._createClient(seed.toString('hex'), CHAIN, 5, 0, 2, true);
  const prv = Buffer.from(created.prv, 'hex');
  await signer._signCreateSubAccount(5, 1);
  await signer._createAuthToken(5, 2);
  // Only the client's own scalar is held; no seed, no texts of either.
  assert.equal(count(prv), 1);
  assert.equal(count(seed), 0);
  assert.equal(count(Buffer.from(seed.toString('hex'))), 0);
  assert.equal(count(Buffer.from(created.prv)), 0);
  // Replaced under the same identity: the old scalar is gone.
  await signer._createClient('ab'.repeat(32), CHAIN, 5, 0, 2, true);
  assert.equal(count(prv), 0);
  // Reset: the current one too.
  const byPrv = await signer._createClientByPrv(created.prv, CHAIN, 6, 0, 2, false);
  assert.equal(byPrv.pk, created.pk);
  assert.equal(count(prv), 1);
  assert.equal(count(Buffer.from(created.prv)), 0);
  await signer._resetClients();
  assert.equal(count(prv), 0);
});

describe('create order', () => {
  test('txInfo layout, attributes, signature and a hash recomputed from the members', async () => {
    const { signer, runtime } = await loadSigner();
    const client = await signer._createClient(SEED, CHAIN, 12, 0, 4, true);
    const before = Date.now();
    const r = await signer._signCreateOrder(12, ...ORDER);
    const after = Date.now();
    assert.match(r.txHash, /^[0-9a-f]{80}$/);
    const info = JSON.parse(r.txInfo);
    assert.deepEqual(Object.keys(info), ['AccountIndex', 'ApiKeyIndex', 'OrderInfo', 'ExpiredAt', 'Nonce', 'Sig', 'L2TxAttributes']);
    assert.deepEqual(Object.keys(info.OrderInfo), [
      'MarketIndex', 'ClientOrderIndex', 'BaseAmount', 'Price', 'IsAsk', 'Type', 'TimeInForce', 'ReduceOnly', 'TriggerPrice', 'OrderExpiry',
    ]);
    assert.deepEqual(info.L2TxAttributes, { 4: 1 });
    assert.match(r.txInfo, /"L2TxAttributes":\{"4":1\}\}$/);
    assert.equal(info.AccountIndex, 12);
    assert.equal(info.ApiKeyIndex, 4);
    assert.equal(info.Nonce, 3);
    assert.equal(info.Sig.length, 108);
    assert.ok(info.ExpiredAt >= before + 599000 && info.ExpiredAt <= after + 599000, 'ExpiredAt is now + 599,000 ms');
    const day28 = 28 * 24 * 3600 * 1000;
    assert.ok(info.OrderInfo.OrderExpiry >= before + day28 && info.OrderInfo.OrderExpiry <= after + day28);

    assert.equal(txHash(runtime, createOrderElements(info, CHAIN), info.L2TxAttributes), r.txHash);
    assert.equal(runtime.verifySignature(client.pk, r.txHash, info.Sig), true);
    const sig = Buffer.from(info.Sig, 'base64');
    for (const bit of [0, 333, 639]) {
      const flipped = Buffer.from(sig);
      flipped[bit >> 3] ^= 1 << (bit & 7);
      assert.equal(runtime.verifySignature(client.pk, r.txHash, flipped.toString('base64')), false, `bit ${bit}`);
    }
    const hashFlipped = (BigInt('0x' + r.txHash) ^ 1n).toString(16).padStart(80, '0');
    assert.equal(runtime.verifySignature(client.pk, hashFlipped, info.Sig), false);
    const other = await signer._createClient('cd'.repeat(32), CHAIN, 13, 0, 4, true);
    assert.equal(runtime.verifySignature(other.pk, r.txHash, info.Sig), false);
  });

  test('without skipNonce the attributes are null; integrator arguments add ids 1 to 3', async () => {
    const { signer, runtime } = await loadSigner();
    await signer._createClient(SEED, CHAIN, 12, 0, 4, false);
    const plain = await signer._signCreateOrder(12, ...ORDER);
    const info = JSON.parse(plain.txInfo);
    assert.equal(info.L2TxAttributes, null);
    assert.match(plain.txInfo, /"L2TxAttributes":null\}$/);
    assert.equal(txHash(runtime, createOrderElements(info, CHAIN), null), plain.txHash);

    const withFees = await signer._signCreateOrder(12, ...ORDER, 77, 100, 50);
    const feeInfo = JSON.parse(withFees.txInfo);
    assert.deepEqual(feeInfo.L2TxAttributes, { 1: 77, 2: 100, 3: 50 });
    assert.equal(txHash(runtime, createOrderElements(feeInfo, CHAIN), feeInfo.L2TxAttributes), withFees.txHash);
    const partial = JSON.parse((await signer._signCreateOrder(12, ...ORDER, 77, undefined, null)).txInfo);
    assert.deepEqual(partial.L2TxAttributes, { 1: 77 });
    assert.deepEqual(await signer._signCreateOrder(12, ...ORDER, null, 100, 0), {
      error: 'IntegratorAccountIndex should be non-zero when integrator taker fee or maker fee is non-zero',
    });
  });
});

describe('argument errors and validation', () => {
  test('argument error table', async () => {
    const { signer } = await loadSigner();
    await signer._createClient(SEED, CHAIN, 12, 0, 4, true);
    const order = (i, v) => {
      const a = [12, ...ORDER];
      a[i] = v;
      return a;
    };
    const big = 'x'.repeat(1048577);
    const cases = [
      ['_signCreateOrder', order(5, 256), 'invalid signer arguments: uint8 overflow'], // isAsk
      ['_signCreateOrder', order(4, '12.5'), 'price is not an integer'],
      ['_signCreateOrder', order(3, 'ten'), 'baseAmount is not an integer'],
      ['_signCreateOrder', order(9, '1e3'), 'triggerPrice is not an integer'],
      ['_signCreateOrder', order(4, '4294967296'), 'invalid signer arguments: uint32 overflow'],
      ['_signCreateOrder', order(4, '-1'), 'invalid signer arguments: uint32 overflow'],
      ['_signCreateOrder', order(3, '9223372036854775808'), 'invalid signer arguments: int64 overflow'],
      ['_signCreateOrder', order(1, '1'), 'invalid signer arguments: expected number'],
      ['_signCreateOrder', order(1, 2 ** 53), 'invalid signer arguments: expected safe integer'],
      ['_signCreateOrder', order(1, NaN), 'invalid signer arguments: expected safe integer'],
      ['_signCreateOrder', order(3, 100), 'invalid signer arguments: expected string'],
      ['_signCreateOrder', [12, 1, 7], 'invalid signer arguments'],
      ['_signCreateOrder', [...order(0, 12), 'x'], 'invalid signer arguments: expected number'],
      ['_signCreateOrder', [...order(0, 12), 1, 1e6 + 1], 'Integrator fees are in invalid range'],
      ['_signCreateOrder', [...order(0, 12), 1, 2 ** 32], 'invalid signer arguments: uint32 overflow'],
      ['_signCancelOrder', [12, 1, '12.5', 1], 'orderIndex is not an integer'],
      ['_signCancelOrder', [12, 1, '99999999999999999999', 1], 'invalid signer arguments: int64 overflow'],
      ['_signMintShares', [12, 2 ** 47, 'x', 1], 'shareAmount is not an integer'],
      ['_signStakeAssets', [12, 2 ** 47, '-9223372036854775809', 1], 'invalid signer arguments: int64 overflow'],
      ['_signCreateOrder', order(9, '4294967296'), 'invalid signer arguments: uint32 overflow'],
      ['_signWithdraw', [12, 1, 0, '0123', 1], 'assetAmount must be a canonical positive uint64'],
      ['_signWithdraw', [12, 1, 0, '0', 1], 'assetAmount must be a canonical positive uint64'],
      ['_signWithdraw', [12, 1, 0, '', 1], 'assetAmount must be a canonical positive uint64'],
      ['_signWithdraw', [12, 1, 0, '+5', 1], 'assetAmount must be a canonical positive uint64'],
      ['_signWithdraw', [12, 1, 0, '18446744073709551616', 1], 'assetAmount exceeds uint64'],
      ['_signWithdraw', [12, 40000, 0, '5', 1], 'invalid signer arguments: int16 overflow'],
      ['_signUpdateLeverage', [12, 1, 65536, 0, 1], 'invalid signer arguments: uint16 overflow'],
      ['_signTransfer', [12, 'sig', 1, 4, 13, 1, 0, 0, 5, 0, new Array(33).fill(0)], 'invalid signer arguments: memo must be an array of at most 32 bytes'],
      ['_signTransfer', [12, 'sig', 1, 4, 13, 1, 0, 0, 5, 0, 'memo'], 'invalid signer arguments: memo must be an array of at most 32 bytes'],
      ['_signTransfer', [12, 'sig', 1, 4, 13, 1, 0, 0, 5, 0, [1.5]], 'invalid signer arguments: expected integer byte'],
      ['_signTransfer', [12, 'sig', 1, 4, 13, 1, 0, 0, 5, 0, [256]], 'invalid signer arguments: uint8 overflow'],
      ['_signTransfer', [12, 5, 1, 4, 13, 1, 0, 0, 5, 0, []], 'invalid signer arguments: expected string'],
      ['_signTransfer', [12, big, 1, 4, 13, 1, 0, 0, 5, 0, []], 'invalid signer arguments: string too long'],
      ['_signCancelAllOrders', [12, 0, 0, 1, '3'], 'invalid signer arguments: expected number'],
      ['_signCancelAllOrders', [12, 0, 0, 1, {}], 'invalid signer arguments: expected number'],
      ['_createClient', [SEED, 2 ** 32, 1, 0, 2, false], 'invalid signer arguments: uint32 overflow'],
      ['_createClient', [SEED, CHAIN, 1, 0, 2, 'yes'], 'invalid signer arguments: expected boolean'],
      ['_createClient', [SEED, CHAIN, 1, 0, 2], 'invalid signer arguments'],
      ['_createAuthToken', [12, 256], 'invalid signer arguments: uint8 overflow'],
      ['_signCreateSubAccount', [7, 1], 'client is not created for the account index 7'],
      ['_signCreateSubAccount', [], 'invalid signer arguments'],
    ];
    for (const [fn, args, error] of cases) {
      assert.deepEqual(await signer[fn](...args), { error }, `${fn}(${args.map(String).join(', ').slice(0, 80)})`);
    }
  });

  test('validation table: one case per kind and the odd texts kept', async () => {
    const { signer } = await loadSigner();
    await signer._createClient(SEED, CHAIN, 12, 0, 4, true);
    const POOL = 2 ** 47;
    const sl = [1, 0, '0', '100', 1, 2, 0, 1, '90', 1000];
    const tp = [1, 0, '0', '100', 1, 4, 0, 1, '110', 1000];
    const parent = [1, 0, '5', '100', 0, 0, 1, 0, '0', 1000];
    const cases = [
      ['_signChangePubKey', [12, 'l1', -1, 4], 'AccountNonce should not be less than 0'],
      ['_signCreatePublicPool', [12, 1000001, 2000000, 100, 1], 'PoolOperatorFee should be larger than 0 and not larger than 1000000'],
      ['_signCreatePublicPool', [12, 100, 0, 100, 1], 'PoolInitialTotalShares should be larger than 1000000'],
      ['_signUpdatePublicPool', [12, POOL, 2, 100, 100, 1], 'PoolStatus should be either 0 or 1'],
      ['_signTransfer', [12, 'l1', 1, 4, 13, 63, 0, 0, 5, 0, []], 'AssetIndex should not be larger than 62'],
      ['_signTransfer', [12, 'l1', 1, 4, 13, 1, 0, 2, 5, 0, []], 'RouteType is invalid'],
      ['_signTransfer', [12, 'l1', 1, 4, 13, 1, 0, 0, 0, 0, []], 'TransferAmount should be larger than 1'],
      ['_signTransfer', [12, 'l1', 1, 255, 13, 1, 0, 0, 5, 0, []], 'ApiKeyIndex should not be larger than 254'],
      ['_signWithdraw', [12, 1, 0, '1152921504606846976', 1], 'WithdrawalAmount should not be larger than 1152921504606846975'],
      ['_signCreateOrder', [12, 1, 7, '100', '2000', 0, 0, 1, 0, '0', 0, 3], 'OrderExpiry is invalid'],
      ['_signCreateOrder', [12, 1, 7, '100', '2000', 0, 0, 0, 0, '0', 1000, 3], 'OrderExpiry is invalid'],
      ['_signCreateOrder', [12, 255, 7, '100', '2000', 0, 0, 1, 0, '0', -1, 3], 'MarketIndex is not valid'],
      ['_signCreateOrder', [12, 1, 7, '0', '2000', 0, 0, 1, 0, '0', -1, 3], 'BaseAmount should not be less than 1'],
      ['_signCreateOrder', [12, 1, 7, '100', '2000', 0, 7, 1, 0, '0', -1, 3], 'OrderType is not valid'],
      ['_signCancelOrder', [12, 1, '0', 1], 'OrderIndex should not be less than 281474976710656'],
      ['_signCancelAllOrders', [12, 3, 0, 1], 'CancelAllTimeInForce is invalid'],
      ['_signCancelAllOrders', [12, 1, 5, 1, 7], "Cancel all for market index can't be scheduled, TimeInforce must be ImmediateCancelAll"],
      ['_signCancelAllOrders', [12, 0, 5, 1], 'CancelAllTime should be nil'],
      ['_signModifyOrder', [12, 1, '0', 5, 10, 0, 1], 'ClientOrderIndex should not be less than 1'],
      ['_signMintShares', [12, 5, '10', 1], 'PublicPoolIndex should not be less than -1'],
      ['_signBurnShares', [12, POOL, '0', 1], 'PoolBurnShareAmount should be larger than 1'],
      ['_signUpdateLeverage', [12, 1, 0, 0, 1], 'InitialMarginFraction should not be less than 0'],
      ['_signCreateGroupedOrders', [12, 2, 2, ...sl, ...[1, 0, '0', '100', 1, 3, 0, 1, '90', 1000], 1], 'OrderType is not valid'],
      ['_signCreateGroupedOrders', [12, 4, 2, ...sl, ...tp, 1], 'GroupingType is not valid'],
      ['_signCreateGroupedOrders', [12, 1, 0, 1], 'OrderGroupSize is not valid'],
      ['_signCreateGroupedOrders', [12, 1, 2, ...parent, ...[1, 0, '5', '100', 1, 2, 0, 1, '90', 1000], 1], 'BaseAmount should be nil'],
      ['_signUpdateMargin', [12, 1, 0, 0, 1], 'TransferAmount should be larger than 1'],
      ['_signUpdateMargin', [12, 1, 5, 2, 1], 'Margin movement direction is not valid'],
      ['_signCreateStakingPool', [12, 10000000000, 100, 1], 'AccountIndex must be the treasury account index 0'],
      ['_signStakeAssets', [12, 5, '10', 1], 'StakingPoolIndex should not be less than 140737488355328'],
      ['_signUnstakeAssets', [12, 5, '10', 1], 'PublicPoolIndex should not be less than -1'],
      ['_signUpdateAccountConfig', [12, 2, 1], 'AccountTradingMode is invalid'],
      ['_signUpdateAccountAssetConfig', [12, 1, 2, 1], 'MarginMode is not valid'],
      ['_signApproveIntegrator', [12, 'l1', 1, 4, 77, 0, 0, 0, 0, 5], 'ApprovalExpiry should be zero when revoking integrator approval'],
      ['_signApproveIntegrator', [12, 'l1', 1, 4, 77, 1000001, 0, 0, 0, 5], 'MarketFee should not be larger than 1000000'],
    ];
    for (const [fn, args, error] of cases) {
      assert.deepEqual(await signer[fn](...args), { error }, `${fn}(${args.join(', ')})`);
    }
    // Sub-accounts are created only from accounts below 2^47, with the usual text.
    await signer._createClient(SEED, CHAIN, POOL, 0, 4, true);
    assert.deepEqual(await signer._signCreateSubAccount(POOL, 1), {
      error: 'FromAccountIndex should not be larger than 281474976710654',
    });
    // And the valid neighbours sign.
    const valid = [
      ['_signCreateSubAccount', [12, 1]],
      ['_signCancelOrder', [12, 1, '5', 1]],
      ['_signCancelAllOrders', [12, 0, 0, 1, 255]],
      ['_signCreateGroupedOrders', [12, 2, 2, ...sl, ...tp, 1]],
      ['_signCreateGroupedOrders', [12, 3, 3, ...parent, ...sl, ...tp, 1]],
      ['_signMintShares', [12, POOL, '10', 1]],
      ['_signWithdraw', [12, 1, 0, '1152921504606846975', 1]],
      ['_signApproveIntegrator', [12, 'l1', 1, 4, 77, 0, 0, 0, 0, 0]],
    ];
    for (const [fn, args] of valid) {
      const r = await signer[fn](...args);
      assert.equal(r.error, undefined, `${fn}: ${r.error}`);
      assert.match(r.txHash, /^[0-9a-f]{80}$/);
    }
  });

  test('cancel-all: 255 or no market index sets no market attribute; a market sets id 5', async () => {
    const { signer } = await loadSigner();
    await signer._createClient(SEED, CHAIN, 12, 0, 4, false);
    for (const extra of [[], [255], [undefined], [null]]) {
      const r = await signer._signCancelAllOrders(12, 0, 0, 1, ...extra);
      assert.equal(JSON.parse(r.txInfo).L2TxAttributes, null, String(extra));
    }
    const one = JSON.parse((await signer._signCancelAllOrders(12, 0, 0, 1, 7)).txInfo);
    assert.deepEqual(one.L2TxAttributes, { 5: 7 });
  });

  test('fuzz: random argument types never throw or reject, and memory stays bounded', async () => {
    const { signer, instance, names } = await loadSigner();
    await signer._createClient(SEED, CHAIN, 12, 0, 4, true);
    let seed = 12345;
    const rand = () => {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      return seed / 0x7fffffff;
    };
    const pick = (a) => a[Math.floor(rand() * a.length)];
    const values = () =>
      pick([
        () => 12, () => 0, () => -1, () => 255, () => 256, () => 2 ** 53, () => NaN, () => Infinity, () => -0, () => 1.5,
        () => '', () => '100', () => '12.5', () => SEED, () => 'x'.repeat(2000), () => true, () => false, () => null,
        () => undefined, () => [], () => [1, 2, 300], () => new Array(40).fill(1), () => ({}), () => 10n,
        () => Symbol('s'), () => () => 1, () => new Uint8Array(4), () => [[1]],
      ])();
    const memoryAfterWarmup = [];
    for (let round = 0; round < 3000; round++) {
      const fn = pick(names.filter((n) => n !== '_resetClients'));
      const args = Array.from({ length: Math.floor(rand() * 16) }, values);
      const p = signer[fn](...args);
      assert.ok(p instanceof Promise);
      const r = await p;
      assert.ok(r !== null && r !== undefined, fn);
      if (round === 500) memoryAfterWarmup.push(instance.exports.memory.buffer.byteLength);
    }
    const end = instance.exports.memory.buffer.byteLength;
    assert.ok(end <= memoryAfterWarmup[0] + 1024 * 1024, `memory grew from ${memoryAfterWarmup[0]} to ${end}`);
    assert.equal(await signer._quarvelTest(), 'Hello, World!');
  });
});

describe('texts and tokens', () => {
  test('transfer text, and a memo changes txInfo but not txHash', async () => {
    const { signer } = await loadSigner();
    await signer._createClient(SEED, CHAIN, 12, 0, 4, false);
    const body = (await signer._getTransferTransaction(12, 5, 3, 13, 1, 0, 1, 2 ** 32 + 5, 7, [])).body;
    assert.equal(
      body,
      [
        'Transfer',
        '',
        'nonce: 0x0000000000000005',
        'from: 0x000000000000000c (route 0x0000000000000000)',
        'api key: 0x0000000000000003',
        'to: 0x000000000000000d (route 0x0000000000000001)',
        'asset: 0x0000000000000001',
        'amount: 0x0000000100000005',
        'fee: 0x0000000000000007',
        `chainId: 0x${CHAIN.toString(16).padStart(16, '0')}`,
        `memo: 0x${'0'.repeat(64)}`,
        'Only sign this message for a trusted client!',
      ].join('\n'),
    );
    const memo = Array.from({ length: 32 }, (_, i) => i + 1);
    const withMemo = await signer._getTransferTransaction(12, 5, 3, 13, 1, 0, 1, 2 ** 32 + 5, 7, memo);
    assert.ok(withMemo.body.includes(`memo: 0x${Buffer.from(memo).toString('hex')}`));

    const a = await signer._signTransfer(12, '0xwallet', 5, 3, 13, 1, 0, 1, 2 ** 32 + 5, 7, []);
    const b = await signer._signTransfer(12, '0xwallet', 5, 3, 13, 1, 0, 1, 2 ** 32 + 5, 7, [9, 8, 7]);
    const ia = JSON.parse(a.txInfo);
    const ib = JSON.parse(b.txInfo);
    assert.deepEqual(Object.keys(ia), [
      'FromAccountIndex', 'ApiKeyIndex', 'ToAccountIndex', 'AssetIndex', 'FromRouteType', 'ToRouteType', 'Amount', 'USDCFee', 'Memo',
      'ExpiredAt', 'Nonce', 'Sig', 'L1Sig', 'L2TxAttributes',
    ]);
    assert.equal(ia.L1Sig, '0xwallet');
    assert.deepEqual(ib.Memo.slice(0, 4), [9, 8, 7, 0]);
    assert.equal(ib.Memo.length, 32);
    assert.notEqual(a.txInfo, b.txInfo);
    // ExpiredAt is taken from the clock; both signed within the same millisecond or not, the hash
    // differs only through it. Re-sign until the two land on the same ExpiredAt.
    let x = a;
    let y = b;
    for (let i = 0; i < 50 && JSON.parse(x.txInfo).ExpiredAt !== JSON.parse(y.txInfo).ExpiredAt; i++) {
      x = await signer._signTransfer(12, '0xwallet', 5, 3, 13, 1, 0, 1, 2 ** 32 + 5, 7, []);
      y = await signer._signTransfer(12, '0xwallet', 5, 3, 13, 1, 0, 1, 2 ** 32 + 5, 7, [9, 8, 7]);
    }
    assert.equal(JSON.parse(x.txInfo).ExpiredAt, JSON.parse(y.txInfo).ExpiredAt);
    assert.equal(x.txHash, y.txHash);
  });

  test('integrator approval, airdrop and revocation texts', async () => {
    const { signer } = await loadSigner();
    await signer._createClient(SEED, CHAIN, 12, 0, 4, false);
    const approval = await signer._getApproveIntegratorTransaction(12, 5, 3, 77, 10, 20, 30, 40, 1700000000000);
    assert.equal(
      approval.body,
      [
        'Approve Integrator',
        '',
        'nonce: 0x0000000000000005',
        'account index: 0x000000000000000c',
        'api key index: 0x0000000000000003',
        'integrator account index: 0x000000000000004d',
        'max perps taker fee: 0x000000000000000a',
        'max perps maker fee: 0x0000000000000014',
        'max spot taker fee: 0x000000000000001e',
        'max spot maker fee: 0x0000000000000028',
        'approval expiry: 0x0000018bcfe56800',
        `chainId: 0x${CHAIN.toString(16).padStart(16, '0')}`,
        'Only sign this message for a trusted client!',
      ].join('\n'),
    );
    const airdrop = await signer._getAirdropAllocationMessage(12, '[{"a":1}]');
    assert.deepEqual(airdrop, {
      message: `Airdrop Allocation\n\nallocations: [{"a":1}]\nchainId: 0x${CHAIN.toString(16).padStart(16, '0')}\nOnly sign this message for a trusted client!`,
    });
    const revoke = await signer._getRevokePubKeyTransaction(12, 2, 3);
    assert.ok(revoke.body.includes(`pubkey: 0x${'0'.repeat(80)}\n`));
    const signedRevoke = JSON.parse((await signer._signRevokePubKey(12, 'l1sig', 2, 3)).txInfo);
    assert.deepEqual(Object.keys(signedRevoke), ['AccountIndex', 'ApiKeyIndex', 'PubKey', 'L1Sig', 'ExpiredAt', 'Nonce', 'Sig', 'L2TxAttributes']);
    assert.equal(signedRevoke.PubKey, Buffer.alloc(40).toString('base64'));
    assert.equal(signedRevoke.L1Sig, 'l1sig');
  });

  test('auth token: format, deadline one hour ahead, signature verifies', async () => {
    const { signer, runtime } = await loadSigner();
    const client = await signer._createClient(SEED, CHAIN, 12, 0, 4, false);
    const before = Math.floor(Date.now() / 1000);
    const t = await signer._createAuthToken(12, 4);
    const after = Math.floor(Date.now() / 1000);
    assert.match(t.token, /^\d+:12:4:[0-9a-f]{160}$/);
    const [deadline, account, key, signature] = t.token.split(':');
    assert.equal(Number(deadline), t.deadline);
    assert.ok(t.deadline >= before + 3600 && t.deadline <= after + 3600);
    assert.equal(account, '12');
    assert.equal(key, '4');
    assert.equal(signature, t.signature);
    assert.equal(t.accountIndex, 12);
    assert.equal(t.apiKeyIndex, 4);
    const hash = runtime.hashToQuinticExtension(messageElements(`${deadline}:12:4`));
    assert.equal(runtime.verifySignature(client.pk, hash, t.signature), true);
    assert.deepEqual(await signer._createAuthToken(99, 4), { error: 'client is not created for the account index 99' });
  });
});
