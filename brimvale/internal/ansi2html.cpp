// Terminal colour to HTML: escapes text and turns SGR colour sequences into nested spans.
#include "brimvale/internal/ansi2html.h"

#include <charconv>

namespace brimvale {
namespace {

void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
}

// Class for an opening parameter, or "" when the parameter does not open a span.
std::string class_for(std::string_view p) {
  if (p == "1") return "ansi-bold";
  if (p == "2") return "ansi-dim";
  if (p == "3") return "ansi-italic";
  if (p == "4") return "ansi-underline";
  // Only the exact decimal spellings count: "030" or "01" are ignored.
  if (p.size() == 2 && (p[0] == '3' || p[0] == '9') && p[1] >= '0' && p[1] <= '7') return "ansi-fg-" + std::string(p);
  if (p.size() == 2 && p[0] == '4' && p[1] >= '0' && p[1] <= '7') return "ansi-bg-" + std::string(p);
  if (p.size() == 3 && p[0] == '1' && p[1] == '0' && p[2] >= '0' && p[2] <= '7') return "ansi-bg-" + std::string(p);
  return {};
}

// These codes end bold or dim, italic, underline, foreground and background. The caller treats
// them alike: each closes the innermost open span.
bool closes_one(std::string_view p) { return p == "22" || p == "23" || p == "24" || p == "39" || p == "49"; }

// Length of an SGR sequence "\x1b[<digits and ;>m" starting at i, or 0.
std::size_t sgr_length(std::string_view text, std::size_t i) {
  // The shortest match is four characters (escape, bracket, one digit, "m"); this bound also keeps
  // the reads below inside the text.
  if (i + 2 >= text.size() || text[i] != '\x1b' || text[i + 1] != '[') return 0;
  std::size_t j = i + 2;
  while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';')) ++j;
  // At least one parameter character is required, so a bare "\x1b[m" is not recognised and stays
  // in the text.
  if (j == i + 2 || j >= text.size() || text[j] != 'm') return 0;
  return j + 1 - i;
}

}  // namespace

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped(out, text);
  return out;
}

// Copies text lazily: `copied` marks the end of the last recognised sequence, and the text from
// there is escaped and written when the next one is found or the input ends.
std::string ansi_to_html_with_bg(std::string_view text, std::string_view /*background*/) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  int open = 0;
  std::size_t copied = 0;
  for (std::size_t i = text.find('\x1b'); i != std::string_view::npos; i = text.find('\x1b', i)) {
    std::size_t len = sgr_length(text, i);
    if (len == 0) {
      // Steps past this escape character only; `copied` stays put, so the unrecognised sequence is
      // written out later as ordinary text.
      ++i;
      continue;
    }
    append_escaped(out, text.substr(copied, i - copied));
    // Drops the two leading characters and the final "m": "\x1b[1;31m" has length 7 and leaves the
    // 4 characters "1;31".
    std::string_view params = text.substr(i + 2, len - 3);
    std::size_t start = 0;
    // The bound is inclusive so that a trailing ";" yields one last empty parameter, which matches
    // nothing below.
    while (start <= params.size()) {
      std::size_t semi = params.find(';', start);
      std::size_t end = semi == std::string_view::npos ? params.size() : semi;
      std::string_view p = params.substr(start, end - start);
      if (p == "0") {
        for (; open > 0; --open) out += "</span>";
      } else if (closes_one(p)) {
        // With no span open, a closing code is dropped rather than producing a stray end tag.
        if (open > 0) {
          out += "</span>";
          --open;
        }
      } else if (std::string cls = class_for(p); !cls.empty()) {
        out += "<span class='";
        out += cls;
        out += "'>";
        ++open;
      }
      if (semi == std::string_view::npos) break;
      start = semi + 1;
    }
    i += len;
    copied = i;
  }
  append_escaped(out, text.substr(copied));
  // Closes what the text left open, so the returned fragment is balanced.
  for (; open > 0; --open) out += "</span>";
  return out;
}

}  // namespace brimvale
