// This file implements the natives of the crypto packages: message digests over OpenSSL and the secure random source.
//
// The digests use OpenSSL's low-level contexts rather than EVP: their running state is
// plain data, so a hash can be copied and can save and restore its state in Go's format.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>
#include <openssl/sha.h>
#include <sys/random.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "govalue/memory.h"
#include "govalue/native.h"
#include "gointerp/bind/values.h"
#include "gointerp/stdlib/byte_slices.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;

// Enumerator order matters: digestSize uses the value as an index, so kSHA384 (4) finds 48. A new
// algorithm needs an entry there and in algoNamed, and falls into the SHA-512 default branches
// unless it gets its own case.
enum class Algo { kMD5, kSHA1, kSHA224, kSHA256, kSHA384, kSHA512, kSHA512_224, kSHA512_256 };

// A running digest: the algorithm and its OpenSSL context (plain data, copied by value).
struct Digest {
  // Decides which union member is in use: SHA-224 shares sha256 with SHA-256, and SHA-384 and the
  // truncated forms share sha512.
  Algo algo;
  union {
    MD5_CTX md5;
    SHA_CTX sha1;
    SHA256_CTX sha256;
    SHA512_CTX sha512;
  } c;
};

using DigestObj = govalue::NativeObj<Digest>;

const govalue::Type* digestType() {
  // Built once, on the first call. Equality and hash use the object's address, so a clone is a
  // different key from its source even when both hold the same state.
  static const govalue::Type* t = govalue::newNativeType(
      "state", "crypto/internal/digest", "digest",
      [](const govalue::Object* a, const govalue::Object* b) { return a == b; },
      [](const govalue::Object* a) { return uint64_t(reinterpret_cast<uintptr_t>(a)); });
  return t;
}

// The cast is unchecked, so h must be a handle made by wrap, not the nil handle that newState
// gives for an unknown name.
Digest& digestOf(const Value& h) { return static_cast<DigestObj*>(h.object())->value; }

// The initial hash values of SHA-512/224 and SHA-512/256 (FIPS 180-4, 5.3.6), which
// OpenSSL's low-level interface has no init function for.
constexpr uint64_t kIV512_224[8] = {0x8C3D37C819544DA2, 0x73E1996689DCD4D6, 0x1DFAB7AE32FF9C82, 0x679DD514582F9FCF,
                                    0x0F6D2B697BD44DA8, 0x77E36F7304C48942, 0x3F9D85A86A1D36C8, 0x1112E6AD91D692A1};
constexpr uint64_t kIV512_256[8] = {0x22312194FC2BF72C, 0x9F555FA3C84C64C2, 0x2393B86B6F53B151, 0x963877195940EABD,
                                    0x96283EE2A88EFFE3, 0xBE5E1E2553863992, 0x2B0199FC2C85B8AA, 0x0EB72DDC81C52CA2};

// OpenSSL's digest calls return 1 on success; any other result becomes an exception.
void check(int ok) {
  if (ok != 1) throw std::runtime_error("crypto: digest failed in OpenSSL");
}

// Starts the digest afresh for d.algo, which must already be set because it picks the union
// member. It serves new digests, reset and setState alike.
void init(Digest& d) {
  switch (d.algo) {
    case Algo::kMD5: check(MD5_Init(&d.c.md5)); break;
    case Algo::kSHA1: check(SHA1_Init(&d.c.sha1)); break;
    case Algo::kSHA224: check(SHA224_Init(&d.c.sha256)); break;
    case Algo::kSHA256: check(SHA256_Init(&d.c.sha256)); break;
    case Algo::kSHA384: check(SHA384_Init(&d.c.sha512)); break;
    case Algo::kSHA512: check(SHA512_Init(&d.c.sha512)); break;
    case Algo::kSHA512_224:
    case Algo::kSHA512_256:
      // SHA512_Init also clears the counters and the buffer position. It must run first, since it
      // would overwrite the special initial words and length set below.
      check(SHA512_Init(&d.c.sha512));
      std::copy_n(d.algo == Algo::kSHA512_224 ? kIV512_224 : kIV512_256, 8, d.c.sha512.h);
      // SHA512_Final reads md_len to know how many bytes to write: 224 / 8 = 28 and 256 / 8 = 32.
      d.c.sha512.md_len = d.algo == Algo::kSHA512_224 ? 28 : 32;
      break;
  }
}

