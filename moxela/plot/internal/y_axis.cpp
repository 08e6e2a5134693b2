// This file implements the y-axis set-up of the cartesian web charts: a category axis for text
// data, a value axis for numbers, and the converters from lists to series values.
#include <cmath>
#include <set>

#include "govalue/strconv.h"
#include "moxela/plot/internal/chart_options.h"

namespace moxela::plot::internal {

namespace {

// Decides whether list data needs a category or a value axis, and supplies the functions that turn
// a list into matching series values. Given categories settle the question; otherwise one
// non-empty text that does not parse as a number, in any list, makes the axis categorical for all
// of them. ApplyYAxis then writes the axis into the chart and returns converters that share one
// index from text to position. Builders must pass their lists through these converters so that the
// values fit the axis.
bool readsAsNumber(const std::string& text) { return govalue::strconv::ParseFloat(text, 64).ok(); }

// Empty strings do not count as text, so "1", "", "2" stays numeric while "1", "x" does not.
bool holdsCategoricalText(IDataList* list) {
  for (const std::string& s : list->ToStringSlice())
    if (!s.empty() && !readsAsNumber(s)) return true;
  return false;
}

// Keeps the order of first appearance across the lists: {b, a} and {a, c} give b, a, c. In a list
// with missing texts, the empty string becomes a category as well.
std::vector<std::string> collectCategories(std::span<IDataList* const> data) {
  std::vector<std::string> categories;
  // The set holds its own copies, so a text can be moved into the result once it has been
  // inserted.
  std::set<std::string, std::less<>> seen;
  for (IDataList* list : data)
    for (std::string& s : list->ToStringSlice())
      if (seen.insert(s).second) categories.push_back(std::move(s));
  return categories;
}

}  // namespace

YAxis ApplyYAxis(Chart& chart, const YAxisSettings& settings, std::vector<std::string>* categories,
                 std::span<IDataList* const> data) {
  const std::optional<double>& min = settings.YAxisMin;
  const std::optional<double>& max = settings.YAxisMax;
  std::vector<std::string> inUse;
  bool isCategory = false;
  // Given categories win without a look at the data, even if all of it is numeric.
  if (categories && !categories->empty()) {
    isCategory = true;
    inUse = *categories;
  } else {
    for (IDataList* list : data) {
      if (holdsCategoricalText(list)) {
        isCategory = true;
        break;
      }
    }
    if (isCategory) inUse = collectCategories(data);
  }

  Json axis = Json::object();
  axis.set("name", settings.YAxisName);
  if (isCategory) {
    axis.set("type", "category");
    axis.set("data", Json::strings(inUse));
    // Bounds on a category axis are positions, so 3 categories run from 0 to 2 and all of them are
    // shown.
    if (!min && !max) {
      axis.set("min", 0);
      axis.set("max", int64_t(inUse.size()) - 1);
    }
  } else {
    axis.set("type", "value");
    if (min) axis.set("min", *min);
    if (max) axis.set("max", *max);
  }
  if (settings.YAxisSplitNumber) axis.set("splitNumber", *settings.YAxisSplitNumber);
  if (!settings.YAxisFormatter.empty())
    axis.set("axisLabel", Json(Json::Object{{"formatter", Json(settings.YAxisFormatter)}}));
  // Replaces the whole axis; anything a builder wants to add must be set afterwards.
  chart.firstYAxis() = std::move(axis);

  YAxis result;
  result.isCategory = isCategory;
  if (isCategory) {
    // If a given category is repeated, its last position wins: a, b, a maps a to 2.
    for (size_t i = 0; i < inUse.size(); ++i) result.categoryIndex[inUse[i]] = int64_t(i);
    // The converters share ownership of this copy, so they stay valid after the returned YAxis is
    // moved or destroyed.
    auto index = std::make_shared<const std::map<std::string, int64_t>>(result.categoryIndex);
    result.numbers = [index](IDataList* list) {
      std::vector<double> out;
      for (const std::string& s : list->ToStringSlice()) {
        auto it = index->find(s);
        // NaN keeps one number per element, so the following values do not slip to the wrong x
        // position.
        out.push_back(it == index->end() ? std::nan("") : double(it->second));
      }
      return out;
    };
    result.items = [index](IDataList* list) {
      Json items = Json::array();
      for (const std::string& s : list->ToStringSlice()) {
        Json item = Json::object();
        // An unknown text leaves the item empty but still in place, for the same reason.
        if (auto it = index->find(s); it != index->end()) item.set("value", double(it->second));
        items.push(std::move(item));
      }
      return items;
    };
  } else {
    result.numbers = [](IDataList* list) { return list->ToF64Slice(); };
    result.items = [](IDataList* list) {
      Json items = Json::array();
      for (double x : list->ToF64Slice()) items.push(Json(Json::Object{{"value", Json(x)}}));
      return items;
    };
  }
  // Comes last because it empties inUse. On a value axis the caller's list stays empty.
  if (categories) *categories = std::move(inUse);
  return result;
}

}  // namespace moxela::plot::internal
