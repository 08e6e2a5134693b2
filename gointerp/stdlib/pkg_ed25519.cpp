// This file implements the natives of crypto/ed25519 and of X25519 (for TLS) over OpenSSL's
// Curve25519 keys.
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>

#include "gointerp/bind/values.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;

// Lets unique_ptr free the OpenSSL object on every way out, including the throws below.
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Only a view of the string's bytes, valid while s lives and is not changed.
const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

Key privateKey(const std::string& seed) {
  // The raw Ed25519 private key is the 32-byte seed. For any other length OpenSSL returns null,
  // which becomes the exception below.
  Key k(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes(seed), seed.size()));
  if (!k) throw std::runtime_error("ed25519: OpenSSL refused the seed");
  return k;
}

bind::Bytes publicKeyOf(const Value& seedBytes) {
  Key k = privateKey(bind::bytesOf(seedBytes));
  std::string pub(32, '\0');
  // Goes in as the room available and comes back as the bytes written, which must be exactly 32.
  size_t n = pub.size();
  if (EVP_PKEY_get_raw_public_key(k.get(), reinterpret_cast<unsigned char*>(pub.data()), &n) != 1 || n != 32)
    throw std::runtime_error("ed25519: OpenSSL public key failed");
  return bind::Bytes{std::move(pub)};
}

bind::Bytes signWith(const Value& seedBytes, const Value& message) {
  Key k = privateKey(bind::bytesOf(seedBytes));
  std::string msg = bind::bytesOf(message);
  MdCtx ctx(EVP_MD_CTX_new());
  std::string sig(64, '\0');
  size_t n = sig.size();
  // Ed25519 does its own hashing, so no digest is named and the message is signed in one call,
  // without update steps. The null test comes first so that a failed allocation never reaches
  // OpenSSL.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, k.get()) != 1 ||
      EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &n, bytes(msg), msg.size()) != 1)
    throw std::runtime_error("ed25519: OpenSSL signing failed");
  return bind::Bytes{std::move(sig)};
}

bool verifyWith(const Value& publicKey, const Value& message, const Value& signature) {
  std::string pub = bind::bytesOf(publicKey), msg = bind::bytesOf(message), sig = bind::bytesOf(signature);
  Key k(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(pub), pub.size()));
  // A public key that OpenSSL rejects counts as a failed verification, whereas a bad seed in
  // privateKey throws.
  if (!k) return false;
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, k.get()) != 1) return false;
  // Only 1 means a match. OpenSSL can return 0 or a negative value otherwise, so testing for
  // nonzero would accept errors.
  return EVP_DigestVerify(ctx.get(), bytes(sig), sig.size(), bytes(msg), msg.size()) == 1;
}

// scalar*point on Curve25519; false for the all-zero result of a low order point.
std::tuple<bind::Bytes, bool> x25519(const Value& scalarBytes, const Value& pointBytes) {
  std::string scalar = bind::bytesOf(scalarBytes), point = bind::bytesOf(pointBytes);
  // Both keys must be 32 raw bytes; with another length OpenSSL returns null and the check below
  // throws.
  Key priv(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytes(scalar), scalar.size()));
  Key peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytes(point), point.size()));
  if (!priv || !peer) throw std::runtime_error("curve25519: OpenSSL refused the key");
  std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> ctx(EVP_PKEY_CTX_new(priv.get(), nullptr), EVP_PKEY_CTX_free);
  std::string out(32, '\0');
  size_t n = out.size();
  // The derivation must be initialised before the peer key is set. Failures here throw, while a
  // failed derive below is reported as false.
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1)
    throw std::runtime_error("curve25519: OpenSSL key agreement failed");
  // OpenSSL refuses to derive the all-zero secret of a low order point.
  if (EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n) != 1 || n != 32)
    return {bind::Bytes{}, false};
  return {bind::Bytes{std::move(out)}, true};
}

}  // namespace

PackageSource curve25519Package() {
  return embeddedPackage("crypto/internal/x/curve25519", [](bind::Registry& r) { r.fn("x25519", x25519); });
}

PackageSource ed25519Package() {
  return embeddedPackage("crypto/ed25519", [](bind::Registry& r) {
    r.fn("publicKeyOf", publicKeyOf);
    r.fn("signWith", signWith);
    r.fn("verifyWith", verifyWith);
  });
}

}  // namespace gointerp::stdlib
