// Bound methods that belong to no other family: version, default code, symbols, links, cleanup.
#include <cstdio>

#include "brimvale/app/app.h"
#include "brimvale/app/default_code.h"
#include "brimvale/app/method_binding.h"
#include "brimvale/app/symbols.h"
#include "brimvale/workspace/queries.h"

namespace brimvale {
namespace {

constexpr std::string_view kRepositoryUrl = "https://github.com/brimvale-works/brimvale";
constexpr std::string_view kLibrarySiteUrl = "https://github.com/brimvale-works/moxela";

// A link that cannot open is said on the console; the page's call still succeeds.
void open_link(platform::webview::Dialogs& dialogs, std::string_view url) {
  if (auto error = dialogs.open_url(url)) {
    std::printf("Failed to open %.*s: %s\n", static_cast<int>(url.size()), url.data(), error->message.c_str());
    std::fflush(stdout);
  }
}

}  // namespace

void App::register_general_methods() {
  using binding::CallResult;
  using binding::Json;
  methods_.add("GetVersion", [](const Json&) {
    return CallResult::success(Json{{"moxela", kLibraryVersion}, {"brimvale", program_version()}});
  });
  methods_.add("GetDefaultCode", [](const Json&) { return CallResult::success(default_go_code()); });
  methods_.add("GetSymbols", [this](const Json&) {
    // Built afresh on each call, from whatever tables are loaded now.
    std::vector<SymbolTable> library, standard;
    if (interpreter_.library_symbols) library = interpreter_.library_symbols();
    if (interpreter_.standard_symbols) standard = interpreter_.standard_symbols();
    return CallResult::success(completion_symbols(library, standard));
  });
  methods_.add("OpenGitHub", [this](const Json&) {
    open_link(dialogs_, kRepositoryUrl);
    return CallResult::success();
  });
  methods_.add("OpenOfficialSite", [this](const Json&) {
    open_link(dialogs_, kLibrarySiteUrl);
    return CallResult::success();
  });
  methods_.add("CleanupWorkspace",
               [this](const Json&) { return binding::from_status(workspace::cleanup_workspace(workspace_)); });
}

}  // namespace brimvale
