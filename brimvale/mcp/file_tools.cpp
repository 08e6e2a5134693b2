// The seven file tools: read, write, create, delete, rename and list files, and import a file from the computer.
#include "brimvale/mcp/mcp_server.h"
#include "brimvale/mcp/tool_support.h"

namespace brimvale::mcp {

// Adds the seven file tools to the protocol server; `start()` calls this before the HTTP server
// listens. The folder parameter stays unnamed because no tool here uses it: paths are described to
// the agent as relative to the workspace root.
void MCPServer::register_file_tools(ProtocolServer& server, const std::string& /*workspace_dir*/) {
  using tool_support::Property;
  using tool_support::ui_action_tool;
  // Both waits are read once, at registration. Six tools share the normal one; only the import
  // takes the long one.
  const auto normal = options_.tool_timeout;
  const auto long_wait = options_.long_tool_timeout;

  // The last argument opens the error text, so it ends in a colon and a space for the cause to
  // follow.
  server.add_tool(ui_action_tool(
      *this, "read_file", "Operates on Brimvale workspace - Read the content of a file in the workspace",
      {Property{"path", "string", "Path to the file relative to workspace root", true}}, normal,
      "error reading file via UI: "));
  // Both properties carry `true`, like the paths of the other tools: the content has to be given
  // too.
  server.add_tool(ui_action_tool(
      *this, "write_file", "Operates on Brimvale workspace - Write content to a file in the workspace",
      {Property{"path", "string", "Path to the file relative to workspace root", true},
       Property{"content", "string", "Content to write to the file", true}},
      normal, "error updating file via UI: "));
  server.add_tool(ui_action_tool(*this, "create_file", "Create a new file in the workspace",
                                 {Property{"path", "string", "Path to the new file relative to workspace root", true},
                                  Property{"content", "string", "Initial content of the file", true}},
                                 normal, "error creating file via UI: "));
  server.add_tool(ui_action_tool(*this, "delete_file", "Delete a file from the workspace",
                                 {Property{"path", "string", "Path to the file to delete relative to workspace root", true}},
                                 normal, "error deleting file via UI: "));
  // Both paths start at the workspace root, so a move is just a rename: "a/x.go" to "b/x.go"
  // changes the folder.
  server.add_tool(ui_action_tool(
      *this, "rename_file", "Rename or move a file in the workspace",
      {Property{"old_path", "string", "Current path of the file relative to workspace root", true},
       Property{"new_path", "string", "New path of the file relative to workspace root", true}},
      normal, "error renaming file via UI: "));
  // `dir_path` carries `false`, as an empty value already means the root.
  server.add_tool(ui_action_tool(
      *this, "list_files", "Operates on Brimvale workspace - List files in a directory in the workspace",
      {Property{"dir_path", "string", "Path to the directory relative to workspace root (empty for root)", false}}, normal,
      "error listing files via UI: "));
  // `source_path` is the one absolute path among these tools, since the file lies outside the
  // workspace's own naming.
  server.add_tool(ui_action_tool(
      *this, "import_file_to_workspace", "Import a specific file from the computer into the workspace",
      {Property{"source_path", "string", "Absolute path to the source file on the computer", true},
       Property{"target_dir", "string", "Target directory in workspace (empty string for root)", false}},
      long_wait, "error importing file via UI: "));
}

}  // namespace brimvale::mcp
