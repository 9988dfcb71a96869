// Known answers of the signer's arithmetic in the wasm32 build: the same vectors the native tests
// check (curve multiples, seeds, Poseidon2, a known signature), plus random signing and a
// failing random source, through the module's arithmetic entry points.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { loadSigner } from './helpers.mjs';

const P = 0xffffffff00000001n;
const N = 1067993516717146951041484916571792702745057740581727230159139685185762082554198619328292418486241n;

const hex = (bytes) => Buffer.from(bytes).toString('hex');
const fromHex = (h) => Uint8Array.from(Buffer.from(h, 'hex'));
const le40 = (v) => {
  const out = new Uint8Array(40);
  for (let i = 0; i < 40; i++) out[i] = Number((v >> BigInt(8 * i)) & 0xffn);
  return out;
};
const limbs = (...ls) => {
  const out = new Uint8Array(40);
  const view = new DataView(out.buffer);
  ls.forEach((l, i) => view.setBigUint64(8 * i, BigInt(l), true));
  return out;
};

// Calls an arithmetic export with byte buffers copied into linear memory; returns [rc, outputs].
function call(ex, name, inputs, outSizes) {
  const ptrs = [];
  try {
    const args = [];
    for (const input of inputs) {
      if (typeof input === 'number') {
        args.push(input);
        continue;
      }
      const p = ex.qv_alloc(input.length);
      ptrs.push(p);
      new Uint8Array(ex.memory.buffer, p, input.length).set(input);
      args.push(p);
      if (input.isText) args.push(input.length);
    }
    const outs = outSizes.map((n) => {
      const p = ex.qv_alloc(n);
      ptrs.push(p);
      args.push(p);
      return [p, n];
    });
    const rc = ex[name](...args);
    return [rc, outs.map(([p, n]) => new Uint8Array(ex.memory.buffer, p, n).slice())];
  } finally {
    for (const p of ptrs) ex.qv_free(p);
  }
}

const text = (s) => Object.assign(new TextEncoder().encode(s), { isText: true });

async function arith(options) {
  const loaded = await loadSigner(options);
  return { ex: loaded.instance.exports, runtime: loaded.runtime, signer: loaded.signer };
}

