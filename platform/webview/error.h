// Error value of the web-view layer: a failure that is reported, not thrown.
#pragma once

#include <string>

namespace platform::webview {

struct Error {
  std::string message;
};

}  // namespace platform::webview
