// Arguments handed over from the host runtime, and the readers that check them.
//
// The host runtime encodes each JavaScript argument as a tagged value (see signer-runtime.js):
//   tag 0 undefined, 1 null, 2 false, 3 true,
//   4 number   + 8 bytes IEEE-754 double, little-endian,
//   5 string   + u32 byte length + UTF-8 bytes,
//   6 string that is too long (no payload; its bytes are never copied in),
//   7 array    + u32 element count + the elements (only for arrays of at most 32 elements),
//   8 array with more than 32 elements (no payload),
//   9 any other value (object, function, symbol, bigint).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::signer::api {

enum class ArgKind : std::uint8_t {
  Undefined = 0,
  Null = 1,
  False = 2,
  True = 3,
  Number = 4,
  String = 5,
  LongString = 6,
  Array = 7,
  LongArray = 8,
  Other = 9,
};

inline constexpr std::size_t kMaxTextBytes = 1048576;
inline constexpr std::size_t kMaxEncodedArrayItems = 32;

struct JsArg {
  ArgKind kind = ArgKind::Undefined;
  double number = 0;
  std::string text;
  std::vector<JsArg> items;

  static JsArg num(double v) {
    JsArg a;
    a.kind = ArgKind::Number;
    a.number = v;
    return a;
  }
  static JsArg str(std::string v) {
    JsArg a;
    a.kind = ArgKind::String;
    a.text = std::move(v);
    return a;
  }
  static JsArg boolean(bool v) {
    JsArg a;
    a.kind = v ? ArgKind::True : ArgKind::False;
    return a;
  }
  static JsArg undefined() { return JsArg{}; }
  static JsArg null() {
    JsArg a;
    a.kind = ArgKind::Null;
    return a;
  }
  static JsArg other() {
    JsArg a;
    a.kind = ArgKind::Other;
    return a;
  }
  static JsArg array(std::vector<JsArg> v) {
    JsArg a;
    a.kind = ArgKind::Array;
    a.items = std::move(v);
    return a;
  }

  bool is_nullish() const { return kind == ArgKind::Undefined || kind == ArgKind::Null; }
};

// Decodes the host runtime's encoding. Returns nothing when the buffer is malformed.
std::optional<std::vector<JsArg>> decode_args(const std::uint8_t* data, std::size_t size);

// Reads positional arguments in order. The first failure is kept and every later read is ignored,
// so a handler reads everything it needs and then asks failed() once.
class ArgReader {
 public:
  explicit ArgReader(const std::vector<JsArg>& args) : args_(args) {}

  std::int64_t integer();  // any safe integer, truncated toward zero
  std::uint8_t u8();
  std::uint16_t u16();
  std::uint32_t u32();
  std::int16_t i16();
  bool boolean();
  std::string text();
  std::vector<std::uint8_t> memo();  // 32 bytes, zero-filled at the end
  // Decimal texts: "<name> is not an integer" when the text is no integer, an argument error when
  // it is out of range.
  std::int64_t integer_text(const char* name);
  std::uint32_t u32_text(const char* name);
  // A canonical positive unsigned 64-bit decimal: 1 to 20 digits, no leading zero.
  std::uint64_t asset_amount();

  // The optional trailing arguments: present means present and neither undefined nor null.
  bool has_optional() const;
  std::size_t position() const { return pos_; }
  void skip() { ++pos_; }

  bool failed() const { return failed_; }
  // The argument error text: "invalid signer arguments" or "invalid signer arguments: <reason>".
  const std::string& error() const { return error_; }
  void fail(std::string_view reason);
  // A failure reported with its own text, without the argument-error prefix.
  void fail_text(std::string text);

 private:
  const JsArg* next();
  std::optional<std::int64_t> read_integer();
  std::optional<std::int64_t> read_decimal(const char* name, std::string_view overflow);

  const std::vector<JsArg>& args_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  std::string error_;
};

// Decimal texts of the order and pool arguments: an optional sign and one or more ASCII digits.
enum class DecimalError { None, NotInteger, OutOfRange };
DecimalError parse_i64_decimal(std::string_view text, std::int64_t& out);

}  // namespace quarvel::signer::api
