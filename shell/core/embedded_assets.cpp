/*
 * Finds web files in a sorted, compiled-in table and unpacks their Brotli streams. read gives a
 * fresh copy at each call, while plain keeps the decoded bytes in a mutex-guarded cache that
 * copies of the table share through a shared_ptr. Both depend on the order that is_valid checks.
 */
#include "embedded_assets.h"

#include <brotli/decode.h>

#include <algorithm>

namespace quarvel::shell {

EmbeddedAssetTable::EmbeddedAssetTable(std::span<const EmbeddedAsset> sorted_entries,
                                       std::span<const ScriptHash> script_hashes)
    : entries_(sorted_entries), script_hashes_(script_hashes) {}

const EmbeddedAsset* EmbeddedAssetTable::find(std::string_view path) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), path,
                             [](const EmbeddedAsset& a, std::string_view p) { return a.path < p; });
  // lower_bound gives the first entry not below `path`, which may be a different, later one.
  if (it == entries_.end() || it->path != path) return nullptr;
  return &*it;
}

std::optional<std::string> EmbeddedAssetTable::decompress(const EmbeddedAsset& asset) {
  std::string out(asset.plain_size, '\0');
  // An empty input is not a complete Brotli stream, so the decoder would report an empty file
  // stored without one as corrupt.
  if (asset.plain_size == 0 && asset.compressed_size == 0) return out;
  std::size_t decoded = out.size();
  // The output buffer is exactly the recorded plain size; a stream that would produce more (or
  // less) is treated as corrupt.
  BrotliDecoderResult r = BrotliDecoderDecompress(asset.compressed_size, asset.data, &decoded,
                                                  reinterpret_cast<std::uint8_t*>(out.data()));
  if (r != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.plain_size) return std::nullopt;
  return out;
}

std::optional<std::string> EmbeddedAssetTable::read(std::string_view path) const {
  const EmbeddedAsset* a = find(path);
  if (!a) return std::nullopt;
  return decompress(*a);
}

std::shared_ptr<const std::string> EmbeddedAssetTable::plain(const EmbeddedAsset& asset) const {
  const EmbeddedAsset* first = entries_.data();
  // The cache is indexed by position, so only an entry inside the table's own array can use it. A
  // copied entry is decoded at each call.
  const bool ours = !entries_.empty() && &asset >= first && &asset < first + entries_.size();
  if (!ours) {
    std::optional<std::string> bytes = decompress(asset);
    return bytes ? std::make_shared<const std::string>(std::move(*bytes)) : nullptr;
  }
  const auto index = static_cast<std::size_t>(&asset - first);
  {
    std::lock_guard<std::mutex> lock(plain_->mutex);
    // The slots are created after the first successful decode, so the size is checked before
    // indexing.
    if (plain_->bytes.size() == entries_.size() && plain_->bytes[index])
      return plain_->bytes[index];
  }
  // Decoded outside the lock; two threads that race on a first use both decode, one copy is kept.
  std::optional<std::string> bytes = decompress(asset);
  if (!bytes) return nullptr;
  auto decoded = std::make_shared<const std::string>(std::move(*bytes));
  std::lock_guard<std::mutex> lock(plain_->mutex);
  if (plain_->bytes.size() != entries_.size()) plain_->bytes.assign(entries_.size(), nullptr);
  // The first stored copy wins, so threads that raced still return the same shared bytes.
  if (!plain_->bytes[index]) plain_->bytes[index] = std::move(decoded);
  return plain_->bytes[index];
}

bool EmbeddedAssetTable::is_valid() const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].path.empty() || entries_[i].path.front() != '/') return false;
    // The strict comparison rejects duplicates as well as wrong order.
    if (i > 0 && !(entries_[i - 1].path < entries_[i].path)) return false;
  }
  return true;
}

}  // namespace quarvel::shell
