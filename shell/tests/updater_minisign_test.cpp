/*
 * Checks verify_minisign with signatures made by the minisign program and with variants damaged in
 * one chosen place. Keys come from the shared UpdaterWorld, and key and signature files are passed
 * as Base64. edit_lines takes off that outer encoding to change whole lines, and edit_line_bytes
 * does the same for the Base64 inside a line. verify_text returns the message, so a test sees
 * which check refused the input and not merely that one did.
 */
#include <gtest/gtest.h>

#include <functional>

#include "updater_error.h"
#include "updater_minisign.h"
#include "updater_test_support.h"

namespace quarvel::updater {
namespace {

using namespace testing;

// The text verify_minisign throws, or "" when it verifies.
std::string verify_text(const std::string& data, const std::string& pubkey,
                        const std::string& signature) {
  try {
    verify_minisign(bytes_of(data), pubkey, signature);
    return "";
  } catch (const UpdaterError& e) {
    return e.what();
  }
}

// Decodes a Base64 minisign file, lets `edit` change its lines and encodes it again.
std::string edit_lines(const std::string& file_b64,
                       const std::function<void(std::vector<std::string>&)>& edit) {
  std::vector<std::string> lines;
  std::istringstream in(unbase64(file_b64));
  // getline drops the newline and the loop below puts one back, so a file that ends in a newline
  // comes out unchanged when edit does nothing.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  edit(lines);
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return base64(out);
}

// Decodes the Base64 of one line, lets `edit` change the bytes and encodes it again.
std::string edit_line_bytes(const std::string& line,
                            const std::function<void(std::string&)>& edit) {
  std::string raw = unbase64(line);
  edit(raw);
  return base64(raw);
}

class UpdaterMinisign : public ::testing::Test {
 protected:
  void SetUp() override {
    // Long enough for the forgery test, which flips a bit in the byte at index 54321.
    data_ = sample_bytes(100'000, 7);
    file_ = world_.dir() / "package.bin";
    write_file(file_, data_);
  }
  // The world is made once per process, so the tests share its keys and its directory, where file_
  // and its signatures are written.
  UpdaterWorld& world_ = UpdaterWorld::get();
  std::string data_;
  fs::path file_;
};

TEST_F(UpdaterMinisign, BothSignatureFormsOfTheMinisignToolVerify) {
  const std::string pubkey = world_.public_key();
  EXPECT_EQ(verify_text(data_, pubkey, world_.sign(file_, false)), "");
  EXPECT_EQ(verify_text(data_, pubkey, world_.sign(file_, true)), "");
  // The two forms really differ: "ED" (prehashed) and "Ed" (legacy) algorithm bytes.
  auto algorithm = [](const std::string& sig) {
    std::string alg;
    edit_lines(sig, [&](auto& lines) { alg = unbase64(lines[1]).substr(0, 2); });
    return alg;
  };
  EXPECT_EQ(algorithm(world_.sign(file_, false)), "ED");
  EXPECT_EQ(algorithm(world_.sign(file_, true)), "Ed");
}

TEST_F(UpdaterMinisign, ForgeriesAndTamperingAreRefused) {
  const std::string pubkey = world_.public_key();
  // The legacy form signs the data itself and the other one a hash of it, so each goes through the
  // same changes.
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "prehashed");
    const std::string sig = world_.sign(file_, legacy);
    std::string flipped = data_;
    flipped[54'321] = static_cast<char>(flipped[54'321] ^ 0x01);
    EXPECT_EQ(verify_text(flipped, pubkey, sig), "The signature verification failed");
    EXPECT_EQ(verify_text(data_ + "x", pubkey, sig), "The signature verification failed");
    // The global signature on the last line covers the trusted comment. Changing only the comment
    // must therefore fail, although the data and its own signature still match.
    const std::string edited_comment =
        edit_lines(sig, [](auto& lines) { lines[2] = "trusted comment: timestamp:2 file:update"; });
    EXPECT_EQ(verify_text(data_, pubkey, edited_comment), "The signature verification failed");
    // A sound signature, but with the key id of the other pair, which has a message of its own.
    const std::string other_key_sig = world_.sign(file_, legacy, "other");
    EXPECT_EQ(verify_text(data_, pubkey, other_key_sig),
              "The signature was created with a different key than the one provided");
  }
}

TEST_F(UpdaterMinisign, MalformedKeysAndSignaturesGiveTheirTexts) {
  const std::string pubkey = world_.public_key();
  const std::string sig = world_.sign(file_);
  // The other key's bytes under the signing key's id: the id matches, the key does not.
  std::string other_key_bytes;
  // A decoded key line is 2 bytes of algorithm, 8 of key id and 32 of key, so the key starts at
  // offset 10. Replacing just those 32 bytes gets past the id comparison and leaves the refusal to
  // the signature check.
  edit_lines(world_.public_key("other"),
             [&](auto& lines) { other_key_bytes = unbase64(lines[1]).substr(10); });
  const std::string swapped_key = edit_lines(pubkey, [&](auto& lines) {
    lines[1] =
        edit_line_bytes(lines[1], [&](std::string& b) { b.replace(10, 32, other_key_bytes); });
  });
  struct Row {
    const char* name;
    std::string pubkey;
    std::string signature;
    const char* expected;
  };
  const Row rows[] = {
      {"same key id, other key", swapped_key, sig, "The signature verification failed"},
      {"signature algorithm", pubkey,
       edit_lines(
           sig, [](auto& l) { l[1] = edit_line_bytes(l[1], [](std::string& b) { b[1] = 'x'; }); }),
       "Unexpected signature algorithm"},
      {"key algorithm",
       edit_lines(
           pubkey,
           [](auto& l) { l[1] = edit_line_bytes(l[1], [](std::string& b) { b[1] = 'D'; }); }),
       sig, "This signature algorithm is not supported by this implementation"},
      {"signature not Base64", pubkey, "not base64 at all!",
       "The signature could not be decoded from Base64; it must be the contents of the signature file made when the update package was built"},
      {"signature without global signature", pubkey, edit_lines(sig, [](auto& l) { l.pop_back(); }),
       "Invalid encoding in minisign data"},
      {"short signature line", pubkey,
       edit_lines(
           sig,
           [](auto& l) { l[1] = edit_line_bytes(l[1], [](std::string& b) { b.pop_back(); }); }),
       "Invalid encoding in minisign data"},
      {"comment lines swapped", pubkey, edit_lines(sig, [](auto& l) { std::swap(l[0], l[2]); }),
       "Invalid encoding in minisign data"},
      {"key not Base64", "%%%", sig, "Invalid encoding in minisign data"},
      {"key line only", base64("RWQ" + std::string(53, 'A') + "\n"), sig,
       "Invalid encoding in minisign data"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(verify_text(data_, r.pubkey, r.signature), r.expected);
  }
}

TEST_F(UpdaterMinisign, CarriageReturnLineEndsAreAccepted) {
  const std::string sig = world_.sign(file_);
  const std::string crlf = edit_lines(sig, [](auto& lines) {
    // edit_lines appends the newline after this, so each line ends in CR LF.
    for (auto& l : lines) l += "\r";
  });
  EXPECT_EQ(verify_text(data_, world_.public_key(), crlf), "");
}

}  // namespace
}  // namespace quarvel::updater
