// Tests of the displays: worked examples as golden text, ranges, the shortened view, pages, widths and colour.
#include <gtest/gtest.h>

#include <cstdlib>

#include "moxela/show.h"
#include "moxela/tests/read_test_support.h"

namespace moxela {
namespace {

using display::parseRange;
using testing::captured;
using testing::col;

// The end is exclusive: ints(0, 3) gives 0, 1, 2.
std::vector<Value> ints(int64_t from, int64_t to) {
  std::vector<Value> v;
  for (int64_t i = from; i < to; ++i) v.push_back(Value::Int(i));
  return v;
}

// The lines of a text, without their line breaks.
std::vector<std::string> lines(const std::string& s) {
  // A final line break adds no item, but a blank line does: "a\n\n" gives "a" and "". Displays
  // that close with a blank line therefore end in an empty item, which the size sums below count
  // as their last 1.
  std::vector<std::string> out;
  size_t p = 0;
  while (p < s.size()) {
    size_t nl = s.find('\n', p);
    if (nl == std::string::npos) nl = s.size();
    out.push_back(s.substr(p, nl - p));
    p = nl + 1;
  }
  return out;
}

// The horizontal rules are 80 wide, the width that the captured displays are laid out for.
const std::string kEq(80, '=');
const std::string kDash(80, '-');

// The member turns colour and log off before each test and restores the default configuration
// after it, so a test may change the configuration freely.
class Display : public ::testing::Test {
 protected:
  testing::PlainOutput plain_;
};

// One argument counts from the start, or from the end when negative: of 10 items, 3 gives 0 to 3
// and -3 gives 7 to 10. With two arguments they are start and end, a negative one again counting
// from the end, so 2, -1 gives 2 to 9. A nil end means the end of the data, and a third argument
// is ignored.
TEST_F(Display, RangeArguments) {
  struct Case {
    std::vector<Value> args;
    // The end e is exclusive and held within 0 to n, but the start is not capped at n: 12, 20 over
    // 10 items gives s=12, e=10. Users of the range must treat s >= e as empty.
    int64_t n, s, e;
    // Tells whether arguments were passed, not whether they were usable. An Int64, a float or a
    // string is not taken as a bound, so it leaves the default in place yet still sets this flag.
    bool hasArgs;
  } cases[] = {
      {{}, 10, 0, 10, false},
      {vals(3), 10, 0, 3, true},
      {vals(-3), 10, 7, 10, true},
      {vals(-30), 10, 0, 10, true},
      {vals(30), 10, 0, 10, true},
      {vals(2, -1), 10, 2, 9, true},
      {{Value::Int(2), Value()}, 10, 2, 10, true},
      {vals(5, 5), 10, 5, 5, true},
      {vals(-4, 100), 10, 6, 10, true},
      {vals(12, 20), 10, 12, 10, true},
      {{Value::Int64(3)}, 10, 0, 10, true},
      {{Value::Float64(3)}, 10, 0, 10, true},
      {{Value::String("2"), Value::Int(4)}, 10, 0, 4, true},
      {vals(1, 3, 5), 10, 1, 3, true},
  };
  for (const auto& c : cases) {
    auto r = parseRange(c.args, c.n);
    EXPECT_EQ(r.s, c.s);
    EXPECT_EQ(r.e, c.e);
    EXPECT_EQ(r.hasArgs, c.hasArgs);
  }
}

// Column B holds a text and a bool, so it has no place in the stat line; A has mean (10 + 2.5) / 2
// = 6.25. Numbers are aligned right and other values left.
TEST_F(Display, TableWorkedExample) {
  DataTableRef t = NewDataTable({col("price", vals(10, 2.5)), col("", vals("ab", true))});
  std::string want = "DataTable (2 rows x 2 columns)\n" + kEq + "\n stat: A(mean=6.25, range=[2.50, 10.00]) \n" + kDash +
                     "\nRowNames   A(price)  B    \n---------- --------- -----\n0:               10  'ab' \n"
                     "1:              2.5  true \n\n";
  EXPECT_EQ(captured([&] { t->Show(); }), want);
  // Show puts a banner above the table's own display and changes nothing else in it.
  EXPECT_EQ(captured([&] { Show("prices", dataTableValue(t)); }), "--- Showing: prices ---\n" + want);
  EXPECT_EQ(captured([&] { Show("none", Value()); }), "none: (nil)\n\n");
}

TEST_F(Display, ShowHandsOverToTheValuesOwnDisplay) {
  struct Probe : Showable {
    std::vector<Value> got;
    void ShowRange(std::span<const Value> range) override { got.assign(range.begin(), range.end()); }
  } probe;
  auto args = vals(2, -1);
  // The banner is all that appears, which shows that Show leaves the rest to ShowRange and passes
  // the arguments on unparsed.
  EXPECT_EQ(captured([&] { Show("p", &probe, args); }), "--- Showing: p ---\n");
  EXPECT_EQ(probe.got.size(), 2u);
  // The cast picks the Showable overload; a null pointer there reads like a nil value.
  EXPECT_EQ(captured([&] { Show("p", static_cast<Showable*>(nullptr)); }), "p: (nil)\n\n");
  DataListRef l = NewDataList(vals(1, 2, 3));
  EXPECT_EQ(lines(captured([&] { Show("l", dataListValue(l), vals(1)); }))[1], "DataList (3 items) [showing items 0 to 0]");
}

// Up to 25 rows are shown in full. From 26 on, a view without arguments has the first 20, a line
// of dots and the last 5, so with 26 rows row 20 alone is hidden.
TEST_F(Display, TableRowsShortenedAbove25) {
  auto shown = [](int64_t n, std::vector<Value> args) {
    DataTableRef t = NewDataTable({col("v", ints(0, n))});
    return lines(captured([&] { t->ShowRange(args); }));
  };
  auto rows25 = shown(25, {});
  // The sum follows the layout: title and rule, stat line and dashes, heading and its underline,
  // the rows, and the closing blank line. The first row is therefore at index 6.
  ASSERT_EQ(rows25.size(), 2u + 2 + 2 + 25 + 1);
  EXPECT_EQ(rows25.back(), "");
  EXPECT_EQ(rows25[6], "0:            0 ");
  auto rows26 = shown(26, {});
  // The shortened view adds one line of dots and, after the rows, a blank line and the count of
  // rows. Row 19 is at 6 + 19 = 25, the dots at 26 and row 21 at 27.
  ASSERT_EQ(rows26.size(), 2u + 2 + 2 + 20 + 1 + 5 + 2 + 1);
  EXPECT_EQ(rows26[25], "19:          19 ");
  EXPECT_EQ(rows26[26], "...        ...  ");
  EXPECT_EQ(rows26[27], "21:          21 ");
  EXPECT_EQ(rows26[32], "");
  EXPECT_EQ(rows26[33], "Displaying 26 rows (from row 0 to row 25)");
  // Any argument shows the whole range; the size line notes the range.
  auto ranged = shown(1000, vals(0, 100));
  EXPECT_EQ(ranged[0], "DataTable (1000 rows x 1 columns) [showing rows 0 to 99]");
  EXPECT_EQ(ranged[2], " stat (selected range): A(mean=49.50, range=[0.00, 99.00]) ");
  EXPECT_EQ(ranged.size(), 2u + 2 + 2 + 100 + 1);
  // A float is no usable bound, but it is an argument, so all 30 rows appear and nothing is
  // shortened.
  EXPECT_EQ(shown(30, {Value::Float64(1)}).size(), 2u + 2 + 2 + 30 + 1);
  // An empty range of a table prints neither title nor rule, unlike an empty table, which prints
  // both.
  EXPECT_EQ(captured([&] { NewDataTable({col("v", ints(0, 10))})->ShowRange(vals(5, 5)); }), "(empty range)\n\n");
  EXPECT_EQ(captured([&] { NewDataTable()->Show(); }), "DataTable (0 rows x 0 columns)\n" + kEq + "\n(empty)\n\n");
}

TEST_F(Display, TableStatLineKindsAndWideCells) {
  DataTableRef t = NewDataTable({col("", {Value::String("12"), Value::String("x")}),
                                 col("", {Value::Float64(1), Value::String("NaN")}), col("", vals(true, false)),
                                 col("", vals(7, 8))});
  // Including its "1: " the label is cut to 25 columns: 3 for the prefix, 19 characters of the
  // name and 3 dots.
  t->SetRowNameByIndex(1, "a-very-long-row-name-that-is-cut");
  auto out = lines(captured([&] { t->Show(); }));
  // From the text 12 only; the NaN column and the fourth column are left out.
  EXPECT_EQ(out[2], " stat: A(mean=12.00, range=[12.00, 12.00]) ");
  EXPECT_EQ(out[4], "RowNames                    A     B      C      D ");
  EXPECT_EQ(out[6], "0:                          '12'      1  true   7 ");
  EXPECT_EQ(out[7], "1: a-very-long-row-nam...   'x'   'NaN'  false  8 ");

  // East Asian characters count two columns; a 200-wide value is cut to W - J - 5.
  DataTableRef wide = NewDataTable({col("名前", {Value::String("東京"), Value::String(std::string(200, 'z'))})});
  auto w = lines(captured([&] { wide->Show(); }));
  EXPECT_EQ(w[2], "RowNames   A(名前)" + std::string(68 - 7, ' '));
  EXPECT_EQ(w[4], "0:         '東京'" + std::string(68 - 6, ' '));
  // With W=80 and J=8 the limit is 67: the opening quote, 63 letters and three dots. The closing
  // quote is lost to the cut, and one space follows the cell.
  EXPECT_EQ(w[5], "1:         '" + std::string(63, 'z') + "... ");
  // A column shorter than the others reads nil below its end.
  DataTableRef ragged = NewDataTable({col("", vals(1)), col("", vals(3))});
  // Appending straight to the stored values makes column A longer than B. B is as wide as its one
  // real cell, the 3, so the nil below it is cut to "n".
  ragged->atomicDo([](DataTable& tt) { tt.columns()[0]->values().push_back(Value::Int(2)); });
  EXPECT_EQ(lines(captured([&] { ragged->Show(); }))[7], "1:         2  n ");
}

// A page is filled from the left while the columns fit; each takes its width plus 2. The room is W
// - J - 2, which is 70 for the 80-wide cases.
TEST_F(Display, TablePages) {
  auto layout = [](std::vector<int64_t> valueWidths, int W) {
    std::vector<DataListRef> cols;
    std::vector<std::string> headings;
    for (size_t i = 0; i < valueWidths.size(); ++i) {
      // The formatter below adds two quotes, so the text is made two shorter than the width
      // wanted.
      cols.push_back(col("", {Value::String(std::string(size_t(valueWidths[i] - 2), 'x'))}));
      headings.push_back(display::columnHeading(int64_t(i), ""));
    }
    DataTableRef t = NewDataTable(cols);
    auto L = display::prepareTableLayout(*t, t->columns(), headings, [](const Value& v) { return "'" + v.toString() + "'"; }, W);
    std::string out;
    for (auto [a, b] : L.pages) out += std::to_string(b - a) + " ";
    return out + "J=" + std::to_string(L.J) + " w0=" + std::to_string(L.widths[0]);
  };
  EXPECT_EQ(layout({30, 30, 30}, 80), "2 1 J=8 w0=30");  // room 70 takes 32 + 32
  EXPECT_EQ(layout({30, 36, 30}, 80), "2 1 J=8 w0=30");  // 32 + 38 = 70 still fits
  // 32 + 39 = 71 is one over the room in either order, so no two neighbours can share a page.
  EXPECT_EQ(layout({30, 37, 30}, 80), "1 1 1 J=8 w0=30");
  EXPECT_EQ(layout({30, 10, 37}, 80), "2 1 J=8 w0=30");
  // 100 is cut to 80 - 8 - 5 = 67, which takes 69 and leaves no space for the 7 of the next
  // column.
  EXPECT_EQ(layout({100, 5}, 80), "1 1 J=8 w0=67");
  EXPECT_EQ(layout({5, 5, 5}, 10), "1 1 1 J=8 w0=5");  // no room: one column per page

  // Each column takes 62 with its quotes, and two of them exceed the 70 available, so there are
  // three pages.
  DataTableRef t = NewDataTable({col("", {Value::String(std::string(60, 'a'))}), col("", {Value::String(std::string(60, 'b'))}),
                                 col("", {Value::String(std::string(60, 'c'))})});
  auto out = lines(captured([&] { t->Show(); }));
  std::vector<std::string> marks;
  // Keeps the page marks and drops the dashed rules, which have a dash where the marks have a
  // space. The search for a second "---" comes first and also guarantees that l[3] exists.
  for (const auto& l : out)
    if (l.rfind("---", 0) == 0 && l.find("---", 3) != std::string::npos && l[3] == ' ') marks.push_back(l);
  EXPECT_EQ(marks, (std::vector<std::string>{"--- Page 1/3 ---", "--- Continue Display ---", "--- Page 2/3 ---",
                                             "--- Continue Display ---", "--- Page 3/3 ---"}));
  int scroll = 0;
  // The scroll hint belongs to the middle page alone; the first and the last page have none.
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] == "(Scroll screen to see more)") {
      ++scroll;
      EXPECT_EQ(out[i - 1], "--- Page 2/3 ---");
    }
  EXPECT_EQ(scroll, 1);
}

