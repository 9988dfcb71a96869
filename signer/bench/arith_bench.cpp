// Speed of the signer's arithmetic. Signing and generator multiplication also report their rate as
// a fraction of 45,000 generator multiplications per second ("of_45k"), the reference figure for
// one core of our build machines (Google Benchmark prints this ratio with a "/s" suffix, as it
// does every rate). Run with --benchmark_repetitions=5: figures vary with other load.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "curve.h"
#include "gfp5.h"
#include "keys.h"
#include "poseidon2.h"
#include "schnorr.h"

namespace quarvel::signer {
namespace {

constexpr double kReferenceRate = 45000.0;

void ReportRate(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations());
  // `kIsRate` divides the value by the elapsed time: 90,000 iterations in 2 s give 90,000 / 45,000
  // / 2 = 1.0, the reference speed.
  state.counters["of_45k"] = benchmark::Counter(
      static_cast<double>(state.iterations()) / kReferenceRate, benchmark::Counter::kIsRate);
}

// The fixed seed gives the same element on every run, and the remainders keep each limb below the
// field's modulus.
Gfp5 SomeElement(uint64_t seed) {
  std::mt19937_64 rng(seed);
  return Gfp5::FromLimbs(rng() % kGoldilocksP, rng() % kGoldilocksP, rng() % kGoldilocksP,
                         rng() % kGoldilocksP, rng() % kGoldilocksP);
}

Scalar SomeScalar(uint64_t seed) {
  std::mt19937_64 rng(seed);
  // The shift clears the top bit of the fifth word; `Reduce320` brings the whole into the scalar
  // range.
  return Scalar::Reduce320({rng(), rng(), rng(), rng(), rng() >> 1});
}

const std::string kSeed = "0x000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

void BM_Gfp5Mul(benchmark::State& state) {
  Gfp5 a = SomeElement(1);
  const Gfp5 b = SomeElement(2);
  for (auto _ : state) {
    // Each product feeds the next, so the multiplications form a dependent chain: the figure is
    // latency, not the throughput of independent products.
    a = a * b;
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_Gfp5Mul);

void BM_Gfp5Square(benchmark::State& state) {
  Gfp5 a = SomeElement(1);
  for (auto _ : state) {
    a = a.Square();
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_Gfp5Square);

void BM_Gfp5Inverse(benchmark::State& state) {
  Gfp5 a = SomeElement(3);
  for (auto _ : state) {
    // The inverse of an inverse is the starting element, so the loop alternates between two
    // values.
    a = a.Inverse();
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_Gfp5Inverse);

void BM_Poseidon2Permutation(benchmark::State& state) {
  Poseidon2State s{};
  for (int i = 0; i < 12; ++i) s[i] = Fp{static_cast<uint64_t>(i)};
  for (auto _ : state) {
    // Permutes in place, so each round starts from the previous output and only the first sees 0
    // to 11.
    Poseidon2Permute(s);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Poseidon2Permutation);

void BM_HashToQuinticExtension16(benchmark::State& state) {
  std::array<Fp, 16> in{};
  // Distinct small inputs from 1 up to 15 * 77 + 1 = 1156.
  for (int i = 0; i < 16; ++i) in[i] = Fp{static_cast<uint64_t>(i * 77 + 1)};
  for (auto _ : state) benchmark::DoNotOptimize(HashToQuinticExtension(in));
}
BENCHMARK(BM_HashToQuinticExtension16);

void BM_PointDecode(benchmark::State& state) {
  // Encoding a real multiple of the generator gives a `w` that belongs to a point, so the loop
  // times a decode that succeeds.
  const Gfp5 w = MulGenerator(SomeScalar(4)).Encode();
  Point p;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Point::Decode(w, p));
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_PointDecode);

void BM_GeneratorMul(benchmark::State& state) {
  Scalar k = SomeScalar(5);
  for (auto _ : state) {
    Point p = MulGenerator(k);
    benchmark::DoNotOptimize(p);
    // Flipping the lowest bit alternates between two scalars, so no iteration can reuse the
    // product just computed.
    k.l[0] ^= 1;
  }
  ReportRate(state);
}
BENCHMARK(BM_GeneratorMul);

void BM_VariableBaseMul(benchmark::State& state) {
  // The base is computed before timing starts and passed as an ordinary point, so the loop times
  // only `ScalarMul`.
  const Point base = MulGenerator(SomeScalar(6));
  const Scalar k = SomeScalar(7);
  for (auto _ : state) benchmark::DoNotOptimize(ScalarMul(base, k));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VariableBaseMul);

void BM_KeyFromSeed(benchmark::State& state) {
  // Takes the seed as text, so hex decoding counts towards the time.
  for (auto _ : state) benchmark::DoNotOptimize(NewKeyManagerFromSeed(kSeed));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyFromSeed);

void BM_Sign(benchmark::State& state) {
  const auto key = std::move(NewKeyManagerFromSeed(kSeed).value());
  // The message is a field element in byte form because `Sign` is given a hash in that form, as in
  // the module's `sign_hash`.
  const auto message = Gfp5ToBytes(SomeElement(8));
  for (auto _ : state) benchmark::DoNotOptimize(key->Sign(message));
  ReportRate(state);
}
BENCHMARK(BM_Sign);

void BM_Verify(benchmark::State& state) {
  const auto key = std::move(NewKeyManagerFromSeed(kSeed).value());
  const auto message = Gfp5ToBytes(SomeElement(9));
  // A genuine signature over this message, so that the loop times an accepting verification and
  // not an early refusal.
  const auto sig = key->Sign(message).value();
  const auto pk = key->PubKeyBytes();
  for (auto _ : state) benchmark::DoNotOptimize(VerifyBytes(pk, message, sig));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Verify);

}  // namespace
}  // namespace quarvel::signer

// Supplies `main`, which reads the `--benchmark_` options and runs the benchmarks registered
// above.
BENCHMARK_MAIN();
