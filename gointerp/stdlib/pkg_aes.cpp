// This file implements the natives of crypto/aes over OpenSSL: single blocks, the CBC and
// CTR modes and GCM; ChaCha20-Poly1305 for TLS, and the buffer-overlap test of
// crypto/internal/subtle.
#include <openssl/evp.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "govalue/native.h"
#include "gointerp/bind/values.h"
#include "gointerp/stdlib/byte_slices.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;

// Runs AES and ChaCha20-Poly1305 through OpenSSL cipher contexts on byte slices owned by the
// interpreter. A key object holds the raw key and two ready contexts for single blocks; a mode
// object holds one context whose state advances with each call; sealing and opening build a new
// context per message. All of them send their data through cryptStream, which converts between
// slice words and packed bytes. OpenSSL failures become exceptions, except at the end of opening,
// where failure means that the tag did not match.
struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

void check(int ok) {
  if (ok != 1) throw std::runtime_error("crypto/aes: OpenSSL cipher call failed");
}

// The key length picks the cipher: 16 bytes in mode "ECB" give "AES-128-ECB". A length AES does
// not have yields a name that OpenSSL cannot find, so this is also where bad key sizes are
// rejected.
const EVP_CIPHER* cipherFor(std::string_view mode, size_t keyLen) {
  int bits = int(keyLen) * 8;
  std::string name = "AES-" + std::to_string(bits) + "-" + std::string(mode);
  const EVP_CIPHER* c = EVP_get_cipherbyname(name.c_str());
  if (!c) throw std::runtime_error("crypto/aes: OpenSSL lacks " + name);
  return c;
}

CipherCtx newCtx(const EVP_CIPHER* c, const std::string& key, const unsigned char* iv, bool encrypt) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw std::bad_alloc();
  check(EVP_CipherInit_ex(ctx.get(), c, nullptr, reinterpret_cast<const unsigned char*>(key.data()), iv,
                          encrypt ? 1 : 0));
  // With padding on, OpenSSL would hold back the last block when decrypting, and a call with 16
  // bytes would not give 16 back.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  return ctx;
}

// An expanded key: the raw key (for GCM contexts) and ready contexts for single blocks.
// Go lets goroutines share a Block, so the contexts are used under the lock.
struct Key {
  // Kept because GCM and the CBC and CTR modes set up contexts of their own from it.
  std::string raw;
  CipherCtx enc, dec;
  // Held by pointer because a mutex cannot be moved, while newKey moves the finished Key into its
  // object.
  std::unique_ptr<std::mutex> lock = std::make_unique<std::mutex>();
};

// A running CBC or CTR mode.
struct Mode {
  CipherCtx ctx;
};

// Each T gets one static type, made on the first call; the name passed in later calls is ignored.
// Values are equal only when they are the same object, and the hash follows the address to agree
// with that.
template <class T>
const govalue::Type* nativeType(const char* name) {
  static const govalue::Type* t = govalue::newNativeType(
      name, "crypto/aes", "aes", [](const govalue::Object* a, const govalue::Object* b) { return a == b; },
      [](const govalue::Object* a) { return uint64_t(reinterpret_cast<uintptr_t>(a)); });
  return t;
}

// The cast is unchecked, so the handle must hold a NativeObj of exactly this T: a key for Key, a
// mode for Mode.
template <class T>
T& nativeOf(const Value& h) {
  return static_cast<govalue::NativeObj<T>*>(h.object())->value;
}

// Runs n bytes of src through ctx into dst, in chunks.
void cryptStream(EVP_CIPHER_CTX* ctx, const Value& dst, const Value& src, int64_t n) {
  constexpr int64_t kChunk = 1 << 16;
  // The output buffer has a block to spare, as OpenSSL may write up to one block more than it is
  // given.
  std::string in(size_t(std::min(n, kChunk)), '\0'), out(in.size() + 16, '\0');
  auto* inp = reinterpret_cast<unsigned char*>(in.data());
  auto* outp = reinterpret_cast<unsigned char*>(out.data());
  govalue::Word* s = n > 0 ? src.sliceObj()->ptr() : nullptr;
  govalue::Word* d = n > 0 ? dst.sliceObj()->ptr() : nullptr;
  // For n = 100000 the chunks are 65536 and 34464 bytes. The chunk size is a multiple of 16, so
  // block modes are never cut inside a block.
  for (int64_t off = 0; off < n; off += kChunk) {
    int64_t k = std::min(kChunk, n - off);
    // The chunk is copied out before any output is stored, so dst and src may be the same slice.
    packBytes(s + off, k, inp);
    int got = 0;
    check(EVP_CipherUpdate(ctx, outp, &got, inp, int(k)));
    // Output goes to the offset its input came from, which relies on each update returning as many
    // bytes as it took. In CBC mode n must therefore be a multiple of 16, since OpenSSL keeps a
    // partial block back.
    unpackBytes(outp, got, d + off);
  }
}