// Thirty columns run from A to Z and on to AD. The type view orders them as text, so AA to AD come
// between A and B.
TEST_F(Display, TableTypes) {
  std::vector<DataListRef> cols;
  for (int i = 0; i < 30; ++i) cols.push_back(col("", vals(1)));
  DataTableRef t = NewDataTable(cols);
  auto out = lines(captured([&] { t->ShowTypes(); }));
  EXPECT_EQ(out[0], "DataTable Type Info (1 rows x 30 columns)");
  EXPECT_EQ(out[3].substr(0, 40), "RowNames   A    AA   AB   AC   AD   B   ");
  EXPECT_EQ(captured([&] { NewDataTable()->ShowTypes(); }), "DataTable Type Info (0 rows x 0 columns)\n" + kEq + "\n(empty)\n\n");
  // The type view has no stat line, so the heading is at index 2 and the first row at 4. A nil
  // cell has no type and is shown as nil.
  DataTableRef kinds = NewDataTable({col("x", {Value(), Value::Uint8(1), Value::String("s")})});
  auto k = lines(captured([&] { kinds->ShowTypes(); }));
  EXPECT_EQ(k[2], "RowNames   A(x)   ");
  EXPECT_EQ(k[4], "0:         nil    ");
  EXPECT_EQ(k[5], "1:         uint8  ");
}

