// Fixed values of the managed environment: its folder names, Python version and default imports.
#pragma once

#include <array>
#include <string_view>

namespace moxela::py {

inline constexpr std::string_view kEnvFolder = ".moxela_env";
inline constexpr std::string_view kEnvName = "py25c_linux_amd64";
inline constexpr std::string_view kPythonVersion = "3.12.*";

struct DefaultImport {
  std::string_view module;  // what is imported
  std::string_view alias;   // the name it is bound to in a run script
  std::string_view package; // what installs it; empty for the standard library
};

inline constexpr std::array<DefaultImport, 13> kDefaultImports = {{
    {"requests", "requests", "requests"},
    {"json", "json", ""},
    {"numpy", "np", "numpy"},
    {"pandas", "pd", "pandas"},
    {"polars", "pl", "polars"},
    {"matplotlib.pyplot", "plt", "matplotlib"},
    {"seaborn", "sns", "seaborn"},
    {"scipy", "scipy", "scipy"},
    {"sklearn", "sklearn", "scikit-learn"},
    {"statsmodels.api", "sm", "statsmodels"},
    {"plotly.graph_objects", "go", "plotly"},
    {"spacy", "spacy", "spacy"},
    {"bs4", "bs4", "beautifulsoup4"},
}};

}  // namespace moxela::py
