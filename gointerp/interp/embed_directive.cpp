// This file implements the refusal of //go:embed directives in scripts.
#include "gointerp/interp/embed_directive.h"

#include "gointerp/syntax/parser.h"

namespace gointerp::interp {

std::string embedDirectiveError(std::string_view src) {
  constexpr std::string_view kDirective = "//go:embed";
  if (src.find(kDirective) == std::string_view::npos) return "";
  // Only comments starting a line are directives; the text may also hold the words in a string.
  syntax::SyntaxTree tree = syntax::ParseFile("main.go", src, syntax::kParseComments);
  for (const syntax::CommentGroup* g : tree.file()->comments) {
    for (const syntax::Comment* c : g->list) {
      std::string_view text = c->text;
      if (text.substr(0, kDirective.size()) != kDirective) continue;
      if (text.size() > kDirective.size() && text[kDirective.size()] != ' ' && text[kDirective.size()] != '\t') continue;
      syntax::Position p = tree.PositionOf(c->slash);
      if (p.column != 1) continue;
      return p.String() + ": go:embed is not supported in scripts: read the files when the script runs (os.ReadFile, os.DirFS)";
    }
  }
  return "";
}

}  // namespace gointerp::interp
