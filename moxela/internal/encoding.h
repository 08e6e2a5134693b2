// Text encodings of CSV files: detection of a block's encoding and streaming decoders into UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace moxela::internal {

// How the bytes of a file become UTF-8 text.
enum class Decoding : std::uint8_t { None, Big5, GB18030, UTF16 };

// The decoding an encoding name selects, by the first text it contains: "utf-8" none, "big5" Big5,
// "gb" GB18030, "utf-16" or "utf16" UTF-16; any other name none. The name is used as given.
Decoding decodingForName(std::string_view name);

// The encoding of a file's first block: "utf-8", "utf-16le" or "utf-16be" from a byte-order mark,
// "utf-8" for a valid UTF-8 block, else the statistical detector's top candidate lower-cased.
// Empty when the detector finds nothing; `detectorError` then holds its reason.
std::string detectBlockEncoding(std::string_view block, std::string* detectorError = nullptr);

// Decodes a stream chunk by chunk. Bytes that cannot be decoded become U+FFFD, consuming as many bytes as
// Go's decoders do; a sequence cut at a chunk's end waits for the next chunk.
class TextDecoder {
 public:
  explicit TextDecoder(Decoding decoding);
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  // Appends the decoded text of `in` (after any bytes kept from the previous chunk) to out.
  // With atEnd, a cut sequence at the end becomes U+FFFD.
  void decode(std::string_view in, bool atEnd, std::string& out);
  Decoding decoding() const { return decoding_; }

 private:
  void decodeUTF16(std::string_view in, bool atEnd, std::string& out);
  void decodeIconv(std::string_view in, bool atEnd, std::string& out);
  // Bytes an undecodable sequence at s takes (Go's rule for the decoding); 0 when more input is needed.
  std::size_t invalidLength(std::string_view s, bool atEnd) const;

  Decoding decoding_;
  std::string pending_;  // bytes of a sequence cut at the previous chunk's end
  void* iconv_ = nullptr;
  bool started_ = false;  // the UTF-16 byte-order mark is looked for only at the start
  bool bigEndian_ = false;
};

// The whole of `in` decoded.
std::string decodeText(Decoding decoding, std::string_view in);

}  // namespace moxela::internal