void update(Digest& d, const unsigned char* p, size_t n) {
  switch (d.algo) {
    case Algo::kMD5: check(MD5_Update(&d.c.md5, p, n)); break;
    case Algo::kSHA1: check(SHA1_Update(&d.c.sha1, p, n)); break;
    case Algo::kSHA224:
    case Algo::kSHA256: check(SHA256_Update(&d.c.sha256, p, n)); break;
    // SHA-384 and the truncated forms differ from SHA-512 only in initial words and output length,
    // so one update function serves them all.
    default: check(SHA512_Update(&d.c.sha512, p, n)); break;
  }
}

// Feeds a []byte (one word per byte) to the digest in blocks.
void write(Digest& d, const Value& p) {
  int64_t n = byteLen(p);
  // Returns before the slice object is touched, so an empty slice needs no storage behind it.
  if (n == 0) return;
  const govalue::Word* w = p.sliceObj()->ptr();
  // OpenSSL needs adjacent bytes, so the words are packed through a fixed stack buffer. A slice of
  // 40000 bytes goes in as 16384, 16384 and 7232.
  unsigned char buf[16384];
  for (int64_t i = 0; i < n; i += int64_t(sizeof buf)) {
    int64_t k = std::min<int64_t>(int64_t(sizeof buf), n - i);
    packBytes(w + i, k, buf);
    update(d, buf, size_t(k));
  }
}

// Output sizes in bytes, in the order of Algo.
size_t digestSize(Algo a) {
  constexpr size_t sizes[] = {16, 20, 28, 32, 48, 64, 28, 32};
  return sizes[int(a)];
}

// The digest so far; the running state is left as it was.
std::string finish(const Digest& running) {
  // The final call pads and uses up its context, so it works on a copy. A sum can thus be taken
  // midway and writing can go on.
  Digest d = running;
  unsigned char out[64];
  switch (d.algo) {
    case Algo::kMD5: check(MD5_Final(out, &d.c.md5)); break;
    case Algo::kSHA1: check(SHA1_Final(out, &d.c.sha1)); break;
    case Algo::kSHA224: check(SHA224_Final(out, &d.c.sha256)); break;
    case Algo::kSHA256: check(SHA256_Final(out, &d.c.sha256)); break;
    case Algo::kSHA384: check(SHA384_Final(out, &d.c.sha512)); break;
    // md_len in the context limits what is written here, and digestSize below cuts the string to
    // the same length.
    default: check(SHA512_Final(out, &d.c.sha512)); break;
  }
  return std::string(reinterpret_cast<char*>(out), digestSize(d.algo));
}

// Appends the low bytes of v, highest first: v = 0x0102 with bytes = 4 gives 00 00 01 02.
void putBE(std::string& out, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(char(uint8_t(v >> (8 * i))));
}

// Moves p past what it reads, so successive calls walk through a buffer. It has no bounds check;
// the caller makes sure that enough bytes are left.
uint64_t getBE(const unsigned char*& p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | *p++;
  return v;
}

// The running state as compiled Go lays it out after its magic: the hash words
// (big-endian), the block buffer (zero-padded), the length in bytes (big-endian).
struct Layout {
  // The number of hash words, the bytes in each, and the block size in bytes. For SHA-256 a saved
  // state takes 8 * 4 + 64 + 8 = 104 bytes.
  int words, wordBytes, block;
};

Layout layoutOf(Algo a) {
  switch (a) {
    case Algo::kMD5: return {4, 4, 64};
    case Algo::kSHA1: return {5, 4, 64};
    case Algo::kSHA224:
    // SHA-224 saves all eight words although its digest shows only seven, because hashing cannot
    // go on without the full state.
    case Algo::kSHA256: return {8, 4, 64};
    default: return {8, 8, 128};
  }
}

// The hash words, buffered bytes and length of the context, as plain values.
struct State {
  // Wide enough for every algorithm: 32-bit words are zero-extended, and words or buffer bytes
  // that an algorithm does not use stay zero.
  uint64_t h[8] = {};
  unsigned char buf[128] = {};
  uint64_t len = 0;
};

