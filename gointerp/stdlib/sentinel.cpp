// This file implements the table of shared error values.
#include "gointerp/stdlib/sentinel.h"

#include <map>
#include <mutex>
#include <string>

#include "govalue/errors.h"

namespace gointerp::stdlib {

// Keeps one error value per text for the whole process, so equal texts share the error first made;
// the lock spans lookup and insertion, so two threads cannot both create it.
govalue::Value sentinelError(std::string_view text) {
  static std::mutex mu;
  static std::map<std::string, govalue::Value, std::less<>> table;
  std::lock_guard<std::mutex> lock(mu);
  auto it = table.find(text);
  if (it == table.end()) it = table.emplace(std::string(text), govalue::errors::New(text)).first;
  return it->second;
}

void addSentinel(bind::Registry& r) {
  r.fn("sentinel", [](std::string_view text) { return sentinelError(text); });
}

}  // namespace gointerp::stdlib
