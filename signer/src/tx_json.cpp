// The values of the tx_info JSON text that are more than a number or a text: byte slices as Base64,
// the memo as an array of numbers, attributes keyed by their decimal ids in ascending order (null
// when none).
#include <string>

#include "base64.h"
#include "json_writer.h"
#include "tx_info.h"

namespace quarvel::signer::tx {

void WriteBytes(JsonWriter& w, const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty())
    w.null();
  else
    w.value(Base64Encode(bytes));
}

void WriteMemo(JsonWriter& w, const std::array<std::uint8_t, 32>& memo) {
  w.begin_array();
  for (std::uint8_t b : memo) w.value(static_cast<std::uint32_t>(b));
  w.end_array();
}

void WriteAttributes(JsonWriter& w, const L2TxAttributes& attrs) {
  if (attrs.empty()) {
    w.null();
    return;
  }
  w.begin_object();
  for (const auto& [id, value] : attrs) w.member(std::to_string(id), value);
  w.end_object();
}

}  // namespace quarvel::signer::tx
