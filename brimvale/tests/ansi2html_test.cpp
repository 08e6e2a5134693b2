// Tests of terminal colour to HTML conversion.
#include <gtest/gtest.h>

#include "brimvale/internal/ansi2html.h"

namespace brimvale {
namespace {

// Feeds terminal text through ansi_to_html_with_bg and compares the HTML exactly, so span order,
// class names and quoting are all pinned. A table covers the sequences and the escaping, and a
// second test checks that the background argument leaves the result alone.
TEST(AnsiToHtml, ConvertsSequencesAndEscapesText) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // Closing codes pop the innermost span whatever its kind: in the row for 22, red closes and "b"
  // stays bold. Parameters match as written, so 01 does not open bold. In 38;5;4 the parts are
  // read one by one: 38 and 5 do nothing and 4 opens an underline.
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"plain text unchanged", "a\tb\nc\r", "a\tb\nc\r"},
      {"five specials escaped", "<b> & \"q\" 'x'", "&lt;b&gt; &amp; &#34;q&#34; &#39;x&#39;"},
      {"bold red then reset", "\x1b[1;31mERR\x1b[0m!",
       "<span class='ansi-bold'><span class='ansi-fg-31'>ERR</span></span>!"},
      {"unclosed green closed at end", "\x1b[32mok", "<span class='ansi-fg-32'>ok</span>"},
      {"39 with nothing open", "\x1b[39mx", "x"},
      {"22 closes the most recent", "\x1b[1m\x1b[31ma\x1b[22mb",
       "<span class='ansi-bold'><span class='ansi-fg-31'>a</span>b</span>"},
      {"reset with nothing open", "\x1b[0mx", "x"},
      {"bright and backgrounds", "\x1b[97;100;47mz",
       "<span class='ansi-fg-97'><span class='ansi-bg-100'><span class='ansi-bg-47'>z</span></span></span>"},
      {"dim italic underline", "\x1b[2;3;4m.",
       "<span class='ansi-dim'><span class='ansi-italic'><span class='ansi-underline'>.</span></span></span>"},
      {"ignored parameters", "\x1b[5;7;00;01;;108;38mx", "x"},
      {"256-colour: only 4 is recognised", "\x1b[38;5;4mx", "<span class='ansi-underline'>x</span>"},
      {"no parameters stays", "\x1b[mx", "\x1b[mx"},
      {"cursor sequence stays", "\x1b[2Jx", "\x1b[2Jx"},
      {"escape at end stays", "x\x1b", "x\x1b"},
      {"escaped text inside spans", "\x1b[31m<&>", "<span class='ansi-fg-31'>&lt;&amp;&gt;</span>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ansi_to_html_with_bg(c.in, "dark"), c.out) << c.name;
  }
}

// An unknown name such as "other" must match "dark" as well, on text that mixes spans, a reset and
// escaping.
TEST(AnsiToHtml, BackgroundNameDoesNotChangeTheResult) {
  std::string text = "\x1b[1;33mwarn\x1b[0m <x>";
  EXPECT_EQ(ansi_to_html_with_bg(text, "light"), ansi_to_html_with_bg(text, "dark"));
  EXPECT_EQ(ansi_to_html_with_bg(text, "other"), ansi_to_html_with_bg(text, "dark"));
}

}  // namespace
}  // namespace brimvale
