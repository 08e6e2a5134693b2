// This file implements the natives of crypto/internal/nistec: points of the NIST P curves
// over OpenSSL's EC_POINT. A handle's point is never changed once made.
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>

#include "govalue/native.h"
#include "gointerp/bind/values.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;

struct PointFree {
  void operator()(EC_POINT* p) const { EC_POINT_free(p); }
};
using Point = std::unique_ptr<EC_POINT, PointFree>;
// Unlike BN_free, this wipes the number's memory before releasing it; mul holds its scalar this
// way.
struct BnFree {
  void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
struct BnCtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using PointObj = govalue::NativeObj<Point>;

// A row's index in kCurves is the curve number c that the natives take, so the order of the rows
// matters to callers.
struct Curve {
  const char* name;  // as Go's messages name it: "P256"
  int nid;
  // Length of one coordinate, the field's bits rounded up to whole bytes: 521 bits need 66, as 65
  // bytes hold only 520.
  size_t fieldBytes;
};
constexpr Curve kCurves[] = {
    {"P224", NID_secp224r1, 28},
    {"P256", NID_X9_62_prime256v1, 32},
    {"P384", NID_secp384r1, 48},
    {"P521", NID_secp521r1, 66},
};

// Rejects a curve number outside the table before it is used as an index.
const Curve& curveOf(int64_t c) {
  if (c < 0 || c >= int64_t(std::size(kCurves))) throw std::runtime_error("nistec: unknown curve");
  return kCurves[c];
}

// The group of a curve, made once and only read afterwards.
const EC_GROUP* group(int64_t c) {
  // Filled on the first call, which C++ makes safe across threads. The entries follow kCurves by
  // index: a row added there without an initializer here would stay null and make group throw.
  static const EC_GROUP* groups[std::size(kCurves)] = {
      EC_GROUP_new_by_curve_name(kCurves[0].nid), EC_GROUP_new_by_curve_name(kCurves[1].nid),
      EC_GROUP_new_by_curve_name(kCurves[2].nid), EC_GROUP_new_by_curve_name(kCurves[3].nid)};
  // Called only for its range check, which has to come before groups[c] is read.
  curveOf(c);
  if (!groups[c]) throw std::runtime_error("nistec: OpenSSL lacks the curve");
  return groups[c];
}

// Equality and hash go by the object's address, so two handles computed separately differ even
// when they hold the same point. Compare their encodings to compare the points.
const govalue::Type* pointType() {
  static const govalue::Type* t = govalue::newNativeType(
      "point", "crypto/internal/nistec", "nistec",
      [](const govalue::Object* a, const govalue::Object* b) { return a == b; },
      [](const govalue::Object* a) { return uint64_t(reinterpret_cast<uintptr_t>(a)); });
  return t;
}

// The pointer is borrowed from the handle's object and the cast checks nothing, so h must be a
// value made by wrap and must outlive the use.
const EC_POINT* pointOf(const Value& h) { return static_cast<PointObj*>(h.object())->value.get(); }

Point newPoint(int64_t c) {
  Point p(EC_POINT_new(group(c)));
  if (!p) throw std::bad_alloc();
  return p;
}

// Ownership moves into the new object, so the caller's Point is empty afterwards.
Value wrap(Point p) { return Value::ofObject(pointType(), new PointObj(std::move(p))); }

void check(int ok) {
  if (ok != 1) throw std::runtime_error("nistec: OpenSSL point operation failed");
}

Value infinity(int64_t c) {
  Point p = newPoint(c);
  check(EC_POINT_set_to_infinity(group(c), p.get()));
  return wrap(std::move(p));
}

// The generator belongs to the shared group, so it is duplicated; a handle owning the original
// would free it under the group.
Value generator(int64_t c) {
  Point p(EC_POINT_dup(EC_GROUP_get0_generator(group(c)), group(c)));
  if (!p) throw std::bad_alloc();
  return wrap(std::move(p));
}

// Returns the point and an empty text, or a nil value and the error text. Bad encodings are
// reported this way, while an unknown curve or a failed allocation throws.
std::tuple<Value, std::string> decode(int64_t c, const Value& bytes) {
  const Curve& cv = curveOf(c);
  std::string b = bind::bytesOf(bytes);
  // SEC 1 forms only: OpenSSL also takes the hybrid form, which Go refuses.
  bool infinityForm = b.size() == 1 && b[0] == 0;
  // For P256 this means 65 bytes starting with 4; the compressed form is 33 bytes starting with 2
  // or 3.
  bool uncompressed = b.size() == 1 + 2 * cv.fieldBytes && b[0] == 4;
  bool compressed = b.size() == 1 + cv.fieldBytes && (b[0] == 2 || b[0] == 3);
  if (!infinityForm && !uncompressed && !compressed)
    return {Value(), std::string("invalid ") + cv.name + " point encoding"};
  Point p = newPoint(c);
  // Length and prefix already fit, so a failure here normally means the coordinates: out of range,
  // off the curve, or an x that has no matching y.
  if (EC_POINT_oct2point(group(c), p.get(), reinterpret_cast<const unsigned char*>(b.data()), b.size(), nullptr) != 1) {
    if (compressed) return {Value(), std::string("invalid ") + cv.name + " compressed point encoding"};
    return {Value(), std::string(cv.name) + " point not on curve"};
  }
  return {wrap(std::move(p)), ""};
}

bind::Bytes encode(int64_t c, const Value& h, bool compressed) {
  const EC_POINT* p = pointOf(h);
  // Infinity is a single zero byte whether or not compressed is set, the same form decode accepts.
  if (EC_POINT_is_at_infinity(group(c), p)) return bind::Bytes{std::string(1, '\0')};
  point_conversion_form_t form = compressed ? POINT_CONVERSION_COMPRESSED : POINT_CONVERSION_UNCOMPRESSED;
  // With a null buffer OpenSSL only returns the length needed; the second call writes the bytes.
  size_t n = EC_POINT_point2oct(group(c), p, form, nullptr, 0, nullptr);
  std::string out(n, '\0');
  if (EC_POINT_point2oct(group(c), p, form, reinterpret_cast<unsigned char*>(out.data()), n, nullptr) != n)
    throw std::runtime_error("nistec: OpenSSL point encoding failed");
  return bind::Bytes{std::move(out)};
}

// Equal operands and infinity need no special case, since EC_POINT_add handles both. Both points
// must be on curve c.
Value add(int64_t c, const Value& a, const Value& b) {
  Point r = newPoint(c);
  check(EC_POINT_add(group(c), r.get(), pointOf(a), pointOf(b), nullptr));
  return wrap(std::move(r));
}

Value dbl(int64_t c, const Value& a) {
  Point r = newPoint(c);
  check(EC_POINT_dbl(group(c), r.get(), pointOf(a), nullptr));
  return wrap(std::move(r));
}

// scalar*p, or scalar*G for a nil p.
Value mul(int64_t c, const Value& p, const Value& scalar) {
  std::string s = bind::bytesOf(scalar);
  // The bytes are read as a big-endian number, so {1, 0} is 256, and an empty scalar is 0, which
  // yields infinity.
  std::unique_ptr<BIGNUM, BnFree> k(BN_bin2bn(reinterpret_cast<const unsigned char*>(s.data()), int(s.size()), nullptr));
  std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_new());
  if (!k || !ctx) throw std::bad_alloc();
  // Asks OpenSSL to use its constant-time paths for this scalar, so it has to be set before the
  // multiplication.
  BN_set_flags(k.get(), BN_FLG_CONSTTIME);
  Point r = newPoint(c);
  if (p.isNilLike()) {
    // EC_POINT_mul computes generator*n + q*m. Here k is passed as n with q and m null; the other
    // branch leaves n null and passes p and k as q and m.
    check(EC_POINT_mul(group(c), r.get(), k.get(), nullptr, nullptr, ctx.get()));
  } else {
    check(EC_POINT_mul(group(c), r.get(), nullptr, pointOf(p), k.get(), ctx.get()));
  }
  return wrap(std::move(r));
}

// Handles do not record their curve, so each native takes the curve number first, and callers must
// pass the one the point was made with.
void natives(bind::Registry& r) {
  r.fn("infinity", infinity);
  r.fn("generator", generator);
  r.fn("decode", decode);
  r.fn("encode", encode);
  r.fn("add", add);
  r.fn("double", dbl);
  r.fn("mul", mul);
}

}  // namespace

PackageSource nistecPackage() { return embeddedPackage("crypto/internal/nistec", natives); }

}  // namespace gointerp::stdlib
