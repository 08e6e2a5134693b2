// This file implements the natives of package go/importer: the standard packages' own Go files.
#include <string>
#include <utility>
#include <vector>

#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

void natives(bind::Registry& r) {
  r.fn("embeddedFiles", [](std::string_view path) {
    std::vector<std::string> names, texts;
    for (const GoFile& f : embeddedGoFiles(path)) {
      names.emplace_back(f.name);
      texts.emplace_back(f.text);
    }
    return std::pair{names, texts};
  });
  // The package path a standard package's declarations belong to: its own, or that of
  // the package it is a part of.
  r.fn("declaredPath", [](std::string_view path) {
    const PackageSource* p = findPackage(path);
    return std::string(p && !p->declaresFor.empty() ? p->declaresFor : path);
  });
}

}  // namespace

PackageSource goImporterPackage() { return embeddedPackage("go/importer", natives); }

}  // namespace gointerp::stdlib
