/*
 * Pins down how signer arguments arriving from JavaScript are read and which exact error text each
 * bad one produces. ArgReader walks a list of JsArg values from left to right, one read per
 * argument, and keeps the first failure, so the order of reads in a test matters. The decimal
 * tests cover text that is turned into a signed 64-bit value, with separate results for malformed
 * and out-of-range input. The last test feeds raw bytes to decode_args, which builds the kind of
 * list ArgReader consumes, and checks that damaged buffers yield no list.
 */
#include "api_args.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarvel::signer::api {
namespace {

// Gives the reader's error text, or "ok" if nothing failed, so that tables can compare a single
// string. The reader callback is a plain function pointer, which means that only lambdas without
// captures can be passed.
std::string first_error(std::vector<JsArg> args, void (*read)(ArgReader&)) {
  ArgReader r(args);
  read(r);
  return r.failed() ? r.error() : std::string("ok");
}

TEST(ArgReaderTest, IntegerAndRangeReasons) {
  struct Case {
    JsArg arg;
    void (*read)(ArgReader&);
    const char* want;
  };
  auto integer = [](ArgReader& r) { r.integer(); };
  auto u8 = [](ArgReader& r) { r.u8(); };
  auto u16 = [](ArgReader& r) { r.u16(); };
  auto u32 = [](ArgReader& r) { r.u32(); };
  auto i16 = [](ArgReader& r) { r.i16(); };
  const double inf = std::numeric_limits<double>::infinity();
  // 9007199254740991 is 2^53 - 1, the largest safe integer in JavaScript; the next value is
  // refused although a double holds it exactly. The 255.9 row shows that the fraction is dropped
  // before the uint8 range is tested, so it reads as 255. Strings, booleans, null and undefined
  // are not converted to numbers.
  const Case cases[] = {
      {JsArg::num(9007199254740991.0), integer, "ok"},
      {JsArg::num(-9007199254740991.0), integer, "ok"},
      {JsArg::num(9007199254740992.0), integer, "invalid signer arguments: expected safe integer"},
      {JsArg::num(inf), integer, "invalid signer arguments: expected safe integer"},
      {JsArg::num(std::nan("")), integer, "invalid signer arguments: expected safe integer"},
      {JsArg::str("5"), integer, "invalid signer arguments: expected number"},
      {JsArg::null(), integer, "invalid signer arguments: expected number"},
      {JsArg::undefined(), integer, "invalid signer arguments: expected number"},
      {JsArg::boolean(true), integer, "invalid signer arguments: expected number"},
      {JsArg::num(255), u8, "ok"},
      {JsArg::num(255.9), u8, "ok"},
      {JsArg::num(256), u8, "invalid signer arguments: uint8 overflow"},
      {JsArg::num(-1), u8, "invalid signer arguments: uint8 overflow"},
      {JsArg::num(65535), u16, "ok"},
      {JsArg::num(65536), u16, "invalid signer arguments: uint16 overflow"},
      {JsArg::num(4294967295.0), u32, "ok"},
      {JsArg::num(4294967296.0), u32, "invalid signer arguments: uint32 overflow"},
      {JsArg::num(-1), u32, "invalid signer arguments: uint32 overflow"},
      {JsArg::num(-32768), i16, "ok"},
      {JsArg::num(32768), i16, "invalid signer arguments: int16 overflow"},
      {JsArg::num(-32769), i16, "invalid signer arguments: int16 overflow"},
  };
  for (const auto& c : cases) EXPECT_EQ(first_error({c.arg}, c.read), c.want) << c.arg.number;
}

TEST(ArgReaderTest, FractionsTruncateTowardZero) {
  std::vector<JsArg> args{JsArg::num(-7.9), JsArg::num(7.9), JsArg::num(-0.5)};
  ArgReader r(args);
  EXPECT_EQ(r.integer(), -7);
  EXPECT_EQ(r.integer(), 7);
  // Truncation gives 0 here, where rounding down would give -1.
  EXPECT_EQ(r.integer(), 0);
  EXPECT_FALSE(r.failed());
}

TEST(ArgReaderTest, MissingArgumentHasNoReasonAndFirstFailureWins) {
  std::vector<JsArg> one{JsArg::num(1)};
  ArgReader r(one);
  r.integer();
  // The list has one element, so this second read runs past the end. That failure has the bare
  // message, with no colon or reason after it.
  r.integer();
  EXPECT_EQ(r.error(), "invalid signer arguments");
  // Both values are bad: 1e300 alone would fail as an unsafe integer. The expected text is that of
  // the string, which shows that a later failure does not replace the first.
  std::vector<JsArg> two{JsArg::str("x"), JsArg::num(1e300)};
  ArgReader r2(two);
  r2.integer();
  r2.integer();
  EXPECT_EQ(r2.error(), "invalid signer arguments: expected number");
}

TEST(ArgReaderTest, TextsAndBooleans) {
  // The limit is inclusive: exactly kMaxTextBytes bytes pass and one more fails.
  EXPECT_EQ(
      first_error({JsArg::str(std::string(kMaxTextBytes, 'a'))}, [](ArgReader& r) { r.text(); }),
      "ok");
  EXPECT_EQ(first_error({JsArg::str(std::string(kMaxTextBytes + 1, 'a'))},
                        [](ArgReader& r) { r.text(); }),
            "invalid signer arguments: string too long");
  // This kind marks a string as too long without holding its text, so the reader must refuse it by
  // kind and not by measuring the length.
  JsArg long_marker;
  long_marker.kind = ArgKind::LongString;
  EXPECT_EQ(first_error({long_marker}, [](ArgReader& r) { r.text(); }),
            "invalid signer arguments: string too long");
  EXPECT_EQ(first_error({JsArg::num(1)}, [](ArgReader& r) { r.text(); }),
            "invalid signer arguments: expected string");
  EXPECT_EQ(first_error({JsArg::num(1)}, [](ArgReader& r) { r.boolean(); }),
            "invalid signer arguments: expected boolean");
  // Undefined is not taken as false; a missing flag is an error.
  EXPECT_EQ(first_error({JsArg::undefined()}, [](ArgReader& r) { r.boolean(); }),
            "invalid signer arguments: expected boolean");
}

TEST(ArgReaderTest, Memo) {
  auto memo = [](ArgReader& r) { r.memo(); };
  std::vector<JsArg> bytes33(33, JsArg::num(1));
  JsArg too_long;
  // As with long strings, the kind alone must cause the refusal, since no items are set.
  too_long.kind = ArgKind::LongArray;
  EXPECT_EQ(first_error({JsArg::array({})}, memo), "ok");
  EXPECT_EQ(first_error({JsArg::array(std::vector<JsArg>(32, JsArg::num(255)))}, memo), "ok");
  EXPECT_EQ(first_error({JsArg::array(bytes33)}, memo),
            "invalid signer arguments: memo must be an array of at most 32 bytes");
  EXPECT_EQ(first_error({too_long}, memo),
            "invalid signer arguments: memo must be an array of at most 32 bytes");
  EXPECT_EQ(first_error({JsArg::str("abc")}, memo),
            "invalid signer arguments: memo must be an array of at most 32 bytes");
  // Memo bytes must be whole numbers. 1.5 is refused here, whereas u8 would truncate it to 1.
  EXPECT_EQ(first_error({JsArg::array({JsArg::num(1.5)})}, memo),
            "invalid signer arguments: expected integer byte");
  EXPECT_EQ(first_error({JsArg::array({JsArg::str("1")})}, memo),
            "invalid signer arguments: expected integer byte");
  EXPECT_EQ(first_error({JsArg::array({JsArg::num(256)})}, memo),
            "invalid signer arguments: uint8 overflow");
  EXPECT_EQ(first_error({JsArg::array({JsArg::num(-1)})}, memo),
            "invalid signer arguments: uint8 overflow");

  // A short memo is filled up to 32 bytes: the two given values stay at the front and the rest
  // read as 0.
  std::vector<JsArg> args{JsArg::array({JsArg::num(7), JsArg::num(9)})};
  ArgReader r(args);
  auto m = r.memo();
  // ASSERT stops the test on a wrong size, so the index 31 below is not read out of bounds.
  ASSERT_EQ(m.size(), 32u);
  EXPECT_EQ(m[0], 7);
  EXPECT_EQ(m[1], 9);
  EXPECT_EQ(m[31], 0);
}

TEST(ArgReaderTest, OptionalArguments) {
  // Undefined and null both count as absent, but 0 is a given value. has_optional only looks at
  // the current argument; integer or skip is needed to move on.
  std::vector<JsArg> args{JsArg::num(1), JsArg::undefined(), JsArg::null(), JsArg::num(0)};
  ArgReader r(args);
  EXPECT_TRUE(r.has_optional());
  r.integer();
  EXPECT_FALSE(r.has_optional());
  r.skip();
  EXPECT_FALSE(r.has_optional());
  r.skip();
  EXPECT_TRUE(r.has_optional());
  r.integer();
  EXPECT_FALSE(r.has_optional());  // past the end
}

TEST(DecimalTest, SignedSixtyFourBit) {
  struct Case {
    const char* text;
    DecimalError err;
    std::int64_t value;
  };
  // The minimum has a magnitude one above INT64_MAX, so it cannot be parsed as a positive number
  // and then negated. The row of twenty nines followed by x must report NotInteger, which means
  // that the parser has to look at the remaining characters even after the value has overflowed.
  const Case cases[] = {
      {"0", DecimalError::None, 0},
      {"-0", DecimalError::None, 0},
      {"+42", DecimalError::None, 42},
      {"007", DecimalError::None, 7},
      {"9223372036854775807", DecimalError::None, INT64_MAX},
      {"-9223372036854775808", DecimalError::None, INT64_MIN},
      {"9223372036854775808", DecimalError::OutOfRange, 0},
      {"-9223372036854775809", DecimalError::OutOfRange, 0},
      {"99999999999999999999999", DecimalError::OutOfRange, 0},
      {"99999999999999999999x", DecimalError::NotInteger, 0},
      {"", DecimalError::NotInteger, 0},
      {"-", DecimalError::NotInteger, 0},
      {"12.5", DecimalError::NotInteger, 0},
      {" 1", DecimalError::NotInteger, 0},
      {"1e3", DecimalError::NotInteger, 0},
      {"0x10", DecimalError::NotInteger, 0},
  };
  for (const auto& c : cases) {
    std::int64_t v = 0;
    EXPECT_EQ(parse_i64_decimal(c.text, v), c.err) << c.text;
    // The output is compared only on success, so its content after an error is left open.
    if (c.err == DecimalError::None) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(DecodeArgsTest, RoundTripAndMalformedBuffers) {
  // [count=3] number 1.5, string "hi", array [true]
  std::vector<std::uint8_t> buf = {3, 0, 0, 0, 4};
  double d = 1.5;
  // The number's bytes are copied in the host's memory order, so the check for 1.5 holds only
  // where decode_args reads that same order.
  const auto* db = reinterpret_cast<const std::uint8_t*>(&d);
  buf.insert(buf.end(), db, db + 8);
  buf.insert(buf.end(), {5, 2, 0, 0, 0, 'h', 'i', 7, 1, 0, 0, 0, 3});
  auto args = decode_args(buf.data(), buf.size());
  ASSERT_TRUE(args);
  ASSERT_EQ(args->size(), 3u);
  EXPECT_EQ((*args)[0].number, 1.5);
  EXPECT_EQ((*args)[1].text, "hi");
  ASSERT_EQ((*args)[2].items.size(), 1u);
  EXPECT_EQ((*args)[2].items[0].kind, ArgKind::True);

  // Tries each proper prefix, from 0 to 25 of the 26 bytes. Cuts that fall between two arguments
  // must fail too, because the count at the front still promises three.
  for (std::size_t cut = 0; cut < buf.size(); ++cut)
    EXPECT_FALSE(decode_args(buf.data(), cut)) << cut;
  // One byte left over after the last argument makes the whole buffer invalid.
  auto extra = buf;
  extra.push_back(0);
  EXPECT_FALSE(decode_args(extra.data(), extra.size()));
  const std::uint8_t bad_tag[] = {1, 0, 0, 0, 10};
  EXPECT_FALSE(decode_args(bad_tag, sizeof bad_tag));
  // An array inside an array is refused, even when the inner one is empty.
  const std::uint8_t nested[] = {1, 0, 0, 0, 7, 1, 0, 0, 0, 7, 0, 0, 0, 0};
  EXPECT_FALSE(decode_args(nested, sizeof nested));
  // The count claims far more arguments than the buffer could hold, and decoding must fail on it.
  const std::uint8_t huge_count[] = {0xff, 0xff, 0xff, 0xff};
  EXPECT_FALSE(decode_args(huge_count, sizeof huge_count));
}

}  // namespace
}  // namespace quarvel::signer::api