// Of the five items, 1 and 2.5 count as numbers, giving mean 1.75 and range 1.50; the bool, the
// nil and the text "abc" are left out.
TEST_F(Display, ListWorkedExamples) {
  DataListRef l = NewDataList({Value::Int(1), Value::Float64(2.5), Value::String("abc"), Value(), Value::Bool(true)});
  EXPECT_EQ(captured([&] { ShowDataListRange(l.get(), {}); }),
            "DataList (5 items)\n" + kEq + "\n stat: mean=1.75, min=1.00, max=2.50, range=1.50\n" + kDash +
                "\nIndex  Value\n" + kDash + "\n0          1\n1        2.5\n2      'abc'\n3      nil  \n4      true \n\n");
  DataListRef types = NewDataList({Value::Int(1), Value::String("a"), Value(), Value::Float64(2.5)});
  EXPECT_EQ(captured([&] { ShowDataListTypesRange(types.get(), {}); }),
            "DataList Type Info (4 items)\n" + kEq +
                "\nIndex   Type    \n----------------\n0       int     \n1       string  \n2       nil     \n3       float64 \n\n");
  // A null list prints an error line and is not dereferenced.
  EXPECT_EQ(captured([&] { ShowDataListRange(nullptr, {}); }), "ERROR: Unable to show a nil DataList\n");
  EXPECT_EQ(captured([&] { ShowDataListTypesRange(nullptr, {}); }), "ERROR: Unable to show types of a nil DataList\n");
}

