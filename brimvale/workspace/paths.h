// Workspace path rules: cleaning untrusted relative paths, hidden folders, and the binary-file test.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "brimvale/internal/status.h"

namespace brimvale::workspace {

// The key of a workspace path: trimmed, "/" and "\" both separate, "." removed, ".." folded.
// Fails with "path cannot be empty", "absolute paths are not allowed: %s" or "invalid path: %s";
// a path holding a control character (NUL, a line break inside it, ...) is an invalid path too.
Result<std::string> clean_relative_path(std::string_view path);

// A blank path gives "" (the workspace's top); any other path goes through clean_relative_path.
Result<std::string> clean_optional_relative_path(std::string_view path);

// A folder is hidden when any segment begins with "."; a file when a segment other than its own
// name does.
// True when the text holds a byte below 0x20 or DEL. The system cuts a path at NUL, and a line
// break in a name forges lines in listings.
bool has_control_character(std::string_view text);

// "invalid path: %s" with the control characters of the path shown as escapes; nothing when the
// path is free of them. For paths given outside the workspace (folders to open, files to import).
Status refuse_control_characters(std::string_view path);

bool is_hidden_path(std::string_view relative_path, bool is_dir);

// The part from the last "." on, unless a separator follows it; "" without one. Case kept.
std::string_view path_extension(std::string_view path);

bool is_binary_preview_file(std::string_view path);
bool is_binary_content(std::span<const std::byte> bytes);
bool is_binary_content(std::string_view bytes);
bool should_treat_as_binary(std::string_view path, std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// The disk path of a key under `root`. Refuses ("invalid path: %s") a result that would leave the
// root through a symbolic link in an existing parent folder.
Result<std::filesystem::path> disk_path_for_key(const std::filesystem::path& root, std::string_view key);

}  // namespace brimvale::workspace
