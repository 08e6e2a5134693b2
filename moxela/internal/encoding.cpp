// This file implements encoding detection (byte-order marks, UTF-8 check, uchardet) and the decoders into UTF-8.
#include "moxela/internal/encoding.h"

#include <iconv.h>
#include <uchardet.h>

#include <cerrno>
#include <cctype>

#include "govalue/utf8.h"

namespace moxela::internal {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// Tries the names in order and returns the first converter that opens, or iconv_t(-1) when none
// does. The caller closes it.
iconv_t openIconv(Decoding d) {
  const char* names[2] = {nullptr, nullptr};
  if (d == Decoding::Big5) {
    // The web's Big5 is the Hong Kong superset; plain BIG5 when this system's iconv lacks it.
    names[0] = "BIG5-HKSCS";
    names[1] = "BIG5";
  } else {
    names[0] = "GB18030";
  }
  for (const char* n : names) {
    if (!n) continue;
    iconv_t cd = iconv_open("UTF-8", n);
    if (cd != iconv_t(-1)) return cd;
  }
  return iconv_t(-1);
}

}  // namespace

// Matches parts of the name, case-sensitively, so names must be in lower case, as
// detectBlockEncoding returns them. "gb" covers gbk, gb2312 and gb18030. "utf-16le" and "utf-16be"
// give the same result, since the decoder takes the byte order from the mark. Names that match
// nothing pass through undecoded.
Decoding decodingForName(std::string_view name) {
  if (contains(name, "utf-8")) return Decoding::None;
  if (contains(name, "big5")) return Decoding::Big5;
  if (contains(name, "gb")) return Decoding::GB18030;
  if (contains(name, "utf-16") || contains(name, "utf16")) return Decoding::UTF16;
  return Decoding::None;
}

// Goes from certain to uncertain: marks, then valid UTF-8, then the statistical detector. An empty
// block is valid UTF-8 and never reaches the detector. On failure the name is empty; detectorError
// is written only then, so it keeps its earlier content on success.
std::string detectBlockEncoding(std::string_view block, std::string* detectorError) {
  auto starts = [&](std::string_view p) { return block.substr(0, p.size()) == p; };
  if (starts("\xEF\xBB\xBF")) return "utf-8";
  if (starts("\xFF\xFE")) return "utf-16le";
  if (starts("\xFE\xFF")) return "utf-16be";
  if (govalue::utf8::Valid(block)) return "utf-8";
  uchardet_t ud = uchardet_new();
  std::string name;
  if (uchardet_handle_data(ud, block.data(), block.size()) != 0) {
    if (detectorError) *detectorError = "charset detector failed on the data";
  } else {
    uchardet_data_end(ud);
    const char* cs = uchardet_get_charset(ud);
    // The charset string belongs to the detector, so it is copied before uchardet_delete.
    name = cs ? cs : "";
    if (name.empty() && detectorError) *detectorError = "no charset detected";
  }
  uchardet_delete(ud);
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

TextDecoder::TextDecoder(Decoding decoding) : decoding_(decoding) {
  if (decoding_ == Decoding::Big5 || decoding_ == Decoding::GB18030) {
    iconv_t cd = openIconv(decoding_);
    // When no converter opens, iconv_ stays unset and decodeIconv passes the bytes through.
    if (cd != iconv_t(-1)) iconv_ = cd;
  }
}

TextDecoder::~TextDecoder() {
  if (iconv_) iconv_close(static_cast<iconv_t>(iconv_));
}

void TextDecoder::decode(std::string_view in, bool atEnd, std::string& out) {
  switch (decoding_) {
    case Decoding::None:
      out.append(in);
      return;
    case Decoding::UTF16:
      decodeUTF16(in, atEnd, out);
      return;
    default:
      decodeIconv(in, atEnd, out);
      return;
  }
}

// Decodes two-byte units, carrying an unfinished unit or surrogate pair in pending_ to the next
// call. Unpaired surrogates and an odd last byte each become U+FFFD.
void TextDecoder::decodeUTF16(std::string_view in, bool atEnd, std::string& out) {
  std::string joined;
  if (!pending_.empty()) {
    joined = pending_ + std::string(in);
    pending_.clear();
    in = joined;
  }
  std::size_t i = 0;
  if (!started_) {
    // A single byte cannot show whether a mark is there, so the decision waits for the second.
    if (in.size() < 2 && !atEnd) {
      pending_.assign(in);
      return;
    }
    started_ = true;
    if (in.substr(0, 2) == "\xFE\xFF") {
      bigEndian_ = true;
      i = 2;
    } else if (in.substr(0, 2) == "\xFF\xFE") {
      i = 2;
    }
  }
  auto unit = [&](std::size_t at) {
    auto a = static_cast<unsigned char>(in[at]), b = static_cast<unsigned char>(in[at + 1]);
    return bigEndian_ ? std::uint32_t(a) << 8 | b : std::uint32_t(b) << 8 | a;
  };
  out.reserve(out.size() + in.size());
  while (i < in.size()) {
    if (i + 1 >= in.size()) {
      if (!atEnd) break;
      out.append(kReplacement);
      i = in.size();
      break;
    }
    std::uint32_t u = unit(i);
    if (u < 0xD800 || u >= 0xE000) {
      govalue::utf8::AppendRune(out, govalue::utf8::Rune(u));
      i += 2;
    } else if (u < 0xDC00) {
      // A high surrogate needs the two bytes after it. If they have not all arrived, the pair is
      // left for the next call.
      if (i + 3 >= in.size() && !atEnd) break;
      if (i + 3 < in.size()) {
        std::uint32_t lo = unit(i + 2);
        if (lo >= 0xDC00 && lo < 0xE000) {
          // Each surrogate carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
          // 0x1F600.
          govalue::utf8::AppendRune(out, govalue::utf8::Rune(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00)));
          i += 4;
          continue;
        }
      }
      out.append(kReplacement);
      // Skips only the high surrogate, so the unit after it is decoded by itself: D83D 0041 gives
      // U+FFFD and "A".
      i += 2;
    } else {
      out.append(kReplacement);
      i += 2;
    }
  }
  // Holds at most 3 bytes: a high surrogate and half of the next unit. It is empty after a call
  // with atEnd.
  pending_.assign(in.substr(std::min(i, in.size())));
}

