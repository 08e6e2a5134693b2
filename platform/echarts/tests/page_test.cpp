// Tests of the chart page: escaping of every outside text for where it lands, the option
// document's layout and numbers, and the scripts a page carries.
#include <gtest/gtest.h>

#include <string>

#include "platform/echarts/assets.h"
#include "platform/echarts/chart.h"
#include "platform/echarts/escape.h"
#include "platform/echarts/page.h"

namespace platform::echarts {
namespace {

// Checks that text from outside stays plain data wherever a chart page puts it, and that the page
// carries the right scripts. The first tests call each escaping function alone, the next ones
// compare the option document as exact JSON, and the last ones search a whole rendered page. The
// script host is process-wide state, so the test that sets it has to put it back.
TEST(EscapeTest, HtmlTextAndAttributes) {
  EXPECT_EQ(htmlEscaped(R"(<b>"Tom" & 'Jerry'</b>)"), "&lt;b&gt;&#34;Tom&#34; &amp; &#39;Jerry&#39;&lt;/b&gt;");
  EXPECT_EQ(htmlEscaped("plain"), "plain");
}

// A risky character becomes a backslash, its hex code and a space. The space ends the code: in
// "\3b background" the letter b is itself a hex digit and would otherwise be read as part of it.
TEST(EscapeTest, CssValuesCannotLeaveTheirDeclaration) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"900px", "900px"},
      {"rgb(1, 2, 3)", "rgb(1, 2, 3)"},
      {"#FFF", "#FFF"},
      {"50%", "50%"},
      {"red;background:url(x)", "red\\3b background\\3a url(x)"},
      {"1px\"><script>", "1px\\22 \\3e \\3c script\\3e "},
      {"a}b{", "a\\7d b\\7b "},
  };
  for (const Case& c : cases) EXPECT_EQ(cssValue(c.in), c.out) << c.in;
}

// A script element ends at "</script" in either case, even inside a string. In a JavaScript string
// "\/" still means "/", so the value is unchanged, and a harmless "<b>" is left alone.
TEST(EscapeTest, InlineScriptsCannotEndTheirElement) {
  std::string out;
  appendInlineScript(out, "a='</script><script>x</SCRIPT>'; b='<!--'; c='<b>'");
  EXPECT_EQ(out, "a='<\\/script><script>x<\\/SCRIPT>'; b='<\\!--'; c='<b>'");
}

// Slashes stay as separators, while '#' and '?' would start a fragment or query if left bare. Text
// outside ASCII is encoded byte by byte, so the two UTF-8 bytes of one letter give two escapes.
TEST(EscapeTest, FileUrlsArePercentEncoded) {
  EXPECT_EQ(fileUrl("/tmp/a b/c#d?e%f.html"), "file:///tmp/a%20b/c%23d%3Fe%25f.html");
  EXPECT_EQ(fileUrl("/tmp/\xC3\xA9.html"), "file:///tmp/%C3%A9.html");
  EXPECT_EQ(fileUrl("/x/'\");alert(1)//.html"), "file:///x/%27%22%29%3Balert%281%29//.html");
}

