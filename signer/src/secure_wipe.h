// Overwriting memory that held key material (private scalars, nonces, seeds, their digests and
// every temporary derived from them) before it is released or reused. The stores go through a
// volatile pointer, so the compiler cannot drop them as dead.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

namespace quarvel::signer {

void SecureWipe(void* data, std::size_t size);

// Any object that is plain bytes: a scalar, an array of limbs, digits or bytes.
template <typename T>
requires std::is_trivially_copyable_v<T>
void SecureWipe(T& object) {
  SecureWipe(&object, sizeof object);
}

template <typename T>
requires std::is_trivially_copyable_v<T>
void SecureWipe(std::vector<T>& v) {
  SecureWipe(v.data(), v.size() * sizeof(T));
}

// Wipes the text's bytes and leaves it empty.
inline void SecureWipe(std::string& s) {
  SecureWipe(s.data(), s.size());
  s.clear();
}

}  // namespace quarvel::signer
