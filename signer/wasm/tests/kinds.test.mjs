// Every transaction kind through the built module, checked against an element list written here
// independently of the module: the txInfo member order, the tx_type, each own hash element (amount
// halves, the signed shift of the margin amount, the grouped-orders fold), and the signature.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadSigner } from './helpers.mjs';

const CHAIN = 304;
const SEED = 'ab'.repeat(32);
const POOL = 2 ** 47;

const u64 = (v) => BigInt.asUintN(64, BigInt(v));
const lo32 = (v) => u64(v) & 0xffffffffn;
const hi32 = (v) => u64(v) >> 32n;
const hi32Signed = (v) => u64(BigInt.asIntN(64, BigInt(v)) >> 32n);

function limbs(hex) {
  const out = [];
  for (let i = 0; i < 5; i++) out.push(Buffer.from(hex.slice(16 * i, 16 * i + 16), 'hex').readBigUInt64LE());
  return out;
}

const HEAD = ['ApiKeyIndex'];
const TAIL = ['ExpiredAt', 'Nonce', 'Sig', 'L2TxAttributes'];
const ORDER_KEYS = ['MarketIndex', 'ClientOrderIndex', 'BaseAmount', 'Price', 'IsAsk', 'Type', 'TimeInForce', 'ReduceOnly', 'TriggerPrice', 'OrderExpiry'];
const orderElements = (o) => ORDER_KEYS.map((k) => u64(o[k]));
const fields = (...names) => (info) => names.map((n) => u64(info[n]));

// Orders of the grouped kind: limit parent with expiry, stop-loss and take-profit children.
const PARENT = [1, 5, '100', '2000', 0, 0, 1, 0, '0', 1000];
const SL = [1, 6, '0', '1900', 1, 2, 0, 1, '1950', 1000];
const TP = [1, 7, '0', '2100', 1, 4, 0, 1, '2050', 1000];