// How many bytes one U+FFFD replaces where iconv stopped, or 0 when more input is needed to tell,
// which happens only before the end. s must not be empty.
std::size_t TextDecoder::invalidLength(std::string_view s, bool atEnd) const {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned c0 = b(0);
  if (c0 < 0x81 || c0 == 0xFF) return 1;
  if (s.size() < 2) return atEnd ? 1 : 0;
  unsigned c1 = b(1);
  if (decoding_ == Decoding::Big5) {
    if ((c1 >= 0x40 && c1 < 0x7F) || (c1 >= 0xA1 && c1 < 0xFF)) return 2;
    // An ASCII byte after a bad lead byte is kept as text: for A4 20 only A4 is replaced and the
    // space survives.
    return c1 < 0x80 ? 1 : 2;
  }
  if ((c1 >= 0x40 && c1 < 0x7F) || (c1 >= 0x80 && c1 < 0xFF)) return 2;
  // A second byte in this range can begin a four-byte GB18030 sequence. If the third or fourth
  // byte does not fit, only the first is skipped and decoding resumes at the second.
  if (c1 >= 0x30 && c1 < 0x40) {
    if (s.size() < 4) return atEnd ? 1 : 0;
    if (b(2) < 0x81 || b(2) == 0xFF) return 1;
    if (b(3) < 0x30 || b(3) >= 0x3A) return 1;
    return 4;
  }
  return 1;
}

void TextDecoder::decodeIconv(std::string_view in, bool atEnd, std::string& out) {
  std::string joined;
  if (!pending_.empty()) {
    joined = pending_ + std::string(in);
    pending_.clear();
    in = joined;
  }
  if (!iconv_) {  // no converter on this system: keep the bytes as they are
    out.append(in);
    return;
  }
  auto cd = static_cast<iconv_t>(iconv_);
  std::size_t pos = 0;
  std::size_t base = out.size();
  // A first guess at the room needed, enlarged by grow when short. For 100 bytes it is 216, while
  // 50 two-byte characters of three UTF-8 bytes each take 150.
  out.resize(base + in.size() * 2 + 16);
  char* outPtr = out.data() + base;
  std::size_t outLeft = out.size() - base;
  auto grow = [&] {
    // Resizing may move the buffer, so the write position is kept as an offset and the pointer
    // rebuilt from it.
    std::size_t used = std::size_t(outPtr - out.data());
    out.resize(out.size() * 2 + 64);
    outPtr = out.data() + used;
    outLeft = out.size() - used;
  };
  auto put = [&](std::string_view text) {
    while (outLeft < text.size()) grow();
    std::copy(text.begin(), text.end(), outPtr);
    outPtr += text.size();
    outLeft -= text.size();
  };
  while (pos < in.size()) {
    char* inPtr = const_cast<char*>(in.data() + pos);
    std::size_t inLeft = in.size() - pos;
    std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // iconv leaves inLeft at the first byte it did not convert, so pos marks the bad or cut
    // sequence, and output written so far stays.
    pos = in.size() - inLeft;
    if (r != std::size_t(-1)) break;
    if (errno == E2BIG) {
      grow();
      continue;
    }
    std::size_t skip = invalidLength(in.substr(pos), atEnd);
    if (skip == 0) {  // cut at the chunk's end: wait for more
      pending_.assign(in.substr(pos));
      break;
    }
    // Puts the converter back in its initial state before decoding resumes behind the skipped
    // bytes.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    put(kReplacement);
    pos += skip;
  }
  // The converter may still hold output; a call without input makes it write that out.
  if (atEnd) {
    while (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == std::size_t(-1) && errno == E2BIG) grow();
  }
  // Cuts off the unused room, leaving the earlier content of out followed by the new text.
  out.resize(std::size_t(outPtr - out.data()));
}

std::string decodeText(Decoding decoding, std::string_view in) {
  TextDecoder d(decoding);
  std::string out;
  d.decode(in, true, out);
  return out;
}

}  // namespace moxela::internal
