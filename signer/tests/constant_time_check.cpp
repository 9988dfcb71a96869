// Constant-time check of the secret-dependent arithmetic. Run under Valgrind memcheck (CTest does:
// signer/CMakeLists.txt), with every secret byte marked undefined: memcheck then reports each
// conditional jump and each memory index that depends on a secret bit, and --error-exitcode turns
// a report into a failure. Results that are public (signatures, public keys, the encoding of a
// multiple) are marked defined before they are compared with the same computation on values that
// were never marked, so the check also fails when the code computes something else.
//
// Built with QUARVEL_PLANTED_SECRET_BRANCH, the program branches on one secret bit itself; that
// build must be reported (see the planted test in signer/CMakeLists.txt).
#include <valgrind/memcheck.h>

#include <array>
#include <cstdint>
#include <cstdio>

#include "curve.h"
#include "gfp5.h"
#include "scalar.h"
#include "schnorr.h"
#include "sha256.h"

namespace quarvel::signer {
namespace {

int failures = 0;

template <typename T>
T Secret(T v) {
  VALGRIND_MAKE_MEM_UNDEFINED(&v, sizeof v);
  return v;
}

template <typename T>
T Public(T v) {
  VALGRIND_MAKE_MEM_DEFINED(&v, sizeof v);
  return v;
}

void Expect(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++failures;
}

#if defined(QUARVEL_PLANTED_SECRET_BRANCH)
[[gnu::noinline]] void PlantedSecretBranch(const Scalar& k) {
  static volatile int sink = 0;
  if (k.l[0] & 1) sink = sink + 1;
}
#endif

const Scalar kA{{0xF2A74DE452E6B438ull, 0x6513270E269E0D37ull, 0x0C5C7FD0A6A3A450ull,
                 0xD23F0824128B2F33ull, 0x0C0C7408892F902Bull}};
const Scalar kB{{0x9531985D5D9DC9F8ull, 0xE8E25D940ED90475ull, 0x36F675CC81E74EF5ull,
                 0x1600A35A099950D8ull, 0x3586AA4D6F03675Aull}};

void ScalarOperations() {
  const Scalar a = Secret(kA);
  const Scalar b = Secret(kB);
  Expect(Public(a + b) == kA + kB, "scalar addition");
  Expect(Public(a - b) == kA - kB, "scalar subtraction");
  Expect(Public(b - a) == kB - kA, "scalar subtraction with a borrow");
  Expect(Public(-a) == -kA, "scalar negation");
  Expect(Public(a * b) == kA * kB, "scalar multiplication");
  const std::array<uint64_t, 5> wide = {~0ull, ~0ull, ~0ull, ~0ull, ~0ull};
  Expect(Public(Scalar::Reduce320(Secret(wide))) == Scalar::Reduce320(wide),
         "reduction below 2^320");
  const Gfp5 e = Gfp5::FromLimbs(kGoldilocksP - 1, 7, kGoldilocksP - 2, 9, kGoldilocksP - 3);
  Expect(Public(FromGfp5(Secret(e))) == FromGfp5(e), "scalar from a GF(p^5) element");
  Expect(Public(ScalarToBytes(a)) == ScalarToBytes(kA), "scalar to bytes");
  const std::array<uint8_t, 40> bytes = ScalarToBytes(kB);
  Scalar read;
  const bool canonical = Public(ScalarFromBytes(Secret(bytes), read));
  Expect(canonical && Public(read) == kB, "scalar from bytes");
  std::array<uint8_t, 40> seedDigest{};
  for (std::size_t i = 0; i < seedDigest.size(); ++i)
    seedDigest[i] = static_cast<uint8_t>(0xA5 ^ i);
  Expect(Public(ScalarFromBigEndianReduce(Secret(seedDigest))) ==
             ScalarFromBigEndianReduce(seedDigest),
         "scalar from a big-endian digest");
}

void SeedDigests() {
  std::array<uint8_t, 33> seed{};
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<uint8_t>(i);
  Sha256 plain;
  plain.Update(seed);
  Sha256 secret;
  secret.Update(Secret(seed));
  Expect(Public(secret.Finish()) == plain.Finish(), "SHA-256 of a seed");
}

void GeneratorMultiplication() {
  const Scalar k = Secret(kA);
#if defined(QUARVEL_PLANTED_SECRET_BRANCH)
  PlantedSecretBranch(k);
#endif
  Expect(Public(MulGenerator(k).Encode()) == MulGenerator(kA).Encode(), "k G with the comb tables");
  Expect(Public(MulGenerator(Secret(Scalar::Zero())).Encode()) == Gfp5::Zero(), "0 G");
  const Point p = MulGenerator(kB);
  Expect(Public(ScalarMul(p, k).Encode()) == ScalarMul(p, kA).Encode(),
         "k P with the window method");
}

void Signing() {
  const Scalar sk = Secret(kA);
  const Scalar nonce = Secret(kB);
  const Gfp5 m = Gfp5::FromLimbs(1, 2, 3, 4, 5);
  const Signature fixed = SignWithNonce(sk, m, nonce);
  const Signature want = SignWithNonce(kA, m, kB);
  Expect(Public(fixed.s) == want.s && Public(fixed.e) == want.e, "signature with a given nonce");
  // The commitment handed to the signer's own check of a fresh signature: its normalisation works
  // on the nonce's multiple.
  Point commitment;
  SignWithNonce(sk, m, nonce, &commitment);
  Point wantCommitment;
  SignWithNonce(kA, m, kB, &wantCommitment);
  Expect(Public(commitment.X) == wantCommitment.X && Public(commitment.T) == wantCommitment.T,
         "commitment of a signature");

  const Result<Signature> drawn = Sign(sk, m);
  Expect(drawn.ok(), "signature with a drawn nonce");
  if (drawn.ok()) {
    const Signature sig{Public(drawn.value().s), Public(drawn.value().e)};
    Expect(Verify(MulGenerator(kA), m, sig), "the drawn signature verifies");
  }
  const Point pk = MulGenerator(sk);
  Expect(Public(pk.Encode()) == MulGenerator(kA).Encode(), "public key of a private scalar");
}

}  // namespace
}  // namespace quarvel::signer

int main() {
  using namespace quarvel::signer;
  if (!RUNNING_ON_VALGRIND)
    std::printf("note: not under valgrind, so nothing is checked for timing\n");
  ScalarOperations();
  SeedDigests();
  GeneratorMultiplication();
  Signing();
  return failures == 0 ? 0 : 1;
}