// [function, arguments, tx_type, own members in JSON order, own hash elements from the members,
//  the account member name, whether L1Sig closes the record]
const KINDS = [
  ['_signChangePubKey', [12, 'l1', 5, 4], 8, ['PubKey', 'L1Sig'], (i) => limbs(Buffer.from(i.PubKey, 'base64').toString('hex'))],
  ['_signRevokePubKey', [12, 'l1', 5, 4], 8, ['PubKey', 'L1Sig'], () => [0n, 0n, 0n, 0n, 0n]],
  ['_signCreateSubAccount', [12, 5], 9, [], () => []],
  ['_signCreatePublicPool', [12, 1000, 2000000, 100, 5], 10, ['OperatorFee', 'InitialTotalShares', 'MinOperatorShareRate'],
    fields('OperatorFee', 'InitialTotalShares', 'MinOperatorShareRate')],
  ['_signUpdatePublicPool', [12, POOL, 1, 1000, 100, 5], 11, ['PublicPoolIndex', 'Status', 'OperatorFee', 'MinOperatorShareRate'],
    fields('PublicPoolIndex', 'Status', 'OperatorFee', 'MinOperatorShareRate')],
  ['_signTransfer', [12, 'l1', 5, 4, -1, 3, 1, 0, 2 ** 40 + 5, 2 ** 33 + 7, [1, 2, 3]], 12,
    ['ToAccountIndex', 'AssetIndex', 'FromRouteType', 'ToRouteType', 'Amount', 'USDCFee', 'Memo'],
    (i) => [u64(i.ToAccountIndex), u64(i.AssetIndex), u64(i.FromRouteType), u64(i.ToRouteType), lo32(i.Amount), hi32(i.Amount), lo32(i.USDCFee), hi32(i.USDCFee)],
    'FromAccountIndex', true],
  ['_signWithdraw', [12, 3, 1, '4294967301', 5], 13, ['AssetIndex', 'RouteType', 'Amount'],
    (i) => [u64(i.AssetIndex), u64(i.RouteType), lo32(i.Amount), hi32(i.Amount)], 'FromAccountIndex'],
  ['_signCreateOrder', [12, ...PARENT, 5], 14, ['OrderInfo'], (i) => orderElements(i.OrderInfo)],
  ['_signCancelOrder', [12, 1, '281474976710657', 5], 15, ['MarketIndex', 'Index'], fields('MarketIndex', 'Index')],
  ['_signCancelAllOrders', [12, 1, 1700000000000, 5], 16, ['TimeInForce', 'Time'], fields('TimeInForce', 'Time')],
  ['_signModifyOrder', [12, 1, '9', 50, 2000, 7, 5], 17, ['MarketIndex', 'Index', 'BaseAmount', 'Price', 'TriggerPrice'],
    fields('MarketIndex', 'Index', 'BaseAmount', 'Price', 'TriggerPrice')],
  ['_signMintShares', [12, POOL, '10', 5], 18, ['PublicPoolIndex', 'ShareAmount'], fields('PublicPoolIndex', 'ShareAmount')],
  ['_signBurnShares', [12, POOL + 1, '11', 5], 19, ['PublicPoolIndex', 'ShareAmount'], fields('PublicPoolIndex', 'ShareAmount')],
  ['_signUpdateLeverage', [12, 1, 500, 1, 5], 20, ['MarketIndex', 'InitialMarginFraction', 'MarginMode'],
    fields('MarketIndex', 'InitialMarginFraction', 'MarginMode')],
  ['_signCreateGroupedOrders', [12, 3, 3, ...PARENT, ...SL, ...TP, 5], 28, ['GroupingType', 'Orders'], null],
  ['_signUpdateMargin', [12, 1, -(2 ** 33) - 5, 0, 5], 29, ['MarketIndex', 'USDCAmount', 'Direction'],
    (i) => [u64(i.MarketIndex), lo32(i.USDCAmount), hi32Signed(i.USDCAmount), u64(i.Direction)]],
  ['_signCreateStakingPool', [0, 10000000000, 100, 5], 33, ['InitialTotalShares', 'MinOperatorShareRate'],
    fields('InitialTotalShares', 'MinOperatorShareRate')],
  ['_signStakeAssets', [12, POOL, '12', 5], 35, ['StakingPoolIndex', 'ShareAmount'], fields('StakingPoolIndex', 'ShareAmount')],
  ['_signUnstakeAssets', [12, POOL + 2, '13', 5], 36, ['StakingPoolIndex', 'ShareAmount'], fields('StakingPoolIndex', 'ShareAmount')],
  ['_signUpdateAccountConfig', [12, 1, 5], 41, ['AccountTradingMode'], fields('AccountTradingMode')],
  ['_signUpdateAccountAssetConfig', [12, 3, 1, 5], 42, ['AssetIndex', 'AssetMarginMode'], fields('AssetIndex', 'AssetMarginMode')],
  ['_signApproveIntegrator', [12, 'l1', 5, 4, 77, 100, 200, 300, 400, 1700000000000], 45,
    ['IntegratorAccountIndex', 'MaxPerpsTakerFee', 'MaxPerpsMakerFee', 'MaxSpotTakerFee', 'MaxSpotMakerFee', 'ApprovalExpiry'],
    fields('IntegratorAccountIndex', 'MaxPerpsTakerFee', 'MaxPerpsMakerFee', 'MaxSpotTakerFee', 'MaxSpotMakerFee', 'ApprovalExpiry'),
    'AccountIndex', true],
];

test('every kind: member order, hash elements recomputed from the members, signature', async () => {
  const { signer, runtime } = await loadSigner();
  const pk = { 12: (await signer._createClient(SEED, CHAIN, 12, 0, 4, false)).pk };
  pk[0] = (await signer._createClient('cd'.repeat(32), CHAIN, 0, 0, 4, false)).pk;
  const hashNoPad = (elements) => limbs(runtime.hashToQuinticExtension(elements)).slice(0, 4);
  const groupedElements = (info) => {
    let digest = [0n, 0n, 0n, 0n];
    info.Orders.forEach((o, n) => {
      const d = hashNoPad(orderElements(o));
      digest = n === 0 ? d : hashNoPad([...digest, ...d]);
    });
    return [u64(info.GroupingType), ...digest];
  };
  for (const [fn, args, txType, own, ownElements, account = 'AccountIndex', l1Last = false] of KINDS) {
    const r = await signer[fn](...args);
    assert.equal(r.error, undefined, `${fn}: ${r.error}`);
    const info = JSON.parse(r.txInfo);
    const keys = [account, ...HEAD, ...own, ...TAIL];
    if (l1Last) keys.splice(keys.indexOf('Sig') + 1, 0, 'L1Sig');
    assert.deepEqual(Object.keys(info), keys, fn);
    assert.equal(info.L2TxAttributes, null, fn);
    const elements = [
      u64(CHAIN), u64(txType), u64(info.Nonce), u64(info.ExpiredAt), u64(info[account]), u64(info.ApiKeyIndex),
      ...(ownElements ?? groupedElements)(info),
    ];
    assert.equal(runtime.hashToQuinticExtension(elements), r.txHash, fn);
    assert.equal(runtime.verifySignature(pk[args[0]], r.txHash, info.Sig), true, fn);
  }
});
