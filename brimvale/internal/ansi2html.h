// Terminal colour to HTML: escapes text and turns SGR colour sequences into nested spans.
#pragma once

#include <string>
#include <string_view>

namespace brimvale {

// Escapes the five HTML-special characters (&, <, >, ", ').
std::string escape_html(std::string_view text);

// The background name ("light" or "dark") does not change the result; it is kept for callers
// that pass the pane's theme.
std::string ansi_to_html_with_bg(std::string_view text, std::string_view background);

}  // namespace brimvale