State stateOf(const Digest& d) {
  State s;
  const unsigned char* data = nullptr;
  unsigned num = 0;
  switch (d.algo) {
    case Algo::kMD5: {
      const MD5_CTX& c = d.c.md5;
      uint64_t h[4] = {c.A, c.B, c.C, c.D};
      std::copy_n(h, 4, s.h);
      // OpenSSL counts bits in two 32-bit halves. Joined and divided by 8 they give bytes: after
      // 100 bytes Nl is 800, and 800 >> 3 is 100.
      s.len = ((uint64_t(c.Nh) << 32) | c.Nl) >> 3;
      // The buffer is declared as words but holds the raw input bytes, num of them, so it is read
      // as bytes.
      data = reinterpret_cast<const unsigned char*>(c.data), num = c.num;
      break;
    }
    case Algo::kSHA1: {
      const SHA_CTX& c = d.c.sha1;
      uint64_t h[5] = {c.h0, c.h1, c.h2, c.h3, c.h4};
      std::copy_n(h, 5, s.h);
      s.len = ((uint64_t(c.Nh) << 32) | c.Nl) >> 3;
      data = reinterpret_cast<const unsigned char*>(c.data), num = c.num;
      break;
    }
    case Algo::kSHA224:
    case Algo::kSHA256: {
      const SHA256_CTX& c = d.c.sha256;
      std::copy_n(c.h, 8, s.h);
      s.len = ((uint64_t(c.Nh) << 32) | c.Nl) >> 3;
      data = reinterpret_cast<const unsigned char*>(c.data), num = c.num;
      break;
    }
    default: {
      const SHA512_CTX& c = d.c.sha512;
      std::copy_n(c.h, 8, s.h);
      // Here the halves are 64 bits wide. Dividing the 128-bit count by 8 moves the low three bits
      // of Nh to the top of the result, hence the shift by 64 - 3 = 61.
      s.len = (uint64_t(c.Nh) << 61) | (uint64_t(c.Nl) >> 3);
      data = c.u.p, num = c.num;
      break;
    }
  }
  // Bytes past num can be left over from earlier blocks, so only the pending ones are copied.
  std::copy_n(data, std::min<unsigned>(num, sizeof s.buf), s.buf);
  return s;
}

void setState(Digest& d, const State& s) {
  // Sets what State does not carry, such as md_len, before the saved words and counters replace
  // the fresh ones.
  init(d);
  Layout l = layoutOf(d.algo);
  // The pending byte count is not saved but follows from the length, since full blocks are hashed
  // at once: 100 bytes with 64-byte blocks leave 36.
  unsigned num = unsigned(s.len % uint64_t(l.block));
  unsigned char* data = nullptr;
  switch (d.algo) {
    case Algo::kMD5: {
      MD5_CTX& c = d.c.md5;
      c.A = static_cast<uint32_t>(s.h[0]), c.B = static_cast<uint32_t>(s.h[1]), c.C = static_cast<uint32_t>(s.h[2]), c.D = static_cast<uint32_t>(s.h[3]);
      // Turns bytes back into a bit count. The high half starts at bit 32 of len * 8, which is bit
      // 29 of len, so a length of 2^29 gives Nl = 0 and Nh = 1.
      c.Nl = static_cast<uint32_t>(s.len << 3), c.Nh = static_cast<uint32_t>(s.len >> 29), c.num = num;
      data = reinterpret_cast<unsigned char*>(c.data);
      break;
    }
    case Algo::kSHA1: {
      SHA_CTX& c = d.c.sha1;
      c.h0 = static_cast<uint32_t>(s.h[0]), c.h1 = static_cast<uint32_t>(s.h[1]), c.h2 = static_cast<uint32_t>(s.h[2]), c.h3 = static_cast<uint32_t>(s.h[3]), c.h4 = static_cast<uint32_t>(s.h[4]);
      c.Nl = static_cast<uint32_t>(s.len << 3), c.Nh = static_cast<uint32_t>(s.len >> 29), c.num = num;
      data = reinterpret_cast<unsigned char*>(c.data);
      break;
    }
    case Algo::kSHA224:
    case Algo::kSHA256: {
      SHA256_CTX& c = d.c.sha256;
      for (int i = 0; i < 8; ++i) c.h[i] = static_cast<uint32_t>(s.h[i]);
      c.Nl = static_cast<uint32_t>(s.len << 3), c.Nh = static_cast<uint32_t>(s.len >> 29), c.num = num;
      data = reinterpret_cast<unsigned char*>(c.data);
      break;
    }
    default: {
      SHA512_CTX& c = d.c.sha512;
      std::copy_n(s.h, 8, c.h);
      // The same split with 64-bit halves: the three bits that the left shift drops go to Nh.
      c.Nl = s.len << 3, c.Nh = s.len >> 61, c.num = num;
      data = c.u.p;
      break;
    }
  }
  std::memcpy(data, s.buf, num);
}

