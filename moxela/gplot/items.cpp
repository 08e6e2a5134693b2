// The plot items: their checks, data ranges and drawing.
#include "moxela/gplot/items.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <thread>

namespace moxela::gplot {

namespace {

constexpr Color kBlack{0, 0, 0, 255};
constexpr Color kBinGrey{128, 128, 128, 255};
const LineStyle kOutline{kBlack, 1, {}};
constexpr double kErrorCapWidth = 6;

// The item constructors are private, so each factory builds its item itself and hands it over
// here; make_shared then needs just the public move constructor. The result is shared as const,
// which is why later styling works on copies.
template <class T>
Made<T> made(T item) {
  return std::shared_ptr<const T>(std::make_shared<T>(std::move(item)));
}

// The first bad point in order decides the reason, and within one point NaN wins over infinity. An
// empty list passes, so a line or scatter without points can be built.
std::string pointsReason(std::span<const Point> points) {
  for (const Point& p : points) {
    if (std::isnan(p.x) || std::isnan(p.y)) return "NaN data point";
    if (std::isinf(p.x) || std::isinf(p.y)) return "infinite data point";
  }
  return "";
}

// Starts from the first point, not from zero, so that data far from the origin is not stretched
// towards it. No points means no range, and Plot::add then leaves the axes as they are.
std::optional<DataRange> rangeOf(std::span<const Point> points) {
  if (points.empty()) return std::nullopt;
  DataRange r{points[0].x, points[0].x, points[0].y, points[0].y};
  for (const Point& p : points) {
    r.xMin = std::min(r.xMin, p.x);
    r.xMax = std::max(r.xMax, p.x);
    r.yMin = std::min(r.yMin, p.y);
    r.yMax = std::max(r.yMax, p.y);
  }
  return r;
}

std::vector<Point> toCanvas(std::span<const Point> points, const Transform& t) {
  std::vector<Point> out;
  out.reserve(points.size());
  for (const Point& p : points) out.push_back(t(p.x, p.y));
  return out;
}

}  // namespace

// The first offending value decides the text: infinity followed by NaN is reported as infinite.
std::string nonFiniteReason(std::span<const double> values) {
  for (double v : values) {
    if (std::isnan(v)) return "NaN data point";
    if (std::isinf(v)) return "infinite data point";
  }
  return "";
}

// --- Bars ---

Made<Bars> Bars::make(std::vector<double> heights, double width) {
  if (heights.empty()) return "no data";
  // Written as a negation so that a NaN width is refused too; width <= 0 would let it through.
  if (!(width > 0)) return "bar width must be positive";
  if (std::string r = nonFiniteReason(heights); !r.empty()) return r;
  return made(Bars(std::move(heights), width));
}

// Bar k is centred on x = k, and zero is kept in the y range because the bars grow from it:
// heights 3 and -2 give x 0 to 1 and y -2 to 3. The outer half bars are not counted here, since
// the width is in canvas units; padding() makes room for them. Reading the extremes relies on make
// having refused an empty list.
std::optional<DataRange> Bars::dataRange() const {
  auto [lo, hi] = std::minmax_element(heights_.begin(), heights_.end());
  return DataRange{0, double(heights_.size() - 1), std::min(0.0, *lo), std::max(0.0, *hi)};
}

void Bars::draw(Canvas& canvas, const Transform& t) const {
  for (size_t k = 0; k < heights_.size(); ++k) {
    double x = t.x(double(k)), y0 = t.y(0), y1 = t.y(heights_[k]);
    // A negative height puts the bar's end on the other side of the zero line, so the smaller
    // coordinate becomes the corner and the height is taken without sign.
    Rect r{x - width_ / 2, std::min(y0, y1), width_, std::abs(y1 - y0)};
    canvas.fillRect(r, kBlack);
    canvas.strokeRect(r, kOutline);
  }
}

// --- Error bars ---

Made<YErrorBars> YErrorBars::make(std::vector<Bar> bars) {
  for (const Bar& b : bars) {
    double v[] = {b.x, b.y, b.low, b.high};
    if (std::string r = nonFiniteReason(v); !r.empty()) return r;
  }
  return made(YErrorBars(std::move(bars)));
}

// low and high are distances from y, not positions: y 5 with low 1 and high 2 covers 4 to 7. make
// accepts an empty list, hence the missing range.
std::optional<DataRange> YErrorBars::dataRange() const {
  if (bars_.empty()) return std::nullopt;
  DataRange r{bars_[0].x, bars_[0].x, bars_[0].y - bars_[0].low, bars_[0].y + bars_[0].high};
  for (const Bar& b : bars_) {
    r.xMin = std::min(r.xMin, b.x);
    r.xMax = std::max(r.xMax, b.x);
    r.yMin = std::min(r.yMin, b.y - b.low);
    r.yMax = std::max(r.yMax, b.y + b.high);
  }
  return r;
}

void YErrorBars::draw(Canvas& canvas, const Transform& t) const {
  for (const Bar& b : bars_) {
    double x = t.x(b.x), lo = t.y(b.y - b.low), hi = t.y(b.y + b.high);
    Point line[] = {{x, lo}, {x, hi}};
    canvas.strokePath(line, kOutline);
    for (double y : {lo, hi}) {
      Point cap[] = {{x - kErrorCapWidth / 2, y}, {x + kErrorCapWidth / 2, y}};
      canvas.strokePath(cap, kOutline);
    }
  }
}

// --- Function ---

void FunctionLine::draw(Canvas& canvas, const Transform& t) const {
  // One sample would divide by zero in the step below, and calling an empty std::function throws.
  if (samples_ < 2 || !f_) return;
  // Both ends are sampled, so there is one step fewer than samples: 5 samples from 0 to 10 lie 2.5
  // apart.
  double step = (xMax_ - xMin_) / double(samples_ - 1);
  // A sample without a finite value breaks the line.
  std::vector<Point> run;
  for (int64_t i = 0; i < samples_; ++i) {
    // Computed from the index instead of by repeated addition, so rounding errors do not build up
    // along the line.
    double x = xMin_ + double(i) * step;
    double y = f_(x);
    if (!std::isfinite(y)) {
      canvas.strokePath(run, style_);
      run.clear();
      continue;
    }
    run.push_back(t(x, y));
  }
  canvas.strokePath(run, style_);
}

void FunctionLine::drawSample(Canvas& canvas, const Rect& box) const {
  Point line[] = {{box.x, box.y + box.height / 2}, {box.x + box.width, box.y + box.height / 2}};
  canvas.strokePath(line, style_);
}

// --- Heat map ---

HeatMap::HeatMap(Grid grid, std::vector<Color> palette) : grid_(std::move(grid)), palette_(std::move(palette)) {
  // The inverted start lets the first number replace both bounds. If every cell is NaN, max_ stays
  // below min_, which cellColours treats like a grid of one value.
  min_ = std::numeric_limits<double>::infinity();
  max_ = -min_;
  for (const auto& row : grid_.rows)
    for (double v : row) {
      if (std::isnan(v)) continue;
      min_ = std::min(min_, v);
      max_ = std::max(max_, v);
    }
}

// An outer cell has a neighbour on one side only, so it repeats that half gap outwards. Positions
// 0, 1, 3 give cells -0.5 to 0.5, 0.5 to 2 and 2 to 4. With descending positions the first edge is
// the larger one, so callers must order the pair themselves.
std::pair<double, double> HeatMap::edges(size_t i, size_t n, const std::function<double(size_t)>& pos) {
  double p = pos(i);
  // A lone cell has no neighbour to measure from; without this case pos would be asked for a cell
  // past the end.
  if (n == 1) return {p - 0.5, p + 0.5};
  double before = i > 0 ? (p + pos(i - 1)) / 2 : p - (pos(i + 1) - p) / 2;
  double after = i + 1 < n ? (p + pos(i + 1)) / 2 : p + (p - pos(i - 1)) / 2;
  return {before, after};
}

std::optional<DataRange> HeatMap::dataRange() const {
  size_t cols = grid_.columns(), rows = grid_.rows.size();
  if (cols == 0 || rows == 0) return std::nullopt;
  auto xPos = [&](size_t c) { return grid_.x(c); };
  auto yPos = [&](size_t r) { return grid_.y(r); };
  // Given axis positions need not ascend, so the edges of every cell are folded in, not just those
  // of the first and last.
  DataRange r{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (size_t c = 0; c < cols; ++c) {
    auto [a, b] = edges(c, cols, xPos);
    r.xMin = std::min({r.xMin, a, b});
    r.xMax = std::max({r.xMax, a, b});
  }
  for (size_t k = 0; k < rows; ++k) {
    auto [a, b] = edges(k, rows, yPos);
    r.yMin = std::min({r.yMin, a, b});
    r.yMax = std::max({r.yMax, a, b});
  }
  return r;
}

// The column count comes from the first row. A shorter row still yields a full set of entries,
// because z gives NaN for its missing cells; draw depends on this when it indexes by r * cols + c.
std::vector<int64_t> HeatMap::cellColours() const {
  std::vector<int64_t> out;
  int64_t n = int64_t(palette_.size());
  for (size_t r = 0; r < grid_.rows.size(); ++r)
    for (size_t c = 0; c < grid_.columns(); ++c) {
      double v = grid_.z(c, r);
      // A NaN cell, and every cell of a grid of one value, stays uncoloured.
      if (std::isnan(v) || !(max_ > min_) || n == 0) {
        out.push_back(-1);
        continue;
      }
      // Adding 0.5 before the cut rounds to the nearest colour. With values 0 to 10 and 5 colours,
      // 3 gives 1.7 and so index 1, 4 gives 2.1 and so index 2, and 10 gives 4.5 and so the last
      // index, 4.
      int64_t i = int64_t((v - min_) * double(n - 1) / (max_ - min_) + 0.5);
      out.push_back(std::clamp<int64_t>(i, 0, n - 1));
    }
  return out;
}

void HeatMap::draw(Canvas& canvas, const Transform& t) const {
  std::vector<int64_t> colours = cellColours();
  size_t cols = grid_.columns();
  auto xPos = [&](size_t c) { return grid_.x(c); };
  auto yPos = [&](size_t r) { return grid_.y(r); };
  for (size_t r = 0; r < grid_.rows.size(); ++r) {
    auto [y0, y1] = edges(r, grid_.rows.size(), yPos);
    for (size_t c = 0; c < cols; ++c) {
      int64_t i = colours[r * cols + c];
      if (i < 0) continue;
      auto [x0, x1] = edges(c, cols, xPos);
      // Descending positions or a flipped axis can swap the two edges on the canvas, so they are
      // ordered before the width and height are taken.
      double left = std::min(t.x(x0), t.x(x1)), right = std::max(t.x(x0), t.x(x1));
      double top = std::min(t.y(y0), t.y(y1)), bottom = std::max(t.y(y0), t.y(y1));
      canvas.fillRect({left, top, right - left, bottom - top}, palette_[size_t(i)]);
    }
  }
}

// --- Histogram ---

namespace {

// Runs work(begin, end, chunk) over [0, n) in chunks on up to one thread per core; small inputs
// stay on the calling thread. Gives the number of chunks.
size_t inChunks(size_t n, const std::function<void(size_t, size_t, size_t)>& work) {
  constexpr size_t kMinChunk = 1 << 19;
  // The division rounds down, so a split never makes chunks shorter than kMinChunk: 2,000,000
  // values give 3 chunks if there are at least 3 cores. hardware_concurrency may return 0, and the
  // upper bound must not fall below 1.
  size_t chunks = std::clamp<size_t>(n / kMinChunk, 1, std::max(1u, std::thread::hardware_concurrency()));
  if (chunks == 1) {
    work(0, n, 0);
    return 1;
  }
  // The jthreads join when this vector is destroyed on return, so all chunks are done before the
  // caller reads their results, and whatever work refers to outlives the threads.
  std::vector<std::jthread> threads;
  // Neighbouring chunks compute their common bound by the same formula, so they leave no gap or
  // overlap: 10 values in 3 chunks split into 0-3, 3-6 and 6-10.
  for (size_t c = 1; c < chunks; ++c) threads.emplace_back(work, n * c / chunks, n * (c + 1) / chunks, c);
  work(0, n / chunks, 0);
  return chunks;
}

}  // namespace

Made<Histogram> Histogram::make(std::span<const double> values, int64_t bins) {
  if (bins < 1) return "number of bins must be at least 1, got " + std::to_string(bins);
  if (values.empty()) return "no data";
  // The range and the first number that is not finite, per chunk.
  struct Scan {
    double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
    size_t bad = SIZE_MAX;
  };
  // One slot per possible chunk, using the same upper limit as inChunks. Each chunk writes only
  // its own slot, so no lock is needed.
  std::vector<Scan> scans(std::max(1u, std::thread::hardware_concurrency()));
  size_t chunks = inChunks(values.size(), [&](size_t b, size_t e, size_t c) {
    // Four independent lanes keep the loop free of branches and long dependency chains; v - v
    // is NaN exactly when v is NaN or infinite.
    double lo[4], hi[4], check[4];
    std::fill_n(lo, 4, std::numeric_limits<double>::infinity());
    std::fill_n(hi, 4, -std::numeric_limits<double>::infinity());
    std::fill_n(check, 4, 0.0);
    size_t i = b;
    for (; i + 4 <= e; i += 4)
      for (int l = 0; l < 4; ++l) {
        double v = values[i + l];
        lo[l] = v < lo[l] ? v : lo[l];
        hi[l] = v > hi[l] ? v : hi[l];
        check[l] += v - v;
      }
    // The up to three values left over go into the first lane.
    for (; i < e; ++i) {
      double v = values[i];
      lo[0] = v < lo[0] ? v : lo[0];
      hi[0] = v > hi[0] ? v : hi[0];
      check[0] += v - v;
    }
    Scan s{std::min({lo[0], lo[1], lo[2], lo[3]}), std::max({hi[0], hi[1], hi[2], hi[3]})};
    // A NaN in any lane survives the sum, so the slower search for the position runs only in a
    // chunk that holds a bad value.
    if (std::isnan(check[0] + check[1] + check[2] + check[3]))
      for (size_t k = b; k < e && s.bad == SIZE_MAX; ++k)
        if (!std::isfinite(values[k])) s.bad = k;
    scans[c] = s;
  });
  Scan all;
  for (size_t c = 0; c < chunks; ++c) {
    // The lowest index wins, so the refusal names the first bad value in input order however the
    // work was split. SIZE_MAX stands for none and loses to any real index.
    all.bad = std::min(all.bad, scans[c].bad);
    all.lo = std::min(all.lo, scans[c].lo);
    all.hi = std::max(all.hi, scans[c].hi);
  }
  if (all.bad != SIZE_MAX) return std::isnan(values[all.bad]) ? "NaN data point" : "infinite data point";
  double lo = all.lo, hi = all.hi;
  // A zero span would make the scale below a division by zero.
  if (lo == hi) return made(Histogram({{lo, lo + 1, double(values.size())}}));
  size_t n = size_t(bins);
  std::vector<double> edgesAt(n + 1);
  // The last edge is set to hi itself, as the formula could round to slightly less or more. From 0
  // to 10 with 4 bins the edges are 0, 2.5, 5, 7.5 and 10.
  for (size_t k = 0; k <= n; ++k) edgesAt[k] = k == n ? hi : lo + (hi - lo) * double(k) / double(n);
  std::vector<std::vector<int64_t>> chunkCounts(scans.size());
  double scale = double(n) / (hi - lo);
  // The same input length gives the same chunks as the first pass. The counts are integers, so
  // their sum does not depend on the split.
  chunks = inChunks(values.size(), [&](size_t b, size_t e, size_t c) {
    // Consecutive values often share a bin: four sets of counters let their increments overlap.
    std::vector<int64_t> lanes(4 * n, 0);
    for (size_t i = b; i < e; ++i) {
      double v = values[i];
      // With 0 to 10 in 4 bins the scale is 0.4: 2.5 gives bin 1, and 10 gives 4, which is cut
      // back to bin 3. Stepping down below cannot pass bin 0, because no value is less than the
      // first edge.
      size_t k = std::min(n - 1, size_t((v - lo) * scale));
      // The scaled guess may be one off at an edge: a value on an edge belongs to the bin above
      // it, except the largest, which closes the last bin.
      if (v < edgesAt[k]) --k;
      else if (k + 1 < n && v >= edgesAt[k + 1]) ++k;
      // The low two bits of the index pick the counter set, so four values in a row never touch
      // the same counter.
      ++lanes[(i & 3) * n + k];
    }
    std::vector<int64_t> counts(n, 0);
    for (size_t l = 0; l < 4; ++l)
      for (size_t k = 0; k < n; ++k) counts[k] += lanes[l * n + k];
    chunkCounts[c] = std::move(counts);
  });
  std::vector<Bin> out;
  for (size_t k = 0; k < n; ++k) {
    int64_t count = 0;
    for (size_t c = 0; c < chunks; ++c) count += chunkCounts[c][k];
    out.push_back({edgesAt[k], edgesAt[k + 1], double(count)});
  }
  return made(Histogram(std::move(out)));
}

std::optional<DataRange> Histogram::dataRange() const {
  double top = 0;
  for (const Bin& b : bins_) top = std::max(top, b.count);
  // front and back are valid because make yields at least one bin. The y range starts at 0, where
  // the bars stand.
  return DataRange{bins_.front().min, bins_.back().max, 0, top};
}

void Histogram::draw(Canvas& canvas, const Transform& t) const {
  for (const Bin& b : bins_) {
    double x0 = t.x(b.min), x1 = t.x(b.max), y0 = t.y(0), y1 = t.y(b.count);
    Rect r{x0, std::min(y0, y1), x1 - x0, std::abs(y0 - y1)};
    canvas.fillRect(r, kBinGrey);
    canvas.strokeRect(r, kOutline);
  }
}

// --- Lines ---

Made<Line> Line::make(std::vector<Point> points) {
  if (std::string r = pointsReason(points); !r.empty()) return r;
  return made(Line(std::move(points)));
}

// Works on a copy because built items are shared as const. The points were checked by make and are
// not checked again.
Line Line::withStyle(LineStyle style, StepStyle step) const {
  Line l(*this);
  l.style_ = std::move(style);
  l.step_ = step;
  return l;
}

// The raw points suffice for stepped lines too: the corners path() adds reuse the x and y of their
// neighbours or the middle between two x values, so they stay inside this range.
std::optional<DataRange> Line::dataRange() const { return rangeOf(points_); }

// From (0, 1) to (2, 3), Pre turns at (0, 3), Mid at (1, 1) and (1, 3), and Post at (2, 1). A line
// of n points, n at least 1, thus becomes 2n - 1 points for Pre and Post and 3n - 2 for Mid.
std::vector<Point> Line::path() const {
  if (step_ == StepStyle::None || points_.size() < 2) return points_;
  std::vector<Point> out{points_[0]};
  for (size_t i = 1; i < points_.size(); ++i) {
    Point a = points_[i - 1], b = points_[i];
    switch (step_) {
      case StepStyle::Pre: out.push_back({a.x, b.y}); break;
      case StepStyle::Mid: {
        double mid = (a.x + b.x) / 2;
        out.push_back({mid, a.y});
        out.push_back({mid, b.y});
        break;
      }
      case StepStyle::Post: out.push_back({b.x, a.y}); break;
      case StepStyle::None: break;
    }
    out.push_back(b);
  }
  return out;
}

void Line::draw(Canvas& canvas, const Transform& t) const { canvas.strokePath(toCanvas(path(), t), style_); }

void Line::drawSample(Canvas& canvas, const Rect& box) const {
  Point line[] = {{box.x, box.y + box.height / 2}, {box.x + box.width, box.y + box.height / 2}};
  canvas.strokePath(line, style_);
}

// --- Scatter ---

Made<Scatter> Scatter::make(std::vector<Point> points) {
  if (std::string r = pointsReason(points); !r.empty()) return r;
  return made(Scatter(std::move(points)));
}

// The glyph also sets padding(), so a larger one makes Plot::draw keep more room between the axes
// and the data.
Scatter Scatter::withGlyph(GlyphStyle glyph) const {
  Scatter s(*this);
  s.glyph_ = glyph;
  return s;
}

std::optional<DataRange> Scatter::dataRange() const { return rangeOf(points_); }

// Only the positions go through the transform; the glyph keeps its size whatever the axis ranges
// are.
void Scatter::draw(Canvas& canvas, const Transform& t) const { canvas.drawGlyphs(toCanvas(points_, t), glyph_); }

void Scatter::drawSample(Canvas& canvas, const Rect& box) const {
  Point centre[] = {{box.x + box.width / 2, box.y + box.height / 2}};
  canvas.drawGlyphs(centre, glyph_);
}

}  // namespace moxela::gplot