describe('wasm arithmetic known answers', () => {
  test('Poseidon2 permutation of 0..11', async () => {
    const { ex } = await arith();
    const state = new Uint8Array(96);
    const view = new DataView(state.buffer);
    for (let i = 0; i < 12; i++) view.setBigUint64(8 * i, BigInt(i), true);
    const p = ex.qv_alloc(96);
    new Uint8Array(ex.memory.buffer, p, 96).set(state);
    assert.equal(ex.qv_arith_permute(p), 1);
    const out = new DataView(ex.memory.buffer.slice(p, p + 96));
    ex.qv_free(p);
    const want = [
      0x6ff0fdeb5050ac87n, 0xa7035fc953839124n, 0xc4670a241bff2f67n, 0xf1eb1069a34d33fen,
      0xfed820ee6c1abff1n, 0x9844a43f49545eb9n, 0x06615476250858b6n, 0x074f24c7958c40e5n,
      0x08fb27415c84d3e6n, 0xa978c2afe5828072n, 0x6fdfdfead2280be8n, 0xd6d2052cfdc74192n,
    ];
    assert.deepEqual([...Array(12).keys()].map((i) => out.getBigUint64(8 * i, true)), want);
  });

  test('multiples of the generator', async () => {
    const { ex } = await arith();
    const cases = [
      [1n, limbs(4, 0, 0, 0, 0)],
      [2n, fromHex('384c87fe1213197f4e1b457e9d43548fc00067c00ee5c1d872895e08ab103be54336d3d4b9d5bc8c')],
      [3n, fromHex('81c98c857138fe5320119aef703058c7c7f2051e3e19295edba9c7cb9ce9232b4c2ad727637365b4')],
      [4n, limbs(0x4c7d51a11c2af02fn, 0xac121ae7b89cbd28n, 0xa3ef941401c9c82dn, 0xe1f88f3500c2d2b4n, 0xb6b25d3052ed07cdn)],
      [5n, limbs(0x07a0ef81433bdd92n, 0xe8c2935f8e215b83n, 0x53c59c6c4bea7d7bn, 0xd5093d02da77c60fn, 0x44c906a91593e8a8n)],
      [7n, limbs(0xf1098da19e8e6aban, 0x74ffeda0b1d83838n, 0x7db812f8b2df6f9bn, 0xe3f7497606c6b964n, 0x4567ca6212350b96n)],
      [10n, limbs(0x8a28daebbf7ca672n, 0x5e8c2d3325cbe06an, 0xd62d6dd0c6f9724fn, 0xdfd42a50a66e6dbdn, 0xe46dbb04be3c5251n)],
      [N - 1n, limbs(P - 4n, 0, 0, 0, 0)],
      [0n, new Uint8Array(40)],
      [0x2827262524232221201f1e1d1c1b1a191817161514131211100f0e0d0c0b0a090807060504030201n,
        fromHex('710c8cd2201061fa5570d20852d90ddabd6c496825b639d6c6486ecb1f859b63f237dee54f3f42b4')],
      [N - (1n << 64n), limbs(0x347845f9b32af34dn, 0xba34d4296f1c8fbfn, 0x7f593dc0b0ef6bc7n, 0xa47746853d7aad8en, 0xa8d9bda6460ebfc9n)],
      [1n << 40n, limbs(0x7da2e56f4a7a7cabn, 0x840af8feb4f5f7b2n, 0xc96677bd226ebd4en, 0xbb8eb5bb7fadbeebn, 0xd42cc4bf869aeb65n)],
      [1n << 80n, limbs(0x5f4f19f918ca2fa1n, 0x7b35f45ad01addd8n, 0x1e98cad77b6b570bn, 0xacb647dffe5b9d03n, 0x29c2f7ebc24b865fn)],
      [1n << 280n, limbs(0xbf3127033d47b3dan, 0xc8198b4c7101e50en, 0xd093e16682d31670n, 0x762fbfa9f2896f8an, 0x2d6977366b2fb900n)],
    ];
    for (const [k, want] of cases) {
      const [rc, [out]] = call(ex, 'qv_arith_mul_generator', [le40(k)], [40]);
      assert.equal(rc, 1, `k = ${k}`);
      assert.equal(hex(out), hex(want), `k = ${k}`);
    }
    assert.equal(call(ex, 'qv_arith_mul_generator', [le40(N)], [40])[0], 0, 'n is not a canonical scalar');
  });

  test('a multiple of another point, and encodings that decode to no point', async () => {
    const { ex } = await arith();
    const base = limbs(0x688ff2995ba71d61n, 0xe72ebd282afbc8dfn, 0xac5415e2d5ed0f58n, 0x262cc3b2043dde18n, 0x089ab14d110386c7n);
    const e = fromHex('1b1851c81d22d40d6d36ecce5427416608142f8fff64b47628cd3ff8aa2516d4bad0cc021a447c03');
    const [rc, [out]] = call(ex, 'qv_arith_mul_point', [base, e], [40]);
    assert.equal(rc, 1);
    assert.equal(hex(out), hex(limbs(0x83a569cb6a124131n, 0xc6a1ecf8f37b705cn, 0x479b74f7e7ce7970n, 0xddc053f464809c2cn, 0x2d1a2340197d8ab8n)));
    for (const bad of [limbs(1, 0, 0, 0, 0), limbs(5, 0, 0, 0, 0),
      limbs(0xbc271933c40b4be4n, 0xd97477c8529635bbn, 0x76712f3137176fdcn, 0xadeeefa4bcb21625n, 0x4631e0807775dbacn),
      limbs(P, 0, 0, 0, 0)]) {
      assert.equal(call(ex, 'qv_arith_mul_point', [bad, le40(1n)], [40])[0], 0, hex(bad));
    }
  });

  test('keys from seeds', async () => {
    const { ex } = await arith();
    const seed = '000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f';
    const want = 'ecc2d847fd011e1219f9b67a67773e0df619a6b51f114ed0c0cbd647df727d7c5ac643f4b0761149';
    let pub;
    for (const s of [seed, '0x' + seed, '0X' + seed.toUpperCase()]) {
      const [rc, [prv, pk]] = call(ex, 'qv_arith_key_from_seed', [text(s)], [40, 40]);
      assert.equal(rc, 1, s);
      assert.equal(hex(prv), want, s);
      pub ??= hex(pk);
      assert.equal(hex(pk), pub, 'same seed, same public key');
    }
    const [, [expectedPk]] = call(ex, 'qv_arith_mul_generator', [fromHex(want)], [40]);
    assert.equal(pub, hex(expectedPk));
    assert.equal(hex(call(ex, 'qv_arith_key_from_seed', [text('ff'.repeat(33))], [40, 40])[1][0]),
      'a81aa4f38a59b425fc63698d4c95d2b67931fbe2824023a8ec5b8db3cb5e80b77f37ab1fd629843a');
    assert.equal(call(ex, 'qv_arith_key_from_seed', [text(seed.slice(0, 62))], [40, 40])[0], 0, '31 bytes');
    assert.equal(call(ex, 'qv_arith_key_from_seed', [text('zz' + seed)], [40, 40])[0], 0, 'not hexadecimal');
  });

  test('a known signature verifies', async () => {
    // Signed natively with the nonce 2 (the same vector as the native known-answer test).
    const { ex, runtime } = await arith();
    const sk = fromHex('ecc2d847fd011e1219f9b67a67773e0df619a6b51f114ed0c0cbd647df727d7c5ac643f4b0761149');
    const msg = limbs(1, 2, 3, 4, 5);
    const sig = fromHex(
      '13dee02cb9334fc07d8462dd89d9f2edcc477ac9c5b8588e9836a12528b450d8dd6caa52ab7ec84a' +
      '597214e9363dbe333016e632a4125fa92cb0e075217f81602a4930a07dfc4b198c4e501d59fc3951');
    const [, [pk]] = call(ex, 'qv_arith_mul_generator', [sk], [40]);
    assert.equal(runtime.verifySignature(hex(pk), hex(msg), sig), true);
    assert.equal(runtime.verifySignature(hex(pk), hex(limbs(1, 2, 3, 4, 6)), sig), false);
  });
});

