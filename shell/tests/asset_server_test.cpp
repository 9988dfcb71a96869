// Asset index, path resolution, content types and the HTTP answer of the loopback
// asset server, over an in-memory table built the way the context generator builds it.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "asset_server.h"
#include "content_type.h"
#include "embedded_assets.h"
#include "loopback_asset_server.h"

namespace quarvel::shell {
namespace {

using namespace std::string_literals;

// Compresses with room for the worst case. `size` goes in as the capacity and comes back as the
// number of bytes written, so the buffer must be cut to it afterwards: the padding left behind
// would otherwise count as part of the stream.
std::string brotli(const std::string& plain) {
  std::size_t cap = BrotliEncoderMaxCompressedSize(plain.size()) + 16;
  std::string out(cap, '\0');
  std::size_t size = cap;
  EXPECT_TRUE(BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                                    reinterpret_cast<const uint8_t*>(plain.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// Owns the compressed bytes and the sorted entries of a table built from {path: content}.
class TestTable {
 public:
  // Works in two passes because the entries hold raw pointers into streams_: the vectors must have
  // stopped growing before the first pointer is taken, or a reallocation would leave it dangling.
  // The std::map hands over its paths in byte order and without duplicates, which is what a valid
  // table needs.
  explicit TestTable(const std::map<std::string, std::string>& files) {
    for (const auto& [path, content] : files) {
      paths_.push_back(path);
      streams_.push_back(brotli(content));
      sizes_.push_back(content.size());
    }
    for (std::size_t i = 0; i < paths_.size(); ++i)
      entries_.push_back({paths_[i], reinterpret_cast<const unsigned char*>(streams_[i].data()),
                          streams_[i].size(), sizes_[i]});
    table_ = EmbeddedAssetTable(entries_);
  }
  const EmbeddedAssetTable& table() const { return table_; }

 private:
  // The entries point into these strings, so the storage is declared first and destroyed last. A
  // copied TestTable would still point at the source's streams; make_site returns its table as a
  // temporary, which is built in place without a copy.
  std::vector<std::string> paths_, streams_;
  std::vector<std::size_t> sizes_;
  std::vector<EmbeddedAsset> entries_;
  EmbeddedAssetTable table_;
};

// Begins with a doctype, so it is recognised as HTML from its bytes alone. The tests of fallback
// routes depend on that, since the requested path may carry another extension.
const std::string kIndex =
    "<!DOCTYPE html>\n<html><head><title>Quarvel</title></head><body></body></html>\n";
const std::string kScript = "import{a as b}from\"./x.js\";console.log(b);\n";
const std::string kCss = ":root{--a:1}body{margin:0}\n";
// The s suffix takes the length from the literal and so keeps embedded NUL bytes. Built from a
// plain C string, this one would end at its first byte and be empty.
const std::string kWasm = "\0asm\1\0\0\0"s;
// Opens with an XML declaration on purpose: sniffed, it is text/xml, and only an .svg path makes
// it image/svg+xml.
const std::string kSvgXml = "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>";
const std::string kPng = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s;
const std::string kIco = "\0\0\1\0\1\0\x10\x10\0\0"s;
const std::string kWoff2 = "wOF2\0\1\0\0"s;
const std::string kMp3 = "ID3\4\0\0\0\0\0\0"s;
const std::string kWebm = "\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x84webm"s;
const std::string kWebp = "RIFF\x24\0\0\0WEBPVP8 "s;
const std::string kJson = "{\"version\":\"v6.0.75\"}";

// Each odd entry feeds a particular case: a page reachable without its .html, a directory with its
// own index, a file without an extension, an empty file, a dot directory and a name with non-ASCII
// UTF-8 bytes. Adding or removing a file changes the count of 20 checked below.
TestTable make_site() {
  return TestTable({{"/index.html", kIndex},
                    {"/assets/index-abc.js", kScript},
                    {"/assets/style-1.css", kCss},
                    {"/assets/signer-2.wasm", kWasm},
                    {"/favicon.svg", kSvgXml},
                    {"/favicon.ico", kIco},
                    {"/quarvel.png", kPng},
                    {"/fonts/Inter/Inter.woff2", kWoff2},
                    {"/sounds/velbo.mp3", kMp3},
                    {"/downtime-page-bg.webm", kWebm},
                    {"/fee_bg.webp", kWebp},
                    {"/version.json", kJson},
                    {"/manifest.json", "{}"},
                    {"/robots.txt", "User-agent: *\n"},
                    {"/_redirects", "/* /index.html 200\n"},
                    {"/mobile-privacy-policy.html", "<!doctype html><p>policy</p>"},
                    {"/docs/index.html", "<html><body>docs</body></html>"},
                    {"/empty.txt", ""},
                    {"/.well-known/assetlinks.json", "[]"},
                    {"/caf\xC3\xA9.txt", "accent"}});
}

TEST(EmbeddedAssetTable, ExactMatchOnlyAndSorted) {
  TestTable t = make_site();
  const EmbeddedAssetTable& table = t.table();
  EXPECT_TRUE(table.is_valid());
  EXPECT_EQ(table.size(), 20u);
  // Compares addresses, not contents: a lookup must return the table's own entry, since callers go
  // on to use that entry to reach its decoded bytes.
  for (const EmbeddedAsset& e : table.entries()) EXPECT_EQ(table.find(e.path), &e);
  EXPECT_EQ(table.find("/index.htm"), nullptr);
  // Lookups are literal: case, the leading slash and a trailing slash all matter. Index files and
  // fallbacks are the business of resolve_asset, so even "/" finds nothing here.
  EXPECT_EQ(table.find("/INDEX.HTML"), nullptr);
  EXPECT_EQ(table.find("index.html"), nullptr);
  EXPECT_EQ(table.find("/index.html/"), nullptr);
  EXPECT_EQ(table.find(""), nullptr);
  EXPECT_EQ(table.find("/zzz"), nullptr);
  EXPECT_EQ(table.find("/"), nullptr);
}

TEST(EmbeddedAssetTable, DecompressesEveryEntryToItsPlainBytes) {
  TestTable t = make_site();
  EXPECT_EQ(t.table().read("/index.html"), kIndex);
  EXPECT_EQ(t.table().read("/assets/signer-2.wasm"), kWasm);
  // An empty file is a successful read of zero bytes, which must stay distinct from the nullopt of
  // a missing path on the next line.
  EXPECT_EQ(t.table().read("/empty.txt"), "");
  EXPECT_EQ(t.table().read("/missing"), std::nullopt);
}

// The stream holds 11 plain bytes. Declaring 5 or 50 fails alike, so the recorded size must match
// exactly: output is neither cut short nor accepted when it falls short.
TEST(EmbeddedAssetTable, RejectsCorruptStreamsAndWrongSizes) {
  std::string stream = brotli("hello world");
  EmbeddedAsset wrong_size{"/a", reinterpret_cast<const unsigned char*>(stream.data()),
                           stream.size(), 5};
  EXPECT_EQ(EmbeddedAssetTable::decompress(wrong_size), std::nullopt);
  EmbeddedAsset too_short{"/a", reinterpret_cast<const unsigned char*>(stream.data()),
                          stream.size(), 50};
  EXPECT_EQ(EmbeddedAssetTable::decompress(too_short), std::nullopt);
  std::string junk = "\xFF\xFF\xFF\xFF";
  EmbeddedAsset corrupt{"/a", reinterpret_cast<const unsigned char*>(junk.data()), junk.size(), 3};
  EXPECT_EQ(EmbeddedAssetTable::decompress(corrupt), std::nullopt);
}

TEST(EmbeddedAssetTable, DecodesAnEntryOnceAndAnswersFromMemoryAfterwards) {
  TestTable t = make_site();
  const EmbeddedAssetTable& table = t.table();
  const EmbeddedAsset* index = table.find("/index.html");
  ASSERT_NE(index, nullptr);
  // First uses racing on several threads all get the one kept copy.
  std::vector<std::shared_ptr<const std::string>> got(8);
  {
    // Each thread writes only its own slot of got, which already has its full size, so the vector
    // needs no lock. The race under test is the one inside plain().
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i)
      threads.emplace_back([&, i] { got[i] = table.plain(*index); });
    // Joining comes before got is read, and before the threads vector is destroyed: a std::thread
    // that is still joinable then would end the program.
    for (std::thread& th : threads) th.join();
  }
  const std::shared_ptr<const std::string> kept = table.plain(*index);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, kIndex);
  // Pointer equality is the point here. Equal text would also pass if every thread had kept a
  // separate decoded copy.
  for (const auto& g : got) EXPECT_EQ(g.get(), kept.get());
  // Served answers are the same bytes, request after request, for every entry.
  for (const EmbeddedAsset& e : table.entries()) {
    const std::string first = serve_asset(table, e.path).body;
    EXPECT_EQ(serve_asset(table, e.path).body, first) << e.path;
    // Checks the kept copy against a fresh decompression, which does not go through the table's
    // memory.
    EXPECT_EQ(*table.plain(e), EmbeddedAssetTable::decompress(e).value()) << e.path;
  }
}

// The second round shows that a failed decode is not remembered as an empty success: plain() gives
// null again and the answer is again an empty 500. The intact index is served in both rounds, so
// one bad entry does not affect its neighbour.
TEST(EmbeddedAssetTable, ACorruptEntryStaysAFailureOnEveryRequest) {
  const std::string good = brotli(kIndex);
  const std::string junk = "\xFF\xFF\xFF\xFF";
  std::vector<EmbeddedAsset> entries = {
      {"/broken.js", reinterpret_cast<const unsigned char*>(junk.data()), junk.size(), 3},
      {"/index.html", reinterpret_cast<const unsigned char*>(good.data()), good.size(),
       kIndex.size()}};
  EmbeddedAssetTable table(entries);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(table.plain(entries[0]), nullptr);
    AssetResponse r = serve_asset(table, "/broken.js");
    EXPECT_EQ(r.status, 500);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(serve_asset(table, "/").body, kIndex);
  }
}

// The streams are all zero bytes long, so the paths alone differ between these tables. Order,
// uniqueness and the leading slash are each broken once, and a table with no entries counts as
// valid.
TEST(EmbeddedAssetTable, ValidityNeedsSortedUniqueAbsolutePaths) {
  unsigned char b = 0;
  std::vector<EmbeddedAsset> unsorted = {{"/b", &b, 0, 0}, {"/a", &b, 0, 0}};
  EXPECT_FALSE(EmbeddedAssetTable(unsorted).is_valid());
  std::vector<EmbeddedAsset> dup = {{"/a", &b, 0, 0}, {"/a", &b, 0, 0}};
  EXPECT_FALSE(EmbeddedAssetTable(dup).is_valid());
  std::vector<EmbeddedAsset> relative = {{"a", &b, 0, 0}};
  EXPECT_FALSE(EmbeddedAssetTable(relative).is_valid());
  EXPECT_TRUE(EmbeddedAssetTable().is_valid());
}

// An absolute-form target loses its scheme and authority, and an empty path becomes "/", even when
// a query follows the port directly. Percent escapes pass through untouched, because decoding is a
// separate step.
TEST(RequestPath, DropsQueryAndFragmentAndTakesAbsoluteFormPaths) {
  EXPECT_EQ(request_path("/a/b?v=1"), "/a/b");
  EXPECT_EQ(request_path("/a#frag"), "/a");
  EXPECT_EQ(request_path("/"), "/");
  EXPECT_EQ(request_path("http://localhost:1430/x.js?y"), "/x.js");
  EXPECT_EQ(request_path("http://localhost:1430"), "/");
  EXPECT_EQ(request_path("http://localhost:1430?q"), "/");
  EXPECT_EQ(request_path("*"), "*");
  EXPECT_EQ(request_path("/%ZZ"), "/%ZZ");
}

// Hex digits may be in either case. An escape that is incomplete or not hex stays as literal text
// instead of failing the request, so "/%4" comes back as it went in.
TEST(PercentDecode, DecodesValidEscapesAndKeepsInvalidOnes) {
  EXPECT_EQ(percent_decode_lossy("/a%2Fb"), "/a/b");
  EXPECT_EQ(percent_decode_lossy("/a%2fb"), "/a/b");
  EXPECT_EQ(percent_decode_lossy("/%ZZ"), "/%ZZ");
  EXPECT_EQ(percent_decode_lossy("/%"), "/%");
  EXPECT_EQ(percent_decode_lossy("/%4"), "/%4");
  EXPECT_EQ(percent_decode_lossy("/%41%42"), "/AB");
  EXPECT_EQ(percent_decode_lossy("/caf%C3%A9"), "/caf\xC3\xA9");
  EXPECT_EQ(percent_decode_lossy("/a%20b"), "/a b");
  EXPECT_EQ(percent_decode_lossy("%25"), "%");
}

// Counts replacements by maximal subpart: bytes that form a valid start of a sequence share one,
// and other bad bytes get one each. E2 82 is a sound beginning of a three-byte sequence, so it
// yields one. ED cannot be followed by A0, so ED, A0 and 80 yield three.
TEST(PercentDecode, ReplacesInvalidUtf8WithTheReplacementCharacter) {
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(percent_decode_lossy("/%FF"), "/" + r);
  EXPECT_EQ(percent_decode_lossy("/%C3"), "/" + r);  // truncated sequence
  EXPECT_EQ(percent_decode_lossy("/%C3x"), "/" + r + "x");
  EXPECT_EQ(percent_decode_lossy("/%E2%82"), "/" + r);             // one maximal subpart
  EXPECT_EQ(percent_decode_lossy("/%C0%AF"), "/" + r + r);         // overlong: two replacements
  EXPECT_EQ(percent_decode_lossy("/%ED%A0%80"), "/" + r + r + r);  // surrogate
  EXPECT_EQ(percent_decode_lossy("/%F0%9F%98%80"), "/\xF0\x9F\x98\x80");
  // These bytes arrive raw, without escapes, so the UTF-8 check covers the whole path and not just
  // what was decoded. F4 cannot be followed by 90, hence four replacements.
  EXPECT_EQ(percent_decode_lossy("/\xF4\x90\x80\x80"), "/" + r + r + r + r);  // above U+10FFFF
}

TEST(ResolveAsset, FollowsThePartsOrderOfCandidates) {
  TestTable t = make_site();
  // Folds both results into one string, so an unresolved path shows up as a readable mismatch
  // whatever its key holds.
  auto key = [&](std::string_view path) {
    AssetResolution r = resolve_asset(t.table(), path);
    return r.asset ? r.key : "(unresolved)"s;
  };
  // The cases cover the exact file, the path with ".html" added, the path as a directory with its
  // own index.html, and finally the site's /index.html. "/docs/" loses its trailing slash and
  // finds /docs/index.html, while "/portfolio/" matches nothing and ends at the entry file.
  EXPECT_EQ(key("/"), "/index.html");
  EXPECT_EQ(key(""), "/index.html");
  EXPECT_EQ(key("/index.html"), "/index.html");
  EXPECT_EQ(key("/assets/index-abc.js"), "/assets/index-abc.js");
  EXPECT_EQ(key("/mobile-privacy-policy"), "/mobile-privacy-policy.html");
  EXPECT_EQ(key("/docs"), "/docs/index.html");
  EXPECT_EQ(key("/docs/"), "/docs/index.html");
  EXPECT_EQ(key("/trade/ETH"), "/index.html");
  EXPECT_EQ(key("/portfolio/"), "/index.html");
  EXPECT_EQ(key("/portfolio"), "/index.html");
  EXPECT_EQ(key("/assets%2Findex-abc.js"), "/assets/index-abc.js");
  // The invalid escape survives decoding as the literal name "%ZZ", which no entry has, so the
  // entry file answers.
  EXPECT_EQ(key("/%ZZ"), "/index.html");
  EXPECT_EQ(key("/caf%C3%A9.txt"), "/caf\xC3\xA9.txt");
  EXPECT_EQ(key("//index.html"), "/index.html");  // one "/" removed, "/index.html" looked up as
                                                  // "//index.html" fails -> fallback
  EXPECT_EQ(key("index.html"), "/index.html");  // first character removed: "ndex.html" -> fallback
}

// The type path is the decoded request without its leading and trailing slash, and "index.html"
// for the root. For "/trade/ETH" the key is /index.html but the type path stays "trade/ETH", so
// the type of a fallback answer has to come from its content.
TEST(ResolveAsset, TypePathIsTheRequestedPathNotTheKey) {
  TestTable t = make_site();
  EXPECT_EQ(resolve_asset(t.table(), "/").type_path, "index.html");
  EXPECT_EQ(resolve_asset(t.table(), "/trade/ETH").type_path, "trade/ETH");
  EXPECT_EQ(resolve_asset(t.table(), "/portfolio/").type_path, "portfolio");
  EXPECT_EQ(resolve_asset(t.table(), "/a%2Fb.css").type_path, "a/b.css");
}

// The entry file is itself just a table entry. Without it, exact matches still resolve, but every
// other route has nothing to fall back to and is answered with 500, not 404.
TEST(ResolveAsset, UnresolvedWithoutAnEntryFile) {
  TestTable t({{"/version.json", kJson}});
  EXPECT_EQ(resolve_asset(t.table(), "/version.json").key, "/version.json");
  EXPECT_EQ(resolve_asset(t.table(), "/trade").asset, nullptr);
  EXPECT_EQ(resolve_asset(t.table(), "/").asset, nullptr);
  AssetResponse r = serve_asset(t.table(), "/nothing");
  EXPECT_EQ(r.status, 500);
  EXPECT_TRUE(r.body.empty());
  EXPECT_TRUE(r.content_type.empty());
  EXPECT_EQ(serve_asset(EmbeddedAssetTable(), "/").status, 500);
}

// A raw request target, query and escapes included, with the type its answer must carry.
struct TypeCase {
  const char* target;
  const char* type;
};

TEST(ServeAsset, ContentTypesOfTheAcceptanceTable) {
  TestTable t = make_site();
  // Content is looked at first, then the extension, then text/html as the default.
  // "/assets/index-abc.js?v=1" loses its query, its script bytes match no signature, and ".js"
  // gives text/javascript. "/_redirects" matches neither way and gets the default.
  const TypeCase cases[] = {
      {"/", "text/html"},
      {"/trade/ETH", "text/html"},
      {"/portfolio/", "text/html"},
      {"/assets/index-abc.js?v=1", "text/javascript"},
      {"/assets/style-1.css", "text/css"},
      {"/assets/signer-2.wasm", "application/wasm"},
      {"/version.json", "application/json"},
      {"/manifest.json", "application/json"},
      {"/favicon.svg", "image/svg+xml"},  // XML content, but .svg is never sniffed
      {"/favicon.ico", "image/vnd.microsoft.icon"},
      {"/quarvel.png", "image/png"},
      {"/fonts/Inter/Inter.woff2", "application/font-woff"},
      {"/sounds/velbo.mp3", "audio/mpeg"},
      {"/downtime-page-bg.webm", "video/webm"},
      {"/fee_bg.webp", "image/webp"},
      {"/robots.txt", "text/plain"},
      {"/_redirects", "text/html"},
      {"/mobile-privacy-policy", "text/html"},
      {"/.well-known/assetlinks.json", "application/json"},
      {"/assets%2Findex-abc.js", "text/javascript"},
      {"/%ZZ", "text/html"},
      {"/empty.txt", "text/plain"},
      {"/trade/ETH.js",
       "text/html"},  // the fallback file is sniffed as HTML whatever the route looks like
  };
  for (const TypeCase& c : cases) {
    AssetResponse r = serve_asset(t.table(), c.target);
    EXPECT_EQ(r.status, 200) << c.target;
    EXPECT_EQ(r.content_type, c.type) << c.target;
  }
  // Matching types do not prove that the right file was served, so one fallback and one exact
  // match are also compared byte for byte.
  EXPECT_EQ(serve_asset(t.table(), "/trade/ETH").body, kIndex);
  EXPECT_EQ(serve_asset(t.table(), "/assets/index-abc.js?v=1").body, kScript);
}

TEST(ContentType, ExtensionTable) {
  // Matching is case-sensitive, so "a.JS" gets the text/html default, as do unknown extensions,
  // names without one and the empty path. A name that is nothing but an extension, ".js", still
  // counts as having it.
  const std::pair<const char*, const char*> cases[] = {
      {"a.css", "text/css"},
      {"a.less", "text/css"},
      {"a.sass", "text/css"},
      {"a.styl", "text/css"},
      {"a.csv", "text/csv"},
      {"a.html", "text/html"},
      {"a.ico", "image/vnd.microsoft.icon"},
      {"a.js", "text/javascript"},
      {"a.mjs", "text/javascript"},
      {"a.json", "application/json"},
      {"a.jsonld", "application/ld+json"},
      {"a.mp4", "video/mp4"},
      {"a.bin", "application/octet-stream"},
      {"a.rtf", "application/rtf"},
      {"a.svg", "image/svg+xml"},
      {"a.txt", "text/plain"},
      {"a.xyz", "text/html"},
      {"noext", "text/html"},
      {"dir.v2/file", "text/html"},
      {"a.JS", "text/html"},
      {"", "text/html"},
      {"a.tar.gz", "text/html"},
      {".js", "text/javascript"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_from_path(path), type) << path;
}

TEST(ContentType, SniffsTheUsualMagicNumbers) {
  // Some literals are split after a hex escape because the escape takes in every hex digit that
  // follows: "\x1C" joined to "ftyp" would swallow the f. Several formats share their opening
  // bytes, such as the RIFF group and the ftyp group, so the sniffer must read on to the name
  // behind them to tell WebP from WAVE or AVIF from MP4.
  const std::pair<std::string, const char*> cases[] = {
      {kWasm, "application/wasm"},
      {kPng, "image/png"},
      {"\xFF\xD8\xFF\xE0"s, "image/jpeg"},
      {"GIF89a"s, "image/gif"},
      {kWebp, "image/webp"},
      {kIco, "image/vnd.microsoft.icon"},
      {"\0\0\0\x1C"
       "ftypavif"s,
       "image/avif"},
      {kWoff2, "application/font-woff"},
      {"wOFF\0\1\0\0"s, "application/font-woff"},
      {"\0\1\0\0\0\x10"s, "application/font-sfnt"},
      {"OTTO\0\x0A"s, "application/font-sfnt"},
      {kMp3, "audio/mpeg"},
      {"\xFF\xFB\x90\x44"s, "audio/mpeg"},
      {"OggS\0\2"s, "audio/ogg"},
      {"fLaC\0\0"s, "audio/x-flac"},
      {"RIFF\0\0\0\0WAVEfmt "s, "audio/x-wav"},
      {kWebm, "video/webm"},
      {"\x1A\x45\xDF\xA3\x9F\x42\x82\x88matroska"s, "video/x-matroska"},
      {"\0\0\0\x18"
       "ftypmp42"s,
       "video/mp4"},
      {"\0\0\0\x14"
       "ftypqt  "s,
       "video/quicktime"},
      {"RIFF\0\0\0\0AVI LIST"s, "video/x-msvideo"},
      {"PK\3\4\x14\0"s, "application/zip"},
      {"\x1F\x8B\x08\0"s, "application/gzip"},
      {"%PDF-1.7"s, "application/pdf"},
      {"<!DOCTYPE html><html>"s, "text/html"},
      {"  \n<!doctype HTML>"s, "text/html"},
      {"<html lang=en>"s, "text/html"},
      {"<head>"s, "text/html"},
      {"<body>"s, "text/html"},
      {"<div class=a>"s, "text/html"},
      {"<p>"s, "text/html"},
      {"<!-- c -->"s, "text/html"},
      {"<?xml version=\"1.0\"?>"s, "text/xml"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?>"s, "text/xml"},
  };
  for (const auto& [bytes, type] : cases) {
    auto sniffed = sniff_content_type(bytes);
    // Must be an ASSERT: the next line dereferences the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(sniffed.has_value()) << type;
    EXPECT_EQ(*sniffed, type);
  }
}

TEST(ContentType, ScriptsStylesAndTextAreNotSniffed) {
  // Many of these are near misses. "<paragraph>" and "<pre>" start like "<p>", so a tag counts
  // only when its name ends there. "<!DOCTYPE html" stops before any closing character, and "BMfoo
  // bar baz qux" is plain text that happens to start with the letters of a bitmap.
  for (const std::string& text :
       {kScript, kCss, kJson, "User-agent: *"s, "<svg xmlns=\"x\"/>"s, "<pre>"s, "<paragraph>"s,
        "<!DOCTYPE html"s, ""s, "#!/usr/bin/env node\n"s, "BMfoo bar baz qux"s,
        "export default 1;"s}) {
    EXPECT_EQ(sniff_content_type(text), std::nullopt) << text;
  }
  // So they fall through to the extension table.
  EXPECT_EQ(content_type_for(kScript, "assets/index.js"), "text/javascript");
  EXPECT_EQ(content_type_for(kCss, "assets/a.css"), "text/css");
  // An SVG path is never sniffed; another XML path is.
  EXPECT_EQ(content_type_for(kSvgXml, "favicon.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_for(kSvgXml, "browserconfig.xml"), "text/xml");
  // HTML content wins over the extension.
  EXPECT_EQ(content_type_for(kIndex, "trade/ETH.js"), "text/html");
}

TEST(AssetHttpResponse, HeadersOfAnAnswer) {
  TestTable t = make_site();
  HttpRequest request;
  request.method = "GET";
  request.target = "/";
  // The client offers compression and asks for ten bytes, and neither may change the answer: the
  // full plain body comes back with status 200. The header count further down also rules out a
  // Content-Encoding.
  request.headers = {{"Accept-Encoding", "gzip, deflate, br"}, {"Range", "bytes=0-9"}};
  HttpResponse r = asset_http_response(t.table(), request);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, kIndex);  // whole body: no range answer
  // Copied into a map so that the checks do not depend on the order in which the headers were
  // added.
  std::map<std::string, std::string> headers(r.headers.begin(), r.headers.end());
  EXPECT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers["Content-Type"], "text/html");
  EXPECT_EQ(headers["Cache-Control"], "no-cache");
  // The method plays no part in the answer: even HEAD and an unknown verb get the body of a GET.
  // The same request object is reused, so target and headers stay equal and only the method
  // varies.
  for (const char* method : {"POST", "HEAD", "PUT", "DELETE", "OPTIONS", "BREW"}) {
    request.method = method;
    HttpResponse other = asset_http_response(t.table(), request);
    EXPECT_EQ(other.status, 200) << method;
    EXPECT_EQ(other.body, kIndex) << method;
  }
}

// The table lacks an entry file, so "/anything" cannot resolve. The failure carries neither
// Content-Type nor Cache-Control, unlike each 200 answer checked above.
TEST(AssetHttpResponse, UnresolvedIsAnEmpty500WithoutHeaders) {
  TestTable t({{"/version.json", kJson}});
  HttpRequest request;
  request.method = "GET";
  request.target = "/anything";
  HttpResponse r = asset_http_response(t.table(), request);
  EXPECT_EQ(r.status, 500);
  EXPECT_TRUE(r.body.empty());
  EXPECT_TRUE(r.headers.empty());
}

}  // namespace
}  // namespace quarvel::shell
