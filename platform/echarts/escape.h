// Escaping of the texts that reach a chart page, each for the place where it lands.
#pragma once

#include <string>
#include <string_view>

namespace platform::echarts {

// Text between tags and attribute values in double quotes: & < > " ' become character references.
void appendHtmlEscaped(std::string& out, std::string_view text);
std::string htmlEscaped(std::string_view text);

// A CSS value inside a style attribute: letters, digits, blanks and . % # ( ) , - + stay; every
// other character becomes a CSS hex escape, so no value can end its declaration or the attribute.
std::string cssValue(std::string_view value);

// A script's text inlined in a <script> element: "</script" and "<!--" in any letter case are
// broken up so the text cannot end the element early.
void appendInlineScript(std::string& out, std::string_view script);

// "file://" and the absolute path with every byte outside the unreserved set and '/' written
// as %XX.
std::string fileUrl(std::string_view absolutePath);

}  // namespace platform::echarts
