// The layer-2 transaction-info records and what is done with them: validation with the exchange's
// texts, the field elements of the signed hash, and the tx_info JSON text. Each is written once
// and walks the kind's table (tx_kinds.h).
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "gfp5.h"
#include "goldilocks.h"
#include "json_writer.h"
#include "tx_kinds.h"
#include "tx_records.h"

namespace quarvel::signer::tx {

template <typename R>
concept TxRecord = std::is_base_of_v<TxBase, R> && requires {
  { R::kType } -> std::convertible_to<TxType>;
  Table<R>::head;
  Table<R>::fields;
};

// The number of members of an aggregate (a base class counts as one).
struct AnyMember {
  template <typename T>
  operator T() const;
};
template <typename T, typename... Members>
constexpr std::size_t MemberCount() {
  if constexpr (requires { T{Members{}..., AnyMember{}}; })
    return MemberCount<T, Members..., AnyMember>();
  else
    return sizeof...(Members);
}

// Whether T's table describes every member T declares (besides those of TxBase).
template <typename T>
constexpr bool DescribesEveryMember() {
  std::size_t described = 0;
  std::apply([&](const auto&... entry) { ((described += requires { entry.name; } ? 1 : 0), ...); },
             Table<T>::fields);
  return MemberCount<T>() == described + (std::is_base_of_v<TxBase, T> ? 1 : 0);
}

// Calls f with every entry of T's table, in order.
template <typename T, typename F>
void ForEachEntry(F&& f) {
  static_assert(DescribesEveryMember<T>(), "a member of the record is missing from its table");
  std::apply([&](const auto&... entry) { (f(entry), ...); }, Table<T>::fields);
}

// Calls f with every entry of T's table, in order, until one returns a failure.
template <typename T, typename F>
Status ForEachEntryUntilFailure(F&& f) {
  static_assert(DescribesEveryMember<T>(), "a member of the record is missing from its table");
  Status s;
  std::apply([&](const auto&... entry) { static_cast<void>((... && (s = f(entry)).ok())); },
             Table<T>::fields);
  return s;
}

// ---- validation ----

// Validation of the attribute map alone (the first check of every kind).
Status ValidateAttributes(const L2TxAttributes& attrs);
// Attributes, account index and API key index as the head says, then (for noncesFirst) nonce and
// expiry.
Status ValidateHead(const TxBase& tx, const Head& head);
Status ValidateNonceAndExpiry(const TxBase& tx);
Status CheckRule(const Rule& rule, std::int64_t value);
Status CheckRule(const Rule& rule, std::uint64_t value);

template <typename V>
Status CheckValue(const Rule& rule, const V& value) {
  if constexpr (std::is_integral_v<V>) {
    if constexpr (std::is_signed_v<V>)
      return CheckRule(rule, static_cast<std::int64_t>(value));
    else
      return CheckRule(rule, static_cast<std::uint64_t>(value));
  } else {
    return Status::Ok();  // byte strings, texts and orders have record checks instead
  }
}

template <typename R, typename M>
Status CheckEntry(const R& tx, const Field<R, M>& f) {
  return CheckValue(f.rule, tx.*f.member);
}
template <typename R, typename M>
Status CheckEntry(const R& tx, const Checked<R, M>& c) {
  return CheckValue(c.rule, tx.*c.member);
}
template <typename R>
Status CheckEntry(const R& tx, const Check<R>& c) {
  return c.run(tx);
}
template <typename R, typename M>
Status CheckEntry(const R&, const TailField<R, M>&) {
  return Status::Ok();
}

// Attributes, account and API key indexes, own fields in table order, then nonce and expiry
// (before the own fields for kinds whose head says so); stops at the first failure.
template <TxRecord R>
Status Validate(const R& tx) {
  constexpr const Head& head = Table<R>::head;
  if (Status s = ValidateHead(tx, head); !s) return s;
  if (Status s =
          ForEachEntryUntilFailure<R>([&](const auto& entry) { return CheckEntry(tx, entry); });
      !s)
    return s;
  if constexpr (!head.noncesFirst) return ValidateNonceAndExpiry(tx);
  return Status::Ok();
}

// ---- hash ----

// A 64-bit value as a field element: its two's-complement bit pattern, reduced modulo p.
inline Fp Element(std::uint64_t v) {
  return Fp::FromU64(v);
}
inline Fp Element(std::int64_t v) {
  return Fp::FromU64(static_cast<std::uint64_t>(v));
}

// Whether an attribute holds its id's nil value (absent ids count as nil).
bool IsNilAttribute(std::uint8_t id, std::int64_t value);

// The attribute hash a: the ids holding non-nil values in ascending order, padded with id 0 to four
// slots, each slot contributing (id, value). Fails for more than four non-nil attributes.
Result<Gfp5> AttributesHash(const L2TxAttributes& attrs);

// Hashes the elements to GF(p^5) and, when any attribute is not nil, aggregates the result with the
// attribute hash ("failed to compute attributes hash. error: " and the cause on failure).
Result<Gfp5> FinishHash(const std::vector<Fp>& elements, const L2TxAttributes& attrs);

// The orders digest of grouped orders: each order's HashNoPad, folded with HashNToOne.
void AppendOrdersDigest(const std::vector<OrderInfo>& orders, std::vector<Fp>& elements);
// 40 bytes as the five limbs of a GF(p^5) element; "<name> is invalid" when not canonical.
Status AppendLimbs(const std::vector<std::uint8_t>& bytes, const char* name,
                   std::vector<Fp>& elements);

// The elements of an integer field from its 64-bit two's-complement pattern (an unsigned value
// zero-extended, a signed one sign-extended): HashValue, HashSplit or HashSplitSigned.
void AppendInteger(HashAs hash, std::int64_t bits, std::vector<Fp>& elements);

template <typename T, typename M>
Status AppendField(const T& v, const Field<T, M>& f, std::vector<Fp>& e) {
  const M& x = v.*f.member;
  if constexpr (std::is_integral_v<M>) {
    AppendInteger(f.hash, static_cast<std::int64_t>(x), e);
  } else if constexpr (std::is_same_v<M, std::vector<std::uint8_t>>) {
    if (f.hash == HashLimbs) return AppendLimbs(x, f.name, e);
  } else if constexpr (std::is_same_v<M, OrderInfo>) {
    if (f.hash == HashOrder) return AppendOwnElements(x, e);
  } else if constexpr (std::is_same_v<M, std::vector<OrderInfo>>) {
    if (f.hash == HashOrdersDigest) AppendOrdersDigest(x, e);
  }
  return Status::Ok();  // the memo and texts are not hashed
}

template <typename T, typename E>
Status AppendEntry(const T&, const E&, std::vector<Fp>&) {
  return Status::Ok();  // checks and fields written after the signature add no element
}
template <typename T, typename M>
Status AppendEntry(const T& v, const Field<T, M>& f, std::vector<Fp>& e) {
  return AppendField(v, f, e);
}

template <typename T>
Status AppendOwnElements(const T& v, std::vector<Fp>& e) {
  return ForEachEntryUntilFailure<T>([&](const auto& entry) { return AppendEntry(v, entry, e); });
}

// The hash elements of a transaction: chain id, tx_type, Nonce, ExpiredAt, the account index and
// the API key index, then the kind's own elements.
std::vector<Fp> CommonElements(std::uint32_t chainId, TxType type, const TxBase& tx);

template <TxRecord R>
Result<std::vector<Fp>> Elements(const R& tx, std::uint32_t chainId) {
  std::vector<Fp> elements = CommonElements(chainId, R::kType, tx);
  Status own = AppendOwnElements(tx, elements);
  if (!own) return Result<std::vector<Fp>>::Err(own.error);
  return Result<std::vector<Fp>>::Ok(std::move(elements));
}

template <TxRecord R>
Result<Gfp5> Hash(const R& tx, std::uint32_t chainId) {
  Result<std::vector<Fp>> elements = Elements(tx, chainId);
  if (!elements) return Result<Gfp5>::Err(elements.error());
  return FinishHash(elements.value(), tx.L2TxAttributes);
}

// ---- JSON ----

// Byte slices as Base64 (null when empty), the memo as an array of numbers.
void WriteBytes(JsonWriter& w, const std::vector<std::uint8_t>& bytes);
void WriteMemo(JsonWriter& w, const std::array<std::uint8_t, 32>& memo);
// The attribute map keyed by decimal ids in ascending order, null when empty.
void WriteAttributes(JsonWriter& w, const L2TxAttributes& attrs);

template <typename T>
void WriteObject(JsonWriter& w, const T& v);

template <typename M>
void WriteValue(JsonWriter& w, const M& x) {
  if constexpr (std::is_integral_v<M> && std::is_signed_v<M>)
    w.value(static_cast<std::int64_t>(x));
  else if constexpr (std::is_integral_v<M>)
    w.value(static_cast<std::uint64_t>(x));
  else if constexpr (std::is_same_v<M, std::vector<std::uint8_t>>)
    WriteBytes(w, x);
  else if constexpr (std::is_same_v<M, std::array<std::uint8_t, 32>>)
    WriteMemo(w, x);
  else if constexpr (std::is_same_v<M, std::string>)
    w.value(x);
  else if constexpr (std::is_same_v<M, OrderInfo>)
    WriteObject(w, x);
  else {
    static_assert(std::is_same_v<M, std::vector<OrderInfo>>);
    w.begin_array();
    for (const OrderInfo& o : x) WriteObject(w, o);
    w.end_array();
  }
}

template <typename T, typename E>
void WriteEntry(JsonWriter&, const T&, const E&, bool) {}  // checks write nothing
template <typename T, typename M>
void WriteEntry(JsonWriter& w, const T& v, const Field<T, M>& f, bool afterSignature) {
  if (afterSignature) return;
  w.key(f.name);
  WriteValue(w, v.*f.member);
}
template <typename T, typename M>
void WriteEntry(JsonWriter& w, const T& v, const TailField<T, M>& f, bool afterSignature) {
  if (!afterSignature) return;
  w.key(f.name);
  WriteValue(w, v.*f.member);
}

// The members of T's fields (or of its fields written after the signature), in table order.
template <typename T>
void WriteMembers(JsonWriter& w, const T& v, bool afterSignature) {
  ForEachEntry<T>([&](const auto& entry) { WriteEntry(w, v, entry, afterSignature); });
}

template <typename T>
void WriteObject(JsonWriter& w, const T& v) {
  w.begin_object();
  WriteMembers(w, v, false);
  w.end_object();
}

// The tx_info text: the account and API key indexes, the own fields, ExpiredAt, Nonce, Sig, the
// fields written after the signature and L2TxAttributes; SignedHash is never serialised.
template <TxRecord R>
std::string ToJson(const R& tx) {
  JsonWriter w;
  w.begin_object();
  w.member(Table<R>::head.accountName, tx.AccountIndex);
  w.member("ApiKeyIndex", static_cast<std::uint32_t>(tx.ApiKeyIndex));
  WriteMembers(w, tx, false);
  w.member("ExpiredAt", tx.ExpiredAt);
  w.member("Nonce", tx.Nonce);
  w.key("Sig");
  WriteBytes(w, tx.Sig);
  WriteMembers(w, tx, true);
  w.key("L2TxAttributes");
  WriteAttributes(w, tx.L2TxAttributes);
  w.end_object();
  return w.take();
}

}  // namespace quarvel::signer::tx
