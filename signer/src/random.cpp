/*
 * Fills a buffer of any length from getentropy() in bounded chunks, stopping at the first real
 * error.
 */
#include "random.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace quarvel::signer {

bool FillRandom(std::span<uint8_t> out) {
  // getentropy() serves at most 256 bytes per call.
  std::size_t done = 0;
  while (done < out.size()) {
    const std::size_t n = std::min<std::size_t>(256, out.size() - done);
    if (getentropy(out.data() + done, n) != 0) {
      // An interrupted call leaves done unchanged, so the same chunk is requested again.
      if (errno == EINTR) continue;
      return false;
    }
    done += n;
  }
  return true;
}

}  // namespace quarvel::signer
