// This file implements the HTML page around a chart. Every text from outside is escaped for its
// place: the title as HTML text, sizes and colours as CSS values inside an attribute, and
// everything inside the script as JSON text (with <, >, &, U+2028 and U+2029
// escaped), so no text can end the script or the element it sits in.
#include "platform/echarts/page.h"

#include <mutex>

#include "platform/echarts/assets.h"
#include "platform/echarts/chart.h"
#include "platform/echarts/escape.h"

namespace platform::echarts {

namespace {

std::mutex& hostMutex() {
  static std::mutex mu;
  return mu;
}

std::string& hostSetting() {
  static std::string host;
  return host;
}

void appendScript(std::string& out, const std::string& host, std::string_view file, std::string_view inlineText) {
  if (host.empty()) {
    out += "<script>";
    appendInlineScript(out, inlineText);
    out += "</script>\n";
    return;
  }
  out += "<script src=\"";
  appendHtmlEscaped(out, host);
  appendHtmlEscaped(out, file);
  out += "\"></script>\n";
}

void appendQuoted(std::string& out, std::string_view s) { Json::appendString(out, s); }

}  // namespace

void setScriptHost(std::string host) {
  if (!host.empty() && host.back() != '/') host += '/';
  std::lock_guard<std::mutex> lock(hostMutex());
  hostSetting() = std::move(host);
}

std::string scriptHost() {
  std::lock_guard<std::mutex> lock(hostMutex());
  return hostSetting();
}

void writePage(const Chart& chart, std::string& out) {
  const PageSettings& page = chart.page;
  const std::string host = scriptHost();

  out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
  appendHtmlEscaped(out, page.pageTitle);
  out += "</title>\n";
  appendScript(out, host, "echarts.min.js", echartsScript());
  if (chart.kind() == ChartKind::WordCloud) appendScript(out, host, "echarts-wordcloud.min.js", wordCloudScript());
  if (std::string_view theme = themeScript(page.theme); !theme.empty()) {
    // The theme is one of the known names, so it is safe inside the address.
    appendScript(out, host, "themes/" + page.theme + ".js", theme);
  }
  out +=
      "<style>\n"
      "body { margin: 0; }\n"
      ".container { display: flex; justify-content: center; align-items: center; }\n"
      ".item { margin: auto; }\n"
      "</style>\n</head>\n<body>\n<div class=\"container\">\n<div class=\"item\" id=\"";
  appendHtmlEscaped(out, page.chartId);
  out += "\" style=\"width:";
  appendHtmlEscaped(out, cssValue(page.width));
  out += ";height:";
  appendHtmlEscaped(out, cssValue(page.height));
  if (!page.backgroundColor.empty()) {
    out += ";background-color:";
    appendHtmlEscaped(out, cssValue(page.backgroundColor));
  }
  out += ";\"></div>\n</div>\n<script>\n\"use strict\";\n(function () {\n  var chart = echarts.init(document.getElementById(";
  appendQuoted(out, page.chartId);
  out += "), ";
  appendQuoted(out, page.theme);
  out += ", {renderer: ";
  appendQuoted(out, page.renderer);
  out += "});\n  var option = ";
  chart.writeOptions(out);
  out += ";\n  chart.setOption(option);\n})();\n</script>\n</body>\n</html>\n";
}

}  // namespace platform::echarts
