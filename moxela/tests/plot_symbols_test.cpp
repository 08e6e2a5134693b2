// The plot package's table for scripts: its 78 entries and the wrapper of Renderable.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "moxela/bindings/symbols.h"

namespace moxela::testing {
namespace {

// The test finds the "plot" package in the table of script symbols and checks its names in three
// ways: the exact count, a sample that must be present and a few that must be absent. The count
// catches an entry added or dropped outside the sample, so it has to change along with the table.
TEST(PlotSymbols, TableHoldsTheFunctionsTypesConstantsAndWrapper) {
  const auto& all = bindings::SymbolNames();
  auto it = std::find_if(all.begin(), all.end(), [](const bindings::PackageInfo& p) { return p.name == "plot"; });
  // An assertion that stops the test, because the iterator is dereferenced on the next line.
  ASSERT_NE(it, all.end());
  std::vector<std::string> names = it->names;
  // binary_search needs sorted input. Sorting a copy leaves the shared table in its own order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names.size(), 78u);
  for (const char* name : {"CreateBarChart", "CreateBoxPlot", "CreateFunnelChart", "CreateGaugeChart",
                           "CreateKlineChart", "CreateLineChart", "CreatePieChart", "CreateRadarChart",
                           "CreateSankeyChart", "CreateScatterChart", "CreateThemeRiverChart", "CreateWordCloud",
                           "SaveHTML", "SavePNG", "HeatMapConfig", "Renderable", "_Renderable", "ThemeRiverAxisTypeTime",
                           "LabelPositionInsideBottomRight", "PositionTop", "ThemeWonderland", "WordCloudShapePin"}) {
    EXPECT_TRUE(std::binary_search(names.begin(), names.end(), std::string(name))) << name;
  }
  // The builders' chart type and the natives are not entries.
  for (const char* name : {"chart", "chartContent", "createBar", "saveHTML", "calendarOptions"})
    EXPECT_FALSE(std::binary_search(names.begin(), names.end(), std::string(name))) << name;
}

}  // namespace
}  // namespace moxela::testing