describe('wasm signing', () => {
  test('two signatures of one message differ and both verify; tampering fails', async () => {
    const { ex, runtime } = await arith();
    const [, [sk, pk]] = call(ex, 'qv_arith_key_from_seed', [text('ab'.repeat(32))], [40, 40]);
    const msg = limbs(11, 22, 33, 44, 55);
    const [rc1, [a]] = call(ex, 'qv_arith_sign', [sk, msg], [80]);
    const [rc2, [b]] = call(ex, 'qv_arith_sign', [sk, msg], [80]);
    assert.equal(rc1, 1);
    assert.equal(rc2, 1);
    assert.notEqual(hex(a), hex(b));
    assert.equal(runtime.verifySignature(hex(pk), hex(msg), a), true);
    assert.equal(runtime.verifySignature(hex(pk), hex(msg), b), true);

    for (const bit of [0, 200, 319, 320, 639]) {
      const bad = a.slice();
      bad[bit >> 3] ^= 1 << (bit & 7);
      assert.equal(runtime.verifySignature(hex(pk), hex(msg), bad), false, `bit ${bit}`);
    }
    const [, [, otherPk]] = call(ex, 'qv_arith_key_from_seed', [text('cd'.repeat(32))], [40, 40]);
    assert.equal(runtime.verifySignature(hex(otherPk), hex(msg), a), false, 'wrong key');
    // s + n is the same residue but not canonical.
    let s = 0n;
    for (let i = 39; i >= 0; i--) s = (s << 8n) | BigInt(a[i]);
    const bumped = a.slice();
    bumped.set(le40(s + N), 0);
    assert.equal(runtime.verifySignature(hex(pk), hex(msg), bumped), false, 's >= n');
  });

  test('a failing random source stops signing', async () => {
    let fail = false;
    const crypto = {
      getRandomValues(buf) {
        if (fail) throw new Error('no entropy');
        return globalThis.crypto.getRandomValues(buf);
      },
    };
    const { ex, signer } = await arith({ crypto });
    const created = await signer._createClient('ab'.repeat(32), 304, 12, 0, 2, false);
    assert.equal(typeof created.pk, 'string');
    const sk = le40(5n);
    const msg = limbs(1, 2, 3, 4, 5);
    fail = true;
    assert.equal(call(ex, 'qv_arith_sign', [sk, msg], [80])[0], 0);
    const r = await signer._signCreateOrder(12, 1, 7, '100', '2000', 0, 0, 1, 0, '0', -1, 3);
    assert.deepEqual(r, { error: 'failed to read random bytes into buffer' });
    fail = false;
    assert.equal(call(ex, 'qv_arith_sign', [sk, msg], [80])[0], 1);
  });
});
