// The signer's signature check built natively as a Node addon, for the testbed's intake: the
// same VerifyBytes the wasm module runs, about three times as fast (decoding the key each time
// costs about 2 %, so no key is kept). Loaded by src/verify.ts when built
// (scripts/build_native_verifier.sh); the testbed answers the same with or without it.
//
//   verify(publicKey, hash, signature): boolean   40, 40 and 80 bytes (Uint8Array)
//   hash(elements): Uint8Array                      HashToQuinticExtension of 64-bit words
//                                                   (BigUint64Array), each reduced modulo p as
//                                                   the module's qv_hash_to_quintic does; 40 bytes
#include <node_api.h>

#include <cstdint>
#include <span>
#include <vector>

#include "gfp5.h"
#include "poseidon2.h"
#include "schnorr.h"

namespace {

// The bytes of a Uint8Array argument of exactly `length` bytes, or an empty span.
std::span<const std::uint8_t> Bytes(napi_env env, napi_value v, std::size_t length) {
  bool isTyped = false;
  if (napi_is_typedarray(env, v, &isTyped) != napi_ok || !isTyped) return {};
  napi_typedarray_type type;
  std::size_t count = 0;
  void* data = nullptr;
  if (napi_get_typedarray_info(env, v, &type, &count, &data, nullptr, nullptr) != napi_ok)
    return {};
  if (type != napi_uint8_array || count != length) return {};
  return {static_cast<const std::uint8_t*>(data), count};
}

napi_value Verify(napi_env env, napi_callback_info info) {
  std::size_t argc = 3;
  napi_value argv[3];
  napi_value result;
  if (napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr) != napi_ok || argc != 3) {
    napi_throw_type_error(env, nullptr, "verify takes a public key, a hash and a signature");
    return nullptr;
  }
  const auto pk = Bytes(env, argv[0], 40);
  const auto hash = Bytes(env, argv[1], 40);
  const auto sig = Bytes(env, argv[2], 80);
  if (pk.empty() || hash.empty() || sig.empty()) {
    napi_throw_type_error(env, nullptr, "verify takes Uint8Arrays of 40, 40 and 80 bytes");
    return nullptr;
  }
  napi_get_boolean(env, quarvel::signer::VerifyBytes(pk, hash, sig).ok(), &result);
  return result;
}

napi_value Hash(napi_env env, napi_callback_info info) {
  std::size_t argc = 1;
  napi_value arg;
  bool isTyped = false;
  napi_typedarray_type type;
  std::size_t count = 0;
  void* data = nullptr;
  if (napi_get_cb_info(env, info, &argc, &arg, nullptr, nullptr) != napi_ok || argc != 1 ||
      napi_is_typedarray(env, arg, &isTyped) != napi_ok || !isTyped ||
      napi_get_typedarray_info(env, arg, &type, &count, &data, nullptr, nullptr) != napi_ok ||
      type != napi_biguint64_array) {
    napi_throw_type_error(env, nullptr, "hash takes a BigUint64Array");
    return nullptr;
  }
  const auto* words = static_cast<const std::uint64_t*>(data);
  std::vector<quarvel::signer::Fp> in(count);
  for (std::size_t i = 0; i < count; ++i) in[i] = quarvel::signer::Fp::FromU64(words[i]);
  const auto bytes = quarvel::signer::Gfp5ToBytes(quarvel::signer::HashToQuinticExtension(in));
  napi_value result;
  void* copy = nullptr;
  napi_create_buffer_copy(env, bytes.size(), bytes.data(), &copy, &result);
  return result;
}

napi_value Init(napi_env env, napi_value exports) {
  napi_value fn;
  napi_create_function(env, "verify", NAPI_AUTO_LENGTH, Verify, nullptr, &fn);
  napi_set_named_property(env, exports, "verify", fn);
  napi_create_function(env, "hash", NAPI_AUTO_LENGTH, Hash, nullptr, &fn);
  napi_set_named_property(env, exports, "hash", fn);
  return exports;
}

}  // namespace

NAPI_MODULE(NODE_GYP_MODULE_NAME, Init)
