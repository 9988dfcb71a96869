/*
 * Zeroes memory byte by byte; a size of 0 never touches the pointer.
 */
#include "secure_wipe.h"

namespace quarvel::signer {

void SecureWipe(void* data, std::size_t size) {
  volatile unsigned char* p = static_cast<unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

}  // namespace quarvel::signer