// Lists are shortened like tables, 20 items, dots and the last 5, but their statistics gain a
// second line once there are more than ten numbers.
TEST_F(Display, ListViewsAndStats) {
  auto shown = [](std::vector<Value> items, std::vector<Value> args) {
    DataListRef l = NewDataList(items);
    return lines(captured([&] { ShowDataListRange(l.get(), args); }));
  };
  auto l25 = shown(ints(0, 25), {});
  EXPECT_EQ(l25.size(), 2u + 3 + 2 + 25 + 1);
  auto l26 = shown(ints(0, 26), {});
  // The deviation divides by n - 1: for 0 to 25 the squares sum to 1462.5, and 1462.5 / 25 = 58.5
  // has the root 7.65.
  EXPECT_EQ(l26[3], "      sd=7.65, median=12.50");
  EXPECT_EQ(l26[27], "...    ...");
  EXPECT_EQ(l26[28], "21        21");
  EXPECT_EQ(l26[34], "Displaying 26 items (from index 0 to index 25)");
  auto ranged = shown(ints(0, 1000), vals(100, 200));
  EXPECT_EQ(ranged[0], "DataList (1000 items) [showing items 100 to 199]");
  EXPECT_EQ(ranged[2], " stat (selected range): mean=149.50, min=100.00, max=199.00, range=99.00");
  EXPECT_EQ(ranged.size(), 2u + 3 + 2 + 100 + 1);
  EXPECT_EQ(shown(ints(0, 10), {})[3], std::string(80, '-'));  // ten numbers: no sd line
  // One number more than above brings the line: the squares sum to 110, 110 / 10 = 11, and the
  // root is 3.32.
  EXPECT_EQ(shown(ints(0, 11), {})[3], "      sd=3.32, median=5.00");
  EXPECT_EQ(shown(vals(4), {})[2], " stat: mean=4.00, min=4.00, max=4.00, range=0.00");
  // The text "12" is read as a number for the statistics but is still displayed in quotes.
  auto text60 = shown({Value::String(std::string(60, 'q')), Value::String("12")}, {});
  EXPECT_EQ(text60[2], " stat: mean=12.00, min=12.00, max=12.00, range=0.00");
  // Values are cut to 50 columns: a quote, 46 letters and three dots. The short text below is
  // padded to the same 50.
  EXPECT_EQ(text60[6], "0      '" + std::string(46, 'q') + "...");
  EXPECT_EQ(text60[7], "1      '12'" + std::string(46, ' '));
  // A list keeps its title and rule above the note of an empty range, where a table prints the
  // note by itself.
  EXPECT_EQ(shown(ints(0, 10), vals(5, 5)), (std::vector<std::string>{"DataList (10 items)", kEq, "(empty range)", ""}));
  EXPECT_EQ(shown({}, {}), (std::vector<std::string>{"DataList (0 items)", kEq, "(empty)", ""}));
}

