// This file implements the natives of the crypto packages: message digests over OpenSSL and the secure random source.
#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "govalue/memory.h"
#include "govalue/native.h"
#include "gointerp/bind/values.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;

struct CtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_MD_CTX, CtxFree>;

// A running digest: the algorithm and OpenSSL's context.
struct Digest {
  const EVP_MD* md = nullptr;
  Ctx ctx;
};

using DigestObj = govalue::NativeObj<Digest>;

const govalue::Type* digestType() {
  static const govalue::Type* t = govalue::newNativeType(
      "state", "crypto/internal/digest", "digest",
      [](const govalue::Object* a, const govalue::Object* b) { return a == b; },
      [](const govalue::Object* a) { return uint64_t(reinterpret_cast<uintptr_t>(a)); });
  return t;
}

Digest& digestOf(const Value& h) { return static_cast<DigestObj*>(h.object())->value; }

void check(int ok) {
  if (ok != 1) throw std::runtime_error("crypto: digest failed in OpenSSL");
}

// Feeds a []byte (one word per byte) to the digest in blocks.
void update(Digest& d, const Value& p) {
  if (p.isNilLike()) return;
  const govalue::SliceObj* s = p.sliceObj();
  const govalue::Word* w = s->ptr();
  unsigned char buf[16384];
  int64_t n = s->len();
  for (int64_t i = 0; i < n;) {
    size_t k = 0;
    for (; k < sizeof buf && i < n; ++k, ++i) buf[k] = static_cast<unsigned char>(w[i].u);
    check(EVP_DigestUpdate(d.ctx.get(), buf, k));
  }
}

std::string finish(const Digest& d) {
  Ctx copy(EVP_MD_CTX_new());
  check(EVP_MD_CTX_copy_ex(copy.get(), d.ctx.get()));
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  check(EVP_DigestFinal_ex(copy.get(), out, &len));
  return std::string(reinterpret_cast<char*>(out), len);
}

void natives(bind::Registry& r) {
  // The digest of an OpenSSL algorithm name ("SHA256"); a nil handle when OpenSSL lacks it.
  r.fn("newState", [](std::string_view name) {
    const EVP_MD* md = EVP_get_digestbyname(std::string(name).c_str());
    if (!md) return Value();
    Digest d{md, Ctx(EVP_MD_CTX_new())};
    check(EVP_DigestInit_ex(d.ctx.get(), md, nullptr));
    return Value::ofObject(digestType(), new DigestObj(std::move(d)));
  });
  r.fn("write", [](const Value& h, const Value& p) { update(digestOf(h), p); });
  r.fn("sum", [](const Value& h) { return bind::Bytes{finish(digestOf(h))}; });
  r.fn("clone", [](const Value& h) {
    const Digest& d = digestOf(h);
    Digest c{d.md, Ctx(EVP_MD_CTX_new())};
    check(EVP_MD_CTX_copy_ex(c.ctx.get(), d.ctx.get()));
    return Value::ofObject(digestType(), new DigestObj(std::move(c)));
  });
  r.fn("reset", [](const Value& h) {
    Digest& d = digestOf(h);
    check(EVP_DigestInit_ex(d.ctx.get(), d.md, nullptr));
  });
}

// n bytes of the kernel's secure random source.
bind::Bytes randomBytes(int64_t n) {
  std::string out(size_t(std::max<int64_t>(n, 0)), '\0');
  for (size_t got = 0; got < out.size();) {
    ssize_t k = getrandom(out.data() + got, out.size() - got, 0);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) throw std::runtime_error("crypto/rand: getrandom failed");
    got += size_t(k);
  }
  return bind::Bytes{std::move(out)};
}

}  // namespace

PackageSource cryptoRandPackage() {
  return embeddedPackage("crypto/rand", [](bind::Registry& r) { r.fn("randomBytes", randomBytes); });
}

PackageSource digestPackage() { return embeddedPackage("crypto/internal/digest", natives); }

}  // namespace gointerp::stdlib