// The title is set last yet comes first in the output, so the order does not depend on the calls.
// NaN becomes null because JSON has no such number, and negative zero keeps its sign.
TEST(OptionDocumentTest, KeysInFixedOrderAndGoNumbers) {
  Chart c(ChartKind::Bar);
  c.animation = false;
  c.page.backgroundColor = "white";
  c.colors = {"#4A90E2"};
  Json& s = c.addSeries("bar", "s1");
  Json data = Json::array();
  data.push(Json::f32(3.3f));
  data.push(1.0);
  data.push(-0.0);
  data.push(1e21);
  data.push(std::numeric_limits<double>::quiet_NaN());
  data.push(int64_t(7));
  s.set("data", std::move(data));
  c.legend.set("show", true);
  c.title.set("text", "T");
  EXPECT_EQ(c.optionJSON(),
            R"({"title":{"text":"T"},"legend":{"show":true},"xAxis":[{}],"yAxis":[{}],)"
            R"("series":[{"type":"bar","name":"s1","data":[3.3,1,-0,1e+21,null,7]}],)"
            R"("color":["#4A90E2"],"backgroundColor":"white","animation":false})");
  // Float32 values print as Go prints a float32, not as their widened double.
  EXPECT_EQ(Json::f32(3.0f * 1.1f).dump(), "3.3000002");
  // Given as a double, 3.3f shows its widened digits; the same value through Json::f32 printed as
  // 3.3 in the data above.
  EXPECT_EQ(Json(double(3.3f)).dump(), "3.299999952316284");
}

TEST(OptionDocumentTest, PaletteOnlyUnderTheWhiteTheme) {
  Chart c(ChartKind::Pie);
  c.colors = {"#111111"};
  EXPECT_NE(c.optionJSON().find("\"color\""), std::string::npos);
  c.page.theme = "chalk";
  EXPECT_EQ(c.optionJSON().find("\"color\""), std::string::npos);
  EXPECT_EQ(c.optionJSON(), R"({"series":[]})");
}

TEST(PageTest, OutsideTextsAreEscapedWhereTheyLand) {
  Chart c(ChartKind::Line);
  c.page.pageTitle = "</title><script>alert(1)</script>";
  c.page.width = "100px\" onload=\"alert(1)";
  c.page.backgroundColor = "red;}</style>";
  c.page.theme = "x\"</script>";
  c.title.set("text", "</script><script>alert(2)</script>\u2028");
  c.addSeries("line", "a&b<c>");
  std::string page = c.renderContent();
  EXPECT_NE(page.find("<title>&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;</title>"), std::string::npos);
  // The double space after "\22" is right: the first space ends the escape, the second comes from
  // the width text.
  EXPECT_NE(page.find("style=\"width:100px\\22  onload\\3d \\22 alert(1);height:500px;background-color:red\\3b \\7d "
                      "\\3c \\2f style\\3e ;\""),
            std::string::npos)
      << page.substr(page.find("<body>"));
  EXPECT_NE(page.find(R"("text":"\u003c/script\u003e\u003cscript\u003ealert(2)\u003c/script\u003e\u2028")"),
            std::string::npos);
  EXPECT_NE(page.find(R"("name":"a\u0026b\u003cc\u003e")"), std::string::npos);
  EXPECT_NE(page.find(R"(, "x\"\u003c/script\u003e", {renderer: "canvas"})"), std::string::npos);
  // Only the library's own scripts and the chart's script: nothing the texts added.
  size_t scripts = 0;
  // The unknown theme name adds no script element, so two remain.
  for (size_t at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1)) ++scripts;
  EXPECT_EQ(scripts, 2u);
}

TEST(PageTest, ScriptsAreEmbeddedUnlessAHostIsSet) {
  Chart cloud(ChartKind::WordCloud);
  cloud.page.theme = "macarons";
  std::string page = cloud.renderContent();
  EXPECT_EQ(page.find("<script src="), std::string::npos);
  // The first 200 characters stand for the whole script.
  EXPECT_NE(page.find(std::string(echartsScript().substr(0, 200))), std::string::npos);
  EXPECT_NE(page.find(std::string(wordCloudScript().substr(0, 200))), std::string::npos);
  EXPECT_NE(page.find(std::string(themeScript("macarons").substr(0, 200))), std::string::npos);

  setScriptHost("https://assets.example/echarts");
  std::string hosted = cloud.renderContent();
  // Reset right after rendering, so that later tests embed their scripts again.
  setScriptHost("");
  EXPECT_NE(hosted.find(R"(<script src="https://assets.example/echarts/echarts.min.js"></script>)"), std::string::npos);
  EXPECT_NE(hosted.find(R"(<script src="https://assets.example/echarts/echarts-wordcloud.min.js"></script>)"),
            std::string::npos);
  EXPECT_NE(hosted.find(R"(<script src="https://assets.example/echarts/themes/macarons.js"></script>)"),
            std::string::npos);
  // The small size shows that no library text was embedded besides the links.
  EXPECT_LT(hosted.size(), 10000u);
}

TEST(PageTest, EveryThemeHasAScript) {
  EXPECT_EQ(themeNames().size(), 12u);
  for (std::string_view name : themeNames()) {
    std::string_view script = themeScript(name);
    EXPECT_NE(script.find("registerTheme"), std::string_view::npos) << name;
  }
  EXPECT_TRUE(themeScript("white").empty());
  EXPECT_TRUE(themeScript("dark").empty());
  EXPECT_TRUE(themeScript("../x").empty());
}

}  // namespace
}  // namespace platform::echarts
