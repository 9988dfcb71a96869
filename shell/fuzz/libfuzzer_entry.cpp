// The libFuzzer entry of one target, chosen at compile time by QUARVEL_FUZZ_HARNESS.
#include "harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return quarvel::fuzz::QUARVEL_FUZZ_HARNESS(data, size);
}
