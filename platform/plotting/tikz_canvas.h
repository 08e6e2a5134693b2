// A canvas that writes a TikZ picture (PGF) for LaTeX documents.
#pragma once

#include <string>

#include "platform/plotting/canvas.h"

namespace platform::plotting {

class TikzCanvas final : public Canvas {
 public:
  TikzCanvas(double widthPt, double heightPt);

  void strokePath(std::span<const Point> path, const LineStyle& style) override;
  void fillRect(const Rect& r, Color fill) override;
  void strokeRect(const Rect& r, const LineStyle& style) override;
  void drawGlyphs(std::span<const Point> centres, const GlyphStyle& style) override;
  void drawText(Point anchor, std::string_view text, const TextStyle& style) override;
  void pushClip(const Rect& r) override;
  void popClip() override;

  // The whole document: the picture, closed, with any scopes still open closed first.
  std::string finish();

 private:
  std::string colorOf(Color c);
  std::string lineOptions(const LineStyle& s);
  std::string at(Point p) const;

  double height_;
  std::string out_;
  int openScopes_ = 0;
};

}  // namespace platform::plotting
