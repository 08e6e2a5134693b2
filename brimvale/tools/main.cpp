// Program entry: opens the IDE window on the embedded page and binds the backend to it.
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "brimvale/kernel/kernel_main.h"
#include "brimvale/runner/go_evaluator.h"
#include "brimvale/app/app.h"
#include "brimvale/app/interpreter_hooks.h"
#include "brimvale/assets/assets.h"
#include "brimvale/bridge/page_call.h"
#include "platform/webview/window.h"

namespace {

namespace bridge = brimvale::bridge;
namespace webview = platform::webview;
using nlohmann::json;

std::string json_text(const json& value) {
  // Invalid UTF-8 in a result must not throw on a call thread: it is replaced instead.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// One page call: {"method": name, "args": [...]} in, the result's JSON text or an error text out.
webview::CallReply call_backend(const brimvale::App& app, const std::string& message) {
  auto parsed = bridge::parse_page_call(message);
  if (auto* refusal = std::get_if<std::string>(&parsed)) return webview::CallReply::error(std::move(*refusal));
  const auto& call = std::get<bridge::PageCall>(parsed);
  bridge::CallResult result = app.methods().call(call.method, call.args);
  if (!result.ok) {
    return webview::CallReply::error(std::move(result.error));
  }
  return webview::CallReply::value(json_text(result.value));
}

std::optional<webview::SchemeResponse> serve_asset(std::string_view path) {
  const auto asset = brimvale::assets::find(path);
  if (!asset) {
    return std::nullopt;
  }
  return webview::SchemeResponse{200, std::string(asset->content_type), {}, asset->text()};
}

// Where the page's local storage lives between starts.
std::string page_data_directory() {
  if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home != nullptr && *data_home == '/') {
    return std::string(data_home) + "/brimvale";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    return std::string(home) + "/.local/share/brimvale";
  }
  return {};  // nowhere to keep it: the storage lasts for this run only
}

}  // namespace

int main(int argc, char** argv) {
  // The same program serves runs in kernel processes; otherwise it takes no options.
  if (brimvale::kernel::is_kernel_invocation(argc, argv)) return brimvale::kernel::serve(brimvale::runner::make_go_evaluator);
  webview::Window window({.title = "Brimvale - Go IDE for Moxela",
                          .width = 1200,
                          .height = 650,
                          .min_width = 1000,
                          .min_height = 600,
                          .background = {30, 30, 30, 255},
                          .start_url = "app://localhost/",
                          .event_function = "__brimvale_event",
                          .data_directory = page_data_directory()});
  brimvale::InterpreterHooks hooks = brimvale::go_interpreter_hooks();
  hooks.kernel_program = brimvale::kernel::this_program();  // runs happen in kernels of this program
  brimvale::App app(window.dialogs(), std::move(hooks));

  window.serve(serve_asset);
  window.bind([&app](std::string message) { return call_backend(app, message); });
  app.events().subscribe(
      [&window](std::string_view name, const json& payload) { window.emit(name, json_text(payload)); });
  window.set_hooks({
      .on_startup = [&app](webview::Window&) { app.startup(); },
      .on_dom_ready = [&app](webview::Window&) { app.dom_ready(); },
      .on_before_close = [&app](webview::Window&) { return app.before_close(); },
      .on_shutdown = [&app](webview::Window&) { app.shutdown(); },
  });

  if (auto error = window.run()) {
    std::fprintf(stderr, "Error: %s\n", error->message.c_str());
  }
  // Calls may still be running on their own threads and using the backend: end the process here
  // rather than destroy the backend under them.
  std::fflush(nullptr);
  std::_Exit(0);
}