Value newKey(const Value& keyBytes) {
  Key k;
  k.raw = bind::bytesOf(keyBytes);
  const EVP_CIPHER* ecb = cipherFor("ECB", k.raw.size());
  // Both directions are prepared now, so that cryptBlock does not repeat the key setup for every
  // block.
  k.enc = newCtx(ecb, k.raw, nullptr, true);
  k.dec = newCtx(ecb, k.raw, nullptr, false);
  return Value::ofObject(nativeType<Key>("key"), new govalue::NativeObj<Key>(std::move(k)));
}

// Encrypts or decrypts the first block of src into dst.
void cryptBlock(const Value& key, bool decrypt, const Value& dst, const Value& src) {
  Key& k = nativeOf<Key>(key);
  std::lock_guard<std::mutex> hold(*k.lock);
  cryptStream(decrypt ? k.dec.get() : k.enc.get(), dst, src, 16);
}

// A CBC encrypter ("CBC", true), CBC decrypter ("CBC", false) or CTR stream at iv.
Value newMode(const Value& key, std::string_view mode, bool encrypt, const Value& iv) {
  Key& k = nativeOf<Key>(key);
  unsigned char ivb[16];
  // The length is checked first because exactly 16 bytes are read into the fixed buffer; a longer
  // IV is cut to its first 16.
  if (byteLen(iv) < 16) throw std::runtime_error("crypto/aes: short IV");
  readBytes(iv, 16, ivb);
  Mode m{newCtx(cipherFor(mode, k.raw.size()), k.raw, ivb, encrypt)};
  return Value::ofObject(nativeType<Mode>("mode"), new govalue::NativeObj<Mode>(std::move(m)));
}

// The context keeps the chaining block or counter between calls, so successive calls continue one
// stream and must come in its order. The length is taken from src, and dst needs room for as much.
void cryptMode(const Value& mode, const Value& dst, const Value& src) {
  cryptStream(nativeOf<Mode>(mode).ctx.get(), dst, src, byteLen(src));
}

void setModeIV(const Value& mode, const Value& iv) {
  unsigned char ivb[16];
  if (byteLen(iv) < 16) throw std::runtime_error("crypto/aes: short IV");
  readBytes(iv, 16, ivb);
  // The null cipher and key and the direction -1 tell OpenSSL to keep what the context has, so
  // only the IV changes and the stream restarts from it.
  check(EVP_CipherInit_ex(nativeOf<Mode>(mode).ctx.get(), nullptr, nullptr, nullptr, ivb, -1));
}

// An AEAD context (GCM or ChaCha20-Poly1305) over the key for this nonce, with the
// additional data fed in.
CipherCtx aeadStart(const EVP_CIPHER* c, const std::string& key, const Value& nonce, const Value& data, bool encrypt) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw std::bad_alloc();
  // OpenSSL needs this order: the cipher first, then the nonce length, and only then the key and
  // nonce, because the nonce is read with the length set before it.
  check(EVP_CipherInit_ex(ctx.get(), c, nullptr, nullptr, nullptr, encrypt ? 1 : 0));
  check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_IVLEN, int(byteLen(nonce)), nullptr));
  std::string n = bind::bytesOf(nonce);
  check(EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                          reinterpret_cast<const unsigned char*>(n.data()), encrypt ? 1 : 0));
  std::string ad = bind::bytesOf(data);
  int got = 0;
  // A null output marks the bytes as additional data, which is authenticated but not encrypted. It
  // must go in before any text.
  if (!ad.empty())
    check(EVP_CipherUpdate(ctx.get(), nullptr, &got, reinterpret_cast<const unsigned char*>(ad.data()), int(ad.size())));
  return ctx;
}

