// The TikZ writer. TikZ's y axis grows upwards, so every y is flipped against the picture's
// height; lengths are written in points. Text is escaped for LaTeX.
#include "platform/plotting/tikz_canvas.h"

#include <cstdio>

namespace platform::plotting {

namespace {

// Four significant digits rather than four decimals: 12.3456 is written as 12.35 and 0.5 as 0.5.
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

// Works in one pass over the input, so the backslashes and braces it adds are not escaped again:
// a_b becomes a\_b. Bytes of multi-byte UTF-8 characters match no case and pass through unchanged.
std::string latexEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\textbackslash{}"; break;
      case '{': case '}': case '$': case '&': case '#': case '%': case '_':
        out += '\\';
        out += c;
        break;
      // A backslash before ^ or ~ would make a LaTeX accent command, so these are spelled out; the
      // closing {} keeps the command name apart from the letters that follow.
      case '^': out += "\\textasciicircum{}"; break;
      case '~': out += "\\textasciitilde{}"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

TikzCanvas::TikzCanvas(double widthPt, double heightPt) : height_(heightPt) {
  out_ = "\\begin{tikzpicture}[x=1pt,y=1pt]\n";
  // The picture's bounding box is the whole page, whatever is drawn.
  out_ += "\\path[use as bounding box] (0,0) rectangle (" + num(widthPt) + "," + num(heightPt) + ");\n";
}

// With a height of 200, a point at y 30 from the top is written at y 170.
std::string TikzCanvas::at(Point p) const { return "(" + num(p.x) + "," + num(height_ - p.y) + ")"; }

std::string TikzCanvas::colorOf(Color c) {
  std::string rgb = "{rgb,255:red," + std::to_string(c.r) + ";green," + std::to_string(c.g) + ";blue," +
                    std::to_string(c.b) + "}";
  std::string s = "color=" + rgb;
  // Opaque colours carry no opacity option; an alpha of 51 gives opacity=0.2.
  if (c.a != 255) s += ",opacity=" + num(c.a / 255.0);
  return s;
}

std::string TikzCanvas::lineOptions(const LineStyle& s) {
  std::string o = colorOf(s.color) + ",line width=" + num(s.width) + "pt";
  if (!s.dashes.empty()) {
    o += ",dash pattern=";
    for (size_t i = 0; i < s.dashes.size(); ++i) {
      // Even entries are drawn lengths and odd ones gaps, so {3, 2} gives "on 3pt off 2pt".
      o += (i % 2 == 0 ? (i ? " on " : "on ") : " off ") + num(s.dashes[i]) + "pt";
    }
  }
  return o;
}

void TikzCanvas::strokePath(std::span<const Point> path, const LineStyle& style) {
  // One point makes no segment, and an empty path has no path[0] to start from.
  if (path.size() < 2) return;
  out_ += "\\draw[" + lineOptions(style) + "] " + at(path[0]);
  for (size_t i = 1; i < path.size(); ++i) out_ += " -- " + at(path[i]);
  out_ += ";\n";
}

void TikzCanvas::fillRect(const Rect& r, Color fill) {
  // The corners are the lower left and upper right after the flip: x 10, y 20, width 30, height 40
  // on a height of 100 gives (10,40) and (40,80).
  out_ += "\\fill[" + colorOf(fill) + "] " + at({r.x, r.y + r.height}) + " rectangle " + at({r.x + r.width, r.y}) + ";\n";
}

void TikzCanvas::strokeRect(const Rect& r, const LineStyle& style) {
  out_ += "\\draw[" + lineOptions(style) + "] " + at({r.x, r.y + r.height}) + " rectangle " + at({r.x + r.width, r.y}) +
          ";\n";
}

void TikzCanvas::drawGlyphs(std::span<const Point> centres, const GlyphStyle& style) {
  std::string options = lineOptions({style.color, style.lineWidth, {}});
  for (const Point& c : centres) {
    if (style.shape == GlyphShape::Circle) {
      out_ += "\\draw[" + options + "] " + at(c) + " circle (" + num(style.radius) + ");\n";
      continue;
    }
    for (const std::vector<Point>& line : glyphOutline(c, style.shape, style.radius)) strokePath(line, {style.color, style.lineWidth, {}});
  }
}

void TikzCanvas::drawText(Point anchor, std::string_view text, const TextStyle& style) {
  if (text.empty()) return;
  // TikZ anchors name the side of the node that sits on the point.
  std::string v = style.vAlign == VAlign::Top ? "north" : style.vAlign == VAlign::Bottom ? "south" : "";
  std::string h = style.hAlign == HAlign::Left ? "west" : style.hAlign == HAlign::Right ? "east" : "";
  // The vertical part comes first, as TikZ spells its corners: Top with Left gives "north west",
  // and centred both ways gives "center".
  std::string anchor_name = v.empty() && h.empty() ? "center" : v.empty() ? h : h.empty() ? v : v + " " + h;
  out_ += "\\node[anchor=" + anchor_name + ",inner sep=0pt," + colorOf(style.color) +
          (style.vertical ? ",rotate=90" : "") + ",font=\\fontsize{" + num(style.size) + "}{" +
          num(style.size * 1.2) + "}\\selectfont] at " + at(anchor) + " {" + latexEscape(text) + "};\n";
}

void TikzCanvas::pushClip(const Rect& r) {
  // A TikZ clip lasts until its scope ends, so each clip opens a scope that popClip can close;
  // nested clips intersect.
  out_ += "\\begin{scope}\n\\clip " + at({r.x, r.y + r.height}) + " rectangle " + at({r.x + r.width, r.y}) + ";\n";
  ++openScopes_;
}

void TikzCanvas::popClip() {
  // A pop without a matching push is ignored, as it would write an \end{scope} that has no
  // beginning.
  if (openScopes_ == 0) return;
  out_ += "\\end{scope}\n";
  --openScopes_;
}

std::string TikzCanvas::finish() {
  while (openScopes_ > 0) popClip();
  // The closing line goes into the returned copy and not into out_, so a second call does not add
  // it twice.
  return out_ + "\\end{tikzpicture}\n";
}

}  // namespace platform::plotting
