// EmbeddedAssetTable: every file of the web build, Brotli-compressed, compiled into the
// executable by the context generator (shell/context). Lookups are exact matches on the full path
// text ("/index.html"); the generator emits the entries sorted by path, so one binary search finds
// an entry. Nothing here reads a file. An entry is decoded at most once, on first use, and its
// plain bytes are kept for the table's life (the whole web build is a few MB).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::shell {

struct EmbeddedAsset {
  std::string_view path;      // always begins with "/"
  const unsigned char* data;  // the Brotli stream (RFC 7932)
  std::size_t compressed_size;
  std::size_t plain_size;
};

// A content-security-policy source for a script file: "'sha256-<base64>'". Kept for a policy;
// none is configured, so nothing reads them.
struct ScriptHash {
  std::string_view kind;  // "script"
  std::string_view source;
};

class EmbeddedAssetTable {
 public:
  EmbeddedAssetTable() = default;
  // `sorted_entries` must be sorted by path (byte order) without duplicates; `is_valid` checks it.
  EmbeddedAssetTable(std::span<const EmbeddedAsset> sorted_entries,
                     std::span<const ScriptHash> script_hashes = {});

  // Exact match on the full path text, or nullptr.
  const EmbeddedAsset* find(std::string_view path) const;
  // Decompresses an entry into a new buffer; nullopt if the stream is corrupt or its size differs.
  static std::optional<std::string> decompress(const EmbeddedAsset& asset);
  // find + decompress.
  std::optional<std::string> read(std::string_view path) const;
  // The plain bytes of one of this table's entries, decoded on the first call and shared by every
  // later one (thread-safe); nullptr when the stream is corrupt (which is not remembered).
  std::shared_ptr<const std::string> plain(const EmbeddedAsset& asset) const;

  std::span<const EmbeddedAsset> entries() const { return entries_; }
  std::span<const ScriptHash> script_hashes() const { return script_hashes_; }
  std::size_t size() const { return entries_.size(); }
  bool is_valid() const;  // sorted, unique, every path begins with "/"

 private:
  std::span<const EmbeddedAsset> entries_;
  std::span<const ScriptHash> script_hashes_;
  struct PlainCache {
    std::mutex mutex;
    std::vector<std::shared_ptr<const std::string>> bytes;  // by entry index
  };
  std::shared_ptr<PlainCache> plain_ = std::make_shared<PlainCache>();
};

}  // namespace quarvel::shell
