// Speed of signing and verification as ratios to the generator multiplication, all measured in one
// process by alternating short batches (so a change in the machine's load touches every figure
// alike) and timed in the thread's own CPU time (so time the thread spends descheduled on a busy
// machine is not counted). Prints figures; it passes or fails on nothing.
//   signer_speed_ratios [runs]           five runs by default: min / median / max of each ratio
//   signer_speed_ratios --calls N        N timed calls of _signCreateOrder through the module API,
//                                        printed as "median_us min_us" (the native side of the
//                                        wasm comparison, signer/bench/wasm_vs_native.mjs)
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "api.h"
#include "curve.h"
#include "keys.h"
#include "schnorr.h"

namespace {

using namespace quarvel::signer;
using Clock = std::chrono::steady_clock;

// The calling thread's CPU time in seconds.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

std::string LoadAverage() {
  char buf[64] = {0};
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (!std::fgets(buf, sizeof buf, f)) buf[0] = 0;
    std::fclose(f);
  }
  std::string s(buf);
  // The first three fields: 1, 5 and 15 minutes.
  std::size_t end = 0;
  for (int i = 0; i < 3 && end != std::string::npos; ++i) end = s.find(' ', end + (i ? 1 : 0));
  return end == std::string::npos ? s : s.substr(0, end);
}

volatile uint64_t g_sink = 0;

struct Op {
  const char* name;
  std::function<void()> fn;
  long batch = 1;
  double seconds = 0;
  long calls = 0;
  double PerCallMicros() const { return 1e6 * seconds / static_cast<double>(calls); }
};

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Calls per batch so that one batch takes about `target` seconds of CPU time.
void Calibrate(Op& op, double target) {
  long n = 1;
  for (;;) {
    const double t0 = ThreadSeconds();
    for (long i = 0; i < n; ++i) op.fn();
    const double s = ThreadSeconds() - t0;
    if (s > target / 4 || n > (1L << 24)) {
      op.batch = std::max(1L, static_cast<long>(static_cast<double>(n) * target / s));
      return;
    }
    n *= 2;
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int RatioRuns(int runs) {
  std::printf("load average %s at the start (thread CPU time, %d alternated runs)\n",
              LoadAverage().c_str(), runs);
  const std::string seed = "0x000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
  const auto key = std::move(NewKeyManagerFromSeed(seed).value());
  std::mt19937_64 rng(11);
  std::array<uint8_t, 40> message{};
  for (int i = 0; i < 5; ++i) {
    const uint64_t limb = rng() % kGoldilocksP;
    for (int j = 0; j < 8; ++j) message[8 * i + j] = static_cast<uint8_t>(limb >> (8 * j));
  }
  const auto pk = key->PubKeyBytes();
  const auto sig = key->Sign(message).value();
  if (!VerifyBytes(pk, message, sig).ok()) {
    std::fprintf(stderr, "speed_ratios: the signature does not verify\n");
    return 1;
  }
  Scalar k = Scalar::Reduce320({rng(), rng(), rng(), rng(), rng() >> 1});
  // A fresh signature with its commitment, for the signer's own check (key registrations).
  const Scalar sk = Scalar::Reduce320({rng(), rng(), rng(), rng(), rng() >> 1});
  const Point pkPoint = MulGenerator(sk);
  const Gfp5 m = Gfp5FromBytes(message).value();
  Point commitment;
  const Signature fresh = Sign(sk, m, &commitment).value();
  if (!VerifyWithCommitment(pkPoint, m, fresh, commitment)) {
    std::fprintf(stderr, "speed_ratios: the fresh signature does not check\n");
    return 1;
  }

  std::vector<Op> ops = {
      {"generator multiplication",
       [&] {
         g_sink = g_sink + MulGenerator(k).U.c[0].v;
         k.l[0] ^= 1;
       }},
      {"signing (bytes in, bytes out)", [&] { g_sink = g_sink + key->Sign(message).value()[0]; }},
      {"verification (bytes in)",
       [&] { g_sink = g_sink + static_cast<uint64_t>(VerifyBytes(pk, message, sig).ok()); }},
      {"check with the commitment R",
       [&] {
         g_sink =
             g_sink + static_cast<uint64_t>(VerifyWithCommitment(pkPoint, m, fresh, commitment));
       }},
  };
  for (Op& op : ops) Calibrate(op, 0.004);

  std::vector<std::vector<double>> ratios(ops.size()), micros(ops.size());
  for (int run = 0; run < runs; ++run) {
    for (Op& op : ops) op.seconds = 0, op.calls = 0;
    for (int round = 0; round < 40; ++round) {
      for (Op& op : ops) {
        const double t0 = ThreadSeconds();
        for (long i = 0; i < op.batch; ++i) op.fn();
        op.seconds += ThreadSeconds() - t0;
        op.calls += op.batch;
      }
    }
    std::printf("run %d:", run + 1);
    for (std::size_t i = 0; i < ops.size(); ++i) {
      micros[i].push_back(ops[i].PerCallMicros());
      ratios[i].push_back(ops[i].PerCallMicros() / ops[0].PerCallMicros());
      std::printf("  %.2f us", ops[i].PerCallMicros());
    }
    std::printf("\n");
  }
  std::printf("load average %s at the end\n", LoadAverage().c_str());
  std::printf("%-32s %28s %32s\n", "time per call", "us min / median / max",
              "x generator mul min / median / max");
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const auto [lo, hi] = std::minmax_element(micros[i].begin(), micros[i].end());
    const auto [rlo, rhi] = std::minmax_element(ratios[i].begin(), ratios[i].end());
    std::printf("%-32s %8.2f / %8.2f / %8.2f %12.3f / %6.3f / %6.3f\n", ops[i].name, *lo,
                Median(micros[i]), *hi, *rlo, Median(ratios[i]), *rhi);
  }
  return 0;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The same calls as signer/bench/wasm_vs_native.mjs makes of the wasm module.
int SignCalls(long count) {
  using api::JsArg;
  api::Module module;
  const std::vector<JsArg> create = {
      JsArg::str(Repeat("01", 32)), JsArg::num(304), JsArg::num(12), JsArg::num(0), JsArg::num(4),
      JsArg::boolean(true)};
  module.call("_createClient", create);
  std::vector<double> samples;
  samples.reserve(static_cast<std::size_t>(count));
  for (long i = 0; i < count + 200; ++i) {
    const double d = static_cast<double>(i);
    const std::vector<JsArg> args = {JsArg::num(12),
                                     JsArg::num(1),
                                     JsArg::num(d + 1),
                                     JsArg::str("100"),
                                     JsArg::str(std::to_string(2000 + i % 50)),
                                     JsArg::num(static_cast<double>(i & 1)),
                                     JsArg::num(0),
                                     JsArg::num(1),
                                     JsArg::num(0),
                                     JsArg::str("0"),
                                     JsArg::num(-1),
                                     JsArg::num(d)};
    const auto t0 = Clock::now();
    const auto out = module.call("_signCreateOrder", args);
    const double us = 1e6 * Seconds(t0, Clock::now());
    g_sink = g_sink + sizeof(out);
    if (i >= 200) samples.push_back(us);  // the first calls warm up
  }
  std::sort(samples.begin(), samples.end());
  std::printf("%.3f %.3f\n", samples[samples.size() / 2], samples.front());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--calls") == 0) return SignCalls(std::atol(argv[2]));
  const int runs = argc >= 2 ? std::max(5, std::atoi(argv[1])) : 5;
  return RatioRuns(runs);
}