// Encrypts plaintext into dst (which holds len(plaintext)+tagSize bytes) and appends the tag.
void aeadSeal(const EVP_CIPHER* c, const std::string& key, const Value& dst, const Value& nonce,
              const Value& plaintext, const Value& data, int64_t tagSize) {
  // The tag buffer has 16 bytes, and a larger size would read past it.
  if (tagSize < 0 || tagSize > 16) throw std::runtime_error("crypto/aes: AEAD tag size out of range");
  CipherCtx ctx = aeadStart(c, key, nonce, data, true);
  int64_t n = byteLen(plaintext);
  cryptStream(ctx.get(), dst, plaintext, n);
  unsigned char rest[16];
  int got = 0;
  // The tag exists only after this call, even though these ciphers have no bytes left to write.
  check(EVP_CipherFinal_ex(ctx.get(), rest, &got));
  unsigned char tag[16];
  check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, 16, tag));
  // A shorter tag is the front of the full one: size 12 stores the first 12 of 16 bytes right
  // after the ciphertext.
  unpackBytes(tag, tagSize, dst.sliceObj()->ptr() + n);
}

// Decrypts ciphertext (without its tag) into dst; false when the tag does not match.
bool aeadOpen(const EVP_CIPHER* c, const std::string& key, const Value& dst, const Value& nonce,
              const Value& ciphertext, const Value& tag, const Value& data) {
  std::string t = bind::bytesOf(tag);
  CipherCtx ctx = aeadStart(c, key, nonce, data, false);
  cryptStream(ctx.get(), dst, ciphertext, byteLen(ciphertext));
  // The expected tag may be set after the ciphertext has gone through, but must be there before
  // the final call, which compares it.
  check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, int(t.size()), t.data()));
  unsigned char rest[16];
  int got = 0;
  // Not passed to check, since a mismatch is an ordinary answer here. dst has been written by this
  // point, so on false the caller must discard its contents.
  return EVP_CipherFinal_ex(ctx.get(), rest, &got) == 1;
}

void gcmSeal(const Value& key, const Value& dst, const Value& nonce, const Value& plaintext, const Value& data,
             int64_t tagSize) {
  // No lock is needed: only the raw key is read, and the message gets its own context.
  const Key& k = nativeOf<Key>(key);
  aeadSeal(cipherFor("GCM", k.raw.size()), k.raw, dst, nonce, plaintext, data, tagSize);
}

bool gcmOpen(const Value& key, const Value& dst, const Value& nonce, const Value& ciphertext, const Value& tag,
             const Value& data) {
  const Key& k = nativeOf<Key>(key);
  return aeadOpen(cipherFor("GCM", k.raw.size()), k.raw, dst, nonce, ciphertext, tag, data);
}

// Each name must match a function declared without a body in the package's Go source.
void aesNatives(bind::Registry& r) {
  r.fn("newKey", newKey);
  r.fn("cryptBlock", cryptBlock);
  r.fn("newMode", newMode);
  r.fn("cryptMode", cryptMode);
  r.fn("setModeIV", setModeIV);
  r.fn("gcmSeal", gcmSeal);
  r.fn("gcmOpen", gcmOpen);
}

}  // namespace

PackageSource aesPackage() { return embeddedPackage("crypto/aes", aesNatives); }

// Unlike GCM there is no key object: the key's bytes are passed in on every call. The tag is
// always 16 bytes, so dst for seal must hold the plaintext's length plus 16.
PackageSource chacha20poly1305Package() {
  return embeddedPackage("crypto/internal/x/chacha20poly1305", [](bind::Registry& r) {
    r.fn("seal", [](const Value& key, const Value& dst, const Value& nonce, const Value& plaintext, const Value& data) {
      aeadSeal(EVP_chacha20_poly1305(), bind::bytesOf(key), dst, nonce, plaintext, data, 16);
    });
    r.fn("open", [](const Value& key, const Value& dst, const Value& nonce, const Value& ciphertext, const Value& tag,
                    const Value& data) {
      return aeadOpen(EVP_chacha20_poly1305(), bind::bytesOf(key), dst, nonce, ciphertext, tag, data);
    });
  });
}

PackageSource cryptoOverlapPackage() {
  return embeddedPackage("crypto/internal/subtle",
                         [](bind::Registry& r) { r.fn("AnyOverlap", [](const Value& x, const Value& y) { return bytesOverlap(x, y); }); });
}

}  // namespace gointerp::stdlib
