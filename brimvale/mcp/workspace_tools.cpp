// The four workspace tools: open a folder, save the temporary workspace, save all files, describe the workspace.
#include "brimvale/mcp/mcp_server.h"
#include "brimvale/mcp/tool_support.h"

namespace brimvale::mcp {

// Each tool's handler keeps a reference to this object, so it must outlive the tools added to
// `server`. The tool name doubles as the action name sent to the page, so renaming one here means
// renaming it there too.
void MCPServer::register_workspace_tools(ProtocolServer& server, const std::string& /*workspace_dir*/) {
  using tool_support::Property;
  using tool_support::ui_action_tool;
  const auto normal = options_.tool_timeout;
  const auto long_wait = options_.long_tool_timeout;

  // A call without "force" reaches the page with force set to false; a call without "path" reaches
  // it with no "path" key at all.
  server.add_tool(ui_action_tool(
      *this, "open_workspace", "Open a workspace directory",
      {Property{"path", "string", "Absolute path to the workspace directory", true},
       Property{"force", "boolean", "Open even when the current workspace has unsaved changes", false}},
      long_wait, "error opening workspace via UI: "));
  server.add_tool(ui_action_tool(*this, "save_workspace", "Save the current temporary workspace to a specified path",
                                 {Property{"path", "string", "Absolute path where to save the workspace", true}},
                                 long_wait, "error saving workspace via UI: "));
  // The empty property list makes the schema accept extra keys, but none of them is copied, so the
  // page gets an empty object.
  server.add_tool(ui_action_tool(*this, "save_all_files", "Save all unsaved changes in the workspace", {}, long_wait,
                                 "error saving files via UI: "));
  server.add_tool(ui_action_tool(*this, "get_workspace_info",
                                 "Operates on Brimvale workspace - Get information about the current workspace", {},
                                 normal, "error getting workspace info via UI: "));
}

}  // namespace brimvale::mcp
