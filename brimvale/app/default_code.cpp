// Built-in texts of the program: version, the default script, the default Go imports.
#include "brimvale/app/default_code.h"

namespace brimvale {
namespace {


// Supplies the version text, the list of default imports and the starter script. The script is
// derived from the import list, so a package added to the end of the list also appears in the
// script. The position of the first three entries matters, because the script builder skips them
// by index.
std::string library_path(std::string_view package) { return std::string(kLibraryImportPrefix) + std::string(package); }

}  // namespace

// Trims white space at both ends: " 1.2.0\n" gives "1.2.0", and text that is empty or all white
// space gives "0.0.0".
std::string program_version(std::string_view embedded) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!embedded.empty() && is_space(embedded.front())) embedded.remove_prefix(1);
  while (!embedded.empty() && is_space(embedded.back())) embedded.remove_suffix(1);
  return embedded.empty() ? "0.0.0" : std::string(embedded);
}

const std::array<std::string, 16>& default_go_imports() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const std::array<std::string, 16> imports = {
      "fmt",
      "log",
      "math",
      library_path("moxela/moxs"),
      library_path("moxela"),
      library_path("moxela/datafetch"),
      library_path("moxela/stats"),
      library_path("moxela/parallel"),
      library_path("moxela/plot"),
      library_path("moxela/gplot"),
      library_path("moxela/lp"),
      library_path("moxela/lpgen"),
      library_path("moxela/csvxl"),
      library_path("moxela/parquet"),
      library_path("moxela/mkt"),
      library_path("moxela/py"),
  };
  return imports;
}

const std::string& default_go_code() {
  static const std::string code = [] {
    // fmt and log are written by hand here, which is why the loop starts at index 3.
    std::string s = "import (\n\t\"fmt\"\n\t\"log\"\n\n";
    // The same order as the notebook imports, without "math"; unused ones are blank imports so
    // the script compiles as it is.
    for (std::size_t i = 3; i < default_go_imports().size(); ++i) {
      const std::string& path = default_go_imports()[i];
      // Go refuses to compile an unused import, so this test must name exactly the library
      // packages that the main function below calls.
      bool used = path == library_path("moxela/moxs") || path == library_path("moxela");
      s += used ? "\t\"" : "\t_ \"";
      s += path;
      s += "\"\n";
    }
    s += "\t// no other outside package is supported\n)\n\n";
    s += "func main() {\n";
    s += "\tfmt.Println(\"Hello, World!\")\n";
    s += "\tlog.Println(\"this is a log message\")\n";
    s += "\tdl := moxs.DL.Of(1, 2, 3)\n";
    s += "\tmoxela.Show(\"My_Data\", dl)\n";
    s += "}\n";
    return s;
  }();
  return code;
}

}  // namespace brimvale