// The shortening matches that of the values, but there is no stat line: rows begin at index 4 and
// the dots stand at 4 + 20 = 24.
TEST_F(Display, ListTypeViews) {
  auto shown = [](int64_t n, std::vector<Value> args) {
    DataListRef l = NewDataList(ints(0, n));
    return lines(captured([&] { ShowDataListTypesRange(l.get(), args); }));
  };
  // The note about the range appears because arguments were given, even though they cover the
  // whole list.
  EXPECT_EQ(shown(20, vals(0, 20))[0], "DataList Type Info (20 items) [showing items 0 to 19]");
  auto part = shown(20, vals(5, 10));
  EXPECT_EQ(part.size(), 2u + 2 + 5 + 1);
  EXPECT_EQ(part[4], "5       int  ");
  EXPECT_EQ(shown(25, {}).size(), 2u + 2 + 25 + 1);
  auto l26 = shown(26, {});
  EXPECT_EQ(l26[24], "...     ...  ");
  EXPECT_EQ(l26[31], "Displaying 26 items (from index 0 to index 25)");
}

// Colour needs three things at once: the configuration allows it, NO_COLOR is unset or empty, and
// TERM is not "dumb". Each is switched off in turn while the others still allow colour.
TEST_F(Display, ColourFollowsConfigurationAndEnvironment) {
  Config().SetUseColoredOutput(true);
  const char* oldNoColor = std::getenv("NO_COLOR");
  const char* oldTerm = std::getenv("TERM");
  // The texts are copied before the environment changes, since setenv and unsetenv may invalidate
  // what getenv returned. From here on the old pointers serve only as a test for null.
  std::string keepNoColor = oldNoColor ? oldNoColor : "", keepTerm = oldTerm ? oldTerm : "";
  unsetenv("NO_COLOR");
  setenv("TERM", "xterm", 1);
  DataTableRef t = NewDataTable({col("price", vals(10, 2.5)), col("", vals("ab", true))});
  std::string on = captured([&] { Show("t", dataTableValue(t)); });
  EXPECT_EQ(lines(on)[0], "\x1b[1;35m--- Showing: t ---\x1b[0m");
  // Padding is done inside the colour codes, so the escapes add nothing to the visible width. The
  // row is at index 7 because Show's banner comes first.
  EXPECT_EQ(lines(on)[7], "\x1b[1;37m0:        \x1b[0m \x1b[0;34m      10 \x1b[0m \x1b[0;32m'ab' \x1b[0m");
  DataListRef l = NewDataList({Value()});
  // A list of one nil has no numbers, so it has no stat line and its item is at index 4.
  EXPECT_EQ(lines(captured([&] { ShowDataListRange(l.get(), {}); }))[4], "\x1b[1;37m0     \x1b[0m \x1b[2;37mnil  \x1b[0m");

  // Covers the table, the list and the summary together: one escape character in any of them makes
  // the result false.
  auto noEscape = [&] {
    std::string s = captured([&] {
      Show("t", dataTableValue(t));
      ShowDataListRange(l.get(), {});
      t->Summary();
    });
    return s.find('\x1b') == std::string::npos;
  };
  setenv("NO_COLOR", "1", 1);
  EXPECT_TRUE(noEscape());
  // An empty NO_COLOR counts as not set, so colour returns.
  setenv("NO_COLOR", "", 1);
  EXPECT_FALSE(noEscape());
  setenv("TERM", "dumb", 1);
  EXPECT_TRUE(noEscape());
  setenv("TERM", "xterm", 1);
  // The environment allows colour again here, so the configuration alone must be able to turn it
  // off.
  Config().SetUseColoredOutput(false);
  EXPECT_TRUE(noEscape());

  // Later tests in this process see the same environment. The null test keeps a variable that was
  // unset apart from one that was set but empty.
  if (oldNoColor) setenv("NO_COLOR", keepNoColor.c_str(), 1);
  else unsetenv("NO_COLOR");
  if (oldTerm) setenv("TERM", keepTerm.c_str(), 1);
  else unsetenv("TERM");
}

}  // namespace
}  // namespace moxela
