// Bound methods of the notebook bridge: runs of a notebook's cells with one "gonote:cell-result"
// event per finished cell, Stop and Restart Kernel, each for the active notebook's executor.
#include <filesystem>
#include <shared_mutex>

#include "brimvale/app/app.h"
#include "brimvale/app/method_binding.h"
#include "brimvale/internal/ansi2html.h"
#include "brimvale/runner/notebook_runner.h"

namespace brimvale {
namespace {

struct NotebookPlace {
  std::string key;     // the executor key: the notebook's path on disk, or "default"
  std::string folder;  // the workspace folder the run works in (empty: unchanged)
};

// Computed at the moment of each call: a Stop after the user switched files addresses the file
// that is active now.
NotebookPlace notebook_place(workspace::WorkspaceHolder& holder) {
  auto ws = holder.get();
  if (!ws) return {"default", ""};
  auto st = ws->read();
  NotebookPlace place{"default", st->work_dir};
  if (st->active_file.empty()) return place;
  if (st->work_dir.empty()) {
    place.key = st->active_file;
  } else {
    place.key = (std::filesystem::path(st->work_dir) / std::filesystem::path(st->active_file).make_preferred()).string();
  }
  return place;
}

// -1: every cell; N >= 0: cells 0..N; N <= -2: only cell -N-2.
runner::NotebookRequest request_for(std::string_view notebook, std::int64_t index, NotebookPlace place) {
  runner::NotebookRequest r{notebook, std::move(place.key), gonote::kRunAll, 0, std::move(place.folder)};
  if (index >= 0) {
    r.mode = gonote::kRunThrough;
    r.index = index;
  } else if (index <= -2) {
    r.mode = gonote::kRunOne;
    r.index = -index - 2;
  }
  return r;
}

}  // namespace

bridge::CallResult App::execute_gonote_cells(std::string_view notebook, std::int64_t index) {
  auto transform = [](std::string_view text) { return ansi_to_html_with_bg(text, "dark"); };
  auto on_cell = [this](const gonote::CellResult& r) { emit("gonote:cell-result", gonote::ToJson(r)); };
  runner::NotebookRun run = notebooks_->execute(request_for(notebook, index, notebook_place(workspace_)), transform, on_cell);
  nlohmann::json list = nlohmann::json::array();
  for (const gonote::CellResult& r : run.results) list.push_back(gonote::ToJson(r));
  // A stopped run, and a failing cell (its error is in its result), are not call errors.
  if (run.error && !run.stopped && run.results.empty()) return bridge::CallResult::failure(*run.error);
  return bridge::CallResult::success(std::move(list));
}

void App::register_gonote_methods() {
  using binding::CallResult;
  using binding::Json;
  methods_.add("ExecuteGonoteCells", [this](const Json& a) {
    return execute_gonote_cells(binding::text_arg(a, 0), a.at(1).get<std::int64_t>());
  });
  methods_.add("ExecuteGonote", [this](const Json& a) { return execute_gonote_cells(binding::text_arg(a, 0), -1); });
  methods_.add("StopGonoteExecution", [this](const Json&) {
    notebooks_->stop(notebook_place(workspace_).key);
    return CallResult::success();
  });
  methods_.add("ResetGonoteEnvironment", [this](const Json&) {
    notebooks_->reset(notebook_place(workspace_).key);
    return CallResult::success();
  });
}

}  // namespace brimvale
