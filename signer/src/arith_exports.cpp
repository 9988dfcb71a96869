// Arithmetic entry points of the wasm32 module for known-answer checks and speed measurements
// from Node (signer/wasm/tests/arith.test.mjs, signer/bench/wasm_arith_bench.mjs). They take and
// fill buffers in linear memory (allocate with qv_alloc) and return 1 on success, 0 on refusal.
// Not built natively.
#if defined(__wasm__)

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "curve.h"
#include "keys.h"
#include "poseidon2.h"
#include "schnorr.h"
#include "secure_wipe.h"

#define QV_ARITH_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

using namespace quarvel::signer;

bool ReadScalar(const uint8_t* p, Scalar& out) {
  return ScalarFromBytes(std::span<const uint8_t>(p, 40), out);
}

bool ReadElement(const uint8_t* p, Gfp5& out) {
  const Result<Gfp5> r = Gfp5FromBytes(std::span<const uint8_t>(p, 40));
  if (!r) return false;
  out = r.value();
  return true;
}

}  // namespace

// Poseidon2 permutation of 12 little-endian 64-bit words in place (each reduced modulo p first).
QV_ARITH_EXPORT(qv_arith_permute) int qv_arith_permute(uint8_t* state) {
  Poseidon2State s;
  for (int i = 0; i < 12; ++i) {
    uint64_t v;
    std::memcpy(&v, state + 8 * i, 8);
    s[i] = Fp::FromU64(v);
  }
  Poseidon2Permute(s);
  for (int i = 0; i < 12; ++i) std::memcpy(state + 8 * i, &s[i].v, 8);
  return 1;
}

// Encode(k G) for a canonical 40-byte scalar k.
QV_ARITH_EXPORT(qv_arith_mul_generator) int qv_arith_mul_generator(const uint8_t* k, uint8_t* out) {
  Scalar s;
  if (!ReadScalar(k, s)) return 0;
  const auto w = Gfp5ToBytes(MulGenerator(s).Encode());
  std::memcpy(out, w.data(), w.size());
  SecureWipe(s);
  return 1;
}

// Encode(k P) for a point encoding w and a canonical scalar k (constant-time window method).
QV_ARITH_EXPORT(qv_arith_mul_point)
int qv_arith_mul_point(const uint8_t* w, const uint8_t* k, uint8_t* out) {
  Gfp5 e;
  Point p;
  Scalar s;
  if (!ReadElement(w, e) || !Point::Decode(e, p) || !ReadScalar(k, s)) return 0;
  const auto r = Gfp5ToBytes(ScalarMul(p, s).Encode());
  std::memcpy(out, r.data(), r.size());
  return 1;
}

// Private scalar and public key from seed text (GetScalarFromSeed, then Encode(sk G)).
QV_ARITH_EXPORT(qv_arith_key_from_seed)
int qv_arith_key_from_seed(const char* seed, uint32_t len, uint8_t* prv, uint8_t* pub) {
  const auto km = NewKeyManagerFromSeed(std::string_view(seed, len));
  if (!km) return 0;
  const auto sk = km.value()->PrvKeyBytes();
  const auto pk = km.value()->PubKeyBytes();
  std::memcpy(prv, sk.data(), sk.size());
  std::memcpy(pub, pk.data(), pk.size());
  return 1;
}

// Schnorr signature (80 bytes) of a 40-byte message under a 40-byte private scalar, with a fresh
// random nonce; 0 also when the random source fails.
QV_ARITH_EXPORT(qv_arith_sign)
int qv_arith_sign(const uint8_t* sk, const uint8_t* msg, uint8_t* out) {
  Scalar s;
  Gfp5 m;
  if (!ReadScalar(sk, s) || s.IsZero() || !ReadElement(msg, m)) return 0;
  const Result<Signature> sig = Sign(s, m);
  SecureWipe(s);
  if (!sig) return 0;
  const auto bytes = SignatureToBytes(sig.value());
  std::memcpy(out, bytes.data(), bytes.size());
  return 1;
}

#endif  // __wasm__
