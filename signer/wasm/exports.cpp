// The functions the host runtime (signer-runtime.js) calls. Everything crosses linear memory:
// the runtime copies the function name and the encoded arguments in, and reads back one buffer
// laid out as a little-endian u32 byte length followed by the result's JSON text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "api.h"
#include "gfp5.h"
#include "json_writer.h"
#include "poseidon2.h"
#include "schnorr.h"
#include "secure_wipe.h"

#define QV_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

quarvel::signer::api::Module* g_module = nullptr;

std::uint8_t* to_result_buffer(const std::string& json) {
  auto* out = static_cast<std::uint8_t*>(std::malloc(4 + json.size()));
  if (!out) return nullptr;
  const auto n = static_cast<std::uint32_t>(json.size());
  out[0] = n & 0xFF;
  out[1] = (n >> 8) & 0xFF;
  out[2] = (n >> 16) & 0xFF;
  out[3] = (n >> 24) & 0xFF;
  std::memcpy(out + 4, json.data(), json.size());
  return out;
}

}  // namespace

QV_EXPORT(qv_start) int qv_start() {
  if (!g_module) g_module = new quarvel::signer::api::Module();
  std::puts(quarvel::signer::api::kStartupLine);
  std::fflush(stdout);
  return quarvel::signer::api::kSignerVersion;
}

// The names of the global functions the runtime defines, as a JSON array (same buffer layout as
// qv_call's result).
QV_EXPORT(qv_functions) std::uint8_t* qv_functions() {
  quarvel::signer::JsonWriter w;
  w.begin_array();
  for (std::string_view name : quarvel::signer::api::FunctionNames()) w.value(name);
  w.end_array();
  return to_result_buffer(w.str());
}

QV_EXPORT(qv_alloc) void* qv_alloc(std::uint32_t size) {
  return std::malloc(size ? size : 1);
}

QV_EXPORT(qv_free) void qv_free(void* p) {
  std::free(p);
}

QV_EXPORT(qv_call)
std::uint8_t* qv_call(const char* name, std::uint32_t name_len, const std::uint8_t* args,
                      std::uint32_t args_len) {
  using namespace quarvel::signer::api;
  if (!g_module) return to_result_buffer(error_json("signer operation failed"));
  auto decoded = decode_args(args, args_len);
  if (!decoded) return to_result_buffer(error_json("signer operation failed"));
  std::string json = g_module->call(std::string_view(name, name_len), *decoded);
  std::uint8_t* out = to_result_buffer(json);
  // The result may hold key material (client creation answers with the private key).
  quarvel::signer::SecureWipe(json);
  for (auto& a : *decoded) quarvel::signer::SecureWipe(a.text);
  return out;
}

// The module's validation alone (Module::validate), for a host that checks transactions signed
// elsewhere: the signing function's name, the client's arguments and the function's arguments,
// each encoded as qv_call's; the result laid out as qv_call's.
QV_EXPORT(qv_validate)
std::uint8_t* qv_validate(const char* name, std::uint32_t name_len, const std::uint8_t* client,
                          std::uint32_t client_len, const std::uint8_t* args,
                          std::uint32_t args_len) {
  using namespace quarvel::signer::api;
  if (!g_module) return to_result_buffer(error_json("signer operation failed"));
  auto clientArgs = decode_args(client, client_len);
  auto decoded = decode_args(args, args_len);
  if (!clientArgs || !decoded) return to_result_buffer(error_json("signer operation failed"));
  return to_result_buffer(
      g_module->validate(std::string_view(name, name_len), *clientArgs, *decoded));
}

// Tools for code that checks the module's output (the runtime's hashToQuinticExtension and
// verifySignature): a hash of 64-bit elements, each reduced modulo p as transaction elements are,
// and a signature check.
QV_EXPORT(qv_hash_to_quintic)
int qv_hash_to_quintic(const std::uint8_t* elements, std::uint32_t count, std::uint8_t* out) {
  std::vector<quarvel::signer::Fp> in(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint64_t v;
    std::memcpy(&v, elements + 8 * i, 8);
    in[i] = quarvel::signer::Fp::FromU64(v);
  }
  const auto bytes = quarvel::signer::Gfp5ToBytes(quarvel::signer::HashToQuinticExtension(in));
  std::memcpy(out, bytes.data(), bytes.size());
  return 1;
}

QV_EXPORT(qv_verify)
int qv_verify(const std::uint8_t* pk, const std::uint8_t* hash, const std::uint8_t* sig) {
  using Span = std::span<const std::uint8_t>;
  return quarvel::signer::VerifyBytes(Span(pk, 40), Span(hash, 40), Span(sig, 80)).ok() ? 1 : 0;
}
