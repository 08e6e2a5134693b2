// This file embeds the chart library's scripts (from npm, see platform/echarts/assets) and the
// themes into the program.
#include "platform/echarts/assets.h"

#include <array>

// Each file becomes a symbol pair <name>_start / <name>_end in read-only data.
#define ECHARTS_EMBED(name, path)                                   \
  asm(".section .rodata\n.global " #name "_start\n.balign 16\n" #name \
      "_start:\n.incbin \"" path "\"\n.global " #name "_end\n" #name "_end:\n.byte 0\n.previous\n")

// The path is spliced from adjacent string literals, so ECHARTS_NODE_MODULES must itself expand to
// a quoted literal. The assembler reads the file during the build, and a missing one stops it
// there.
ECHARTS_EMBED(brimvale_echarts, ECHARTS_NODE_MODULES "/echarts/dist/echarts.min.js");
ECHARTS_EMBED(brimvale_wordcloud, ECHARTS_NODE_MODULES "/echarts-wordcloud/dist/echarts-wordcloud.min.js");
ECHARTS_EMBED(brimvale_theme_infographic, ECHARTS_NODE_MODULES "/echarts/theme/infographic.js");
ECHARTS_EMBED(brimvale_theme_macarons, ECHARTS_NODE_MODULES "/echarts/theme/macarons.js");
ECHARTS_EMBED(brimvale_theme_roma, ECHARTS_NODE_MODULES "/echarts/theme/roma.js");
ECHARTS_EMBED(brimvale_theme_shine, ECHARTS_NODE_MODULES "/echarts/theme/shine.js");
ECHARTS_EMBED(brimvale_theme_vintage, ECHARTS_NODE_MODULES "/echarts/theme/vintage.js");
// The theme names the package does not ship, all in one script of our own.
ECHARTS_EMBED(brimvale_own_themes, ECHARTS_THEME_DIR "/brimvale-themes.js");

// C linkage keeps the names unmangled, so they match the assembler's labels. They are arrays
// because a label is the address of the bytes themselves; a pointer declaration would load the
// script's first bytes as an address.
#define ECHARTS_DECLARE(name) extern "C" const char name##_start[], name##_end[];
ECHARTS_DECLARE(brimvale_echarts)
ECHARTS_DECLARE(brimvale_wordcloud)
ECHARTS_DECLARE(brimvale_theme_infographic)
ECHARTS_DECLARE(brimvale_theme_macarons)
ECHARTS_DECLARE(brimvale_theme_roma)
ECHARTS_DECLARE(brimvale_theme_shine)
ECHARTS_DECLARE(brimvale_theme_vintage)
ECHARTS_DECLARE(brimvale_own_themes)

namespace platform::echarts {

namespace {

// The length is the distance between the two labels, which leaves out the zero byte placed after
// the end label. It has to be a macro, since it pastes the label names together.
#define ECHARTS_VIEW(name) std::string_view(name##_start, size_t(name##_end - name##_start))

struct Theme {
  std::string_view name;
  std::string_view script;
};

// Several names may share one script: "chalk" and "walden" both yield the whole of
// brimvale_own_themes. A new entry needs the size raised here and in themeNames().
const std::array<Theme, 12>& themes() {
  static const std::array<Theme, 12> all = {{
      {"chalk", ECHARTS_VIEW(brimvale_own_themes)},
      {"essos", ECHARTS_VIEW(brimvale_own_themes)},
      {"infographic", ECHARTS_VIEW(brimvale_theme_infographic)},
      {"macarons", ECHARTS_VIEW(brimvale_theme_macarons)},
      {"purple-passion", ECHARTS_VIEW(brimvale_own_themes)},
      {"roma", ECHARTS_VIEW(brimvale_theme_roma)},
      {"romantic", ECHARTS_VIEW(brimvale_own_themes)},
      {"shine", ECHARTS_VIEW(brimvale_theme_shine)},
      {"vintage", ECHARTS_VIEW(brimvale_theme_vintage)},
      {"walden", ECHARTS_VIEW(brimvale_own_themes)},
      {"westeros", ECHARTS_VIEW(brimvale_own_themes)},
      {"wonderland", ECHARTS_VIEW(brimvale_own_themes)},
  }};
  return all;
}

}  // namespace

std::string_view echartsScript() { return ECHARTS_VIEW(brimvale_echarts); }
std::string_view wordCloudScript() { return ECHARTS_VIEW(brimvale_wordcloud); }

// Matches the exact, case-sensitive name. The view points into read-only program data, so it stays
// valid for the whole run.
std::string_view themeScript(std::string_view theme) {
  for (const Theme& t : themes())
    if (t.name == theme) return t.script;
  return {};
}

std::span<const std::string_view> themeNames() {
  // Static because the returned span refers to this array; filled once, on the first call, in the
  // table's order.
  static const std::array<std::string_view, 12> names = [] {
    std::array<std::string_view, 12> n;
    for (size_t i = 0; i < n.size(); ++i) n[i] = themes()[i].name;
    return n;
  }();
  return names;
}

}  // namespace platform::echarts