bind::Bytes marshalState(const Value& h) {
  const Digest& d = digestOf(h);
  Layout l = layoutOf(d.algo);
  State s = stateOf(d);
  std::string out;
  for (int i = 0; i < l.words; ++i) putBE(out, s.h[i], l.wordBytes);
  // Padding the pending bytes to a whole block keeps the size constant for an algorithm. SHA-256
  // after 100 bytes writes 32 bytes of words, 36 pending, 28 zeros and 8 of length.
  unsigned num = unsigned(s.len % uint64_t(l.block));
  out.append(reinterpret_cast<const char*>(s.buf), num);
  out.append(size_t(l.block) - num, '\0');
  putBE(out, s.len, 8);
  return bind::Bytes{std::move(out)};
}

int64_t stateSize(const Value& h) {
  Layout l = layoutOf(digestOf(h).algo);
  // Must stay equal to what marshalState writes and to the size test in unmarshalState.
  return int64_t(l.words) * l.wordBytes + l.block + 8;
}

// Restores a state written by marshalState (the caller checked its size).
void unmarshalState(const Value& h, const Value& b) {
  Digest& d = digestOf(h);
  Layout l = layoutOf(d.algo);
  std::string bytes = bind::bytesOf(b);
  // Tested before anything is read, because getBE does not check bounds, and before the digest
  // changes, so a failure leaves it as it was.
  if (int64_t(bytes.size()) != int64_t(l.words) * l.wordBytes + l.block + 8)
    throw std::runtime_error("crypto: digest state of the wrong size");
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  State s;
  for (int i = 0; i < l.words; ++i) s.h[i] = getBE(p, l.wordBytes);
  // Copies the whole block, padding included; setState then takes only the pending part.
  std::memcpy(s.buf, p, size_t(l.block));
  p += l.block;
  s.len = getBE(p, 8);
  setState(d, s);
}

// Names match exactly, including case. On false, *out is left unchanged.
bool algoNamed(std::string_view name, Algo* out) {
  static const std::pair<std::string_view, Algo> names[] = {
      {"MD5", Algo::kMD5},       {"SHA1", Algo::kSHA1},     {"SHA224", Algo::kSHA224},
      {"SHA256", Algo::kSHA256}, {"SHA384", Algo::kSHA384}, {"SHA512", Algo::kSHA512},
      {"SHA512-224", Algo::kSHA512_224}, {"SHA512-256", Algo::kSHA512_256}};
  for (const auto& [n, a] : names) {
    if (n == name) {
      *out = a;
      return true;
    }
  }
  return false;
}

// Copies the digest into a new object, so handles made from the same state, as in clone, then run
// independently.
Value wrap(const Digest& d) { return Value::ofObject(digestType(), new DigestObj(d)); }

void natives(bind::Registry& r) {
  // The digest of an algorithm name ("SHA256"); a nil handle for an unknown name.
  r.fn("newState", [](std::string_view name) {
    Digest d{};
    if (!algoNamed(name, &d.algo)) return Value();
    init(d);
    return wrap(d);
  });
  r.fn("write", [](const Value& h, const Value& p) { write(digestOf(h), p); });
  r.fn("sum", [](const Value& h) { return bind::Bytes{finish(digestOf(h))}; });
  r.fn("clone", [](const Value& h) { return wrap(digestOf(h)); });
  r.fn("reset", [](const Value& h) { init(digestOf(h)); });
  r.fn("marshalState", marshalState);
  r.fn("unmarshalState", unmarshalState);
  r.fn("stateSize", stateSize);
}

// n bytes of the kernel's secure random source.
bind::Bytes randomBytes(int64_t n) {
  // A negative count is taken as zero and gives an empty result.
  std::string out(size_t(std::max<int64_t>(n, 0)), '\0');
  for (size_t got = 0; got < out.size();) {
    // getrandom may return fewer bytes than asked for, so each round requests only the rest,
    // placed after what has already arrived.
    ssize_t k = getrandom(out.data() + got, out.size() - got, 0);
    // A signal that interrupts the call is not a failure. This test must come before the next one,
    // which throws.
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
