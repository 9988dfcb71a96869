// The hash elements that are more than one value (a public key's limbs, the orders digest), and the
// aggregation of the attributes.
#include <array>

#include "poseidon2.h"
#include "tx_info.h"

namespace quarvel::signer::tx {

// Nil entries are skipped without using a slot, so a map holding them hashes the same as one
// without them.
Result<Gfp5> AttributesHash(const L2TxAttributes& attrs) {
  std::array<Fp, 8> slots{};
  std::size_t n = 0;
  for (const auto& [id, value] : attrs) {  // ascending ids
    if (IsNilAttribute(id, value)) continue;
    // Tested before the writes: a fifth non-nil entry would land in slots[8], past the end of the
    // array.
    if (n == 4) return Result<Gfp5>::Err("too many attributes, should not be larger than 4");
    slots[2 * n] = Element(static_cast<std::uint64_t>(id));
    slots[2 * n + 1] = Element(value);
    ++n;
  }
  return Result<Gfp5>::Ok(HashToQuinticExtension(slots));
}

Result<Gfp5> FinishHash(const std::vector<Fp>& elements, const L2TxAttributes& attrs) {
  const Gfp5 h = HashToQuinticExtension(elements);
  bool any = false;
  for (const auto& [id, value] : attrs) any = any || !IsNilAttribute(id, value);
  // With no non-nil attribute the result is h itself, not h combined with a hash of empty slots.
  if (!any) return Result<Gfp5>::Ok(h);
  Result<Gfp5> a = AttributesHash(attrs);
  if (!a) return Result<Gfp5>::Err("failed to compute attributes hash. error: " + a.error());
  std::array<Fp, 10> both{};
  // The order is fixed: the transaction's limbs fill 0 to 4, the attribute hash's limbs 5 to 9.
  for (int i = 0; i < 5; ++i) {
    both[i] = h.c[i];
    both[5 + i] = a.value().c[i];
  }
  return Result<Gfp5>::Ok(HashToQuinticExtension(both));
}

void AppendInteger(HashAs hash, std::int64_t bits, std::vector<Fp>& e) {
  const auto u = static_cast<std::uint64_t>(bits);
  switch (hash) {
    case HashSplit:
      e.push_back(Element(u & 0xFFFFFFFFu));
      e.push_back(Element(u >> 32));
      return;
    case HashSplitSigned:
      e.push_back(Element(u & 0xFFFFFFFFu));
      // The shift keeps the sign: for -1 the high element is 2^64 - 1 reduced modulo p,
      // 4294967294, where HashSplit would give 4294967295.
      e.push_back(Element(bits >> 32));
      return;
    case HashValue:
      e.push_back(Element(u));
      return;
    default:
      return;
  }
}

std::vector<Fp> CommonElements(std::uint32_t chainId, TxType type, const TxBase& tx) {
  std::vector<Fp> e;
  e.reserve(24);
  e.push_back(Element(static_cast<std::uint64_t>(chainId)));
  e.push_back(Element(static_cast<std::uint64_t>(type)));
  e.push_back(Element(tx.Nonce));
  e.push_back(Element(tx.ExpiredAt));
  e.push_back(Element(tx.AccountIndex));
  e.push_back(Element(static_cast<std::uint64_t>(tx.ApiKeyIndex)));
  return e;
}

// The limbs are pushed only after decoding succeeds, so a failure leaves e unchanged.
Status AppendLimbs(const std::vector<std::uint8_t>& bytes, const char* name, std::vector<Fp>& e) {
  Result<Gfp5> value = Gfp5FromBytes(bytes);
  if (!value) return Status::Err(std::string(name) + " is invalid");
  for (const Fp& limb : value.value().c) e.push_back(limb);
  return Status::Ok();
}

// The fold runs left to right, so order matters: three orders give H(H(d0, d1), d2), and a single
// order gives its own digest unfolded.
void AppendOrdersDigest(const std::vector<OrderInfo>& orders, std::vector<Fp>& e) {
  HashOut running{};
  std::vector<Fp> fields;
  fields.reserve(10);
  for (std::size_t i = 0; i < orders.size(); ++i) {
    fields.clear();
    // The status can be ignored: every OrderInfo field is tagged HashValue, for which AppendField
    // returns Ok.
    AppendOwnElements(orders[i], fields);
    const HashOut d = HashNoPad(fields);
    if (i == 0) {
      running = d;
    } else {
      const std::array<HashOut, 2> pair{running, d};
      running = HashNToOne(pair);
    }
  }
  for (const Fp& x : running) e.push_back(x);
}

}  // namespace quarvel::signer::tx
