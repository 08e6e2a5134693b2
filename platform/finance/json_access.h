// Reading the service's JSON answers: members that may be missing, numbers in their plain or
// {"raw": n} form, and the error object the service sends instead of a result.
#pragma once

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/finance/client.h"

namespace platform::finance {

inline const nlohmann::json& at(const nlohmann::json& v, std::string_view key) {
  static const nlohmann::json null;
  if (!v.is_object()) return null;
  auto it = v.find(std::string(key));
  return it == v.end() ? null : *it;
}

inline const nlohmann::json& first(const nlohmann::json& v) {
  static const nlohmann::json null;
  return v.is_array() && !v.empty() ? v[0] : null;
}

inline std::optional<double> numberOf(const nlohmann::json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_object() && v.contains("raw") && v["raw"].is_number()) return v["raw"].get<double>();
  return std::nullopt;
}

inline std::optional<int64_t> unixOf(const nlohmann::json& v) {
  std::optional<double> n = numberOf(v);
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return int64_t(*n);
}

// A number as short text: 2 for 2.0, 0.5 for 0.5.
inline std::string numberText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

inline Failure answerError(const nlohmann::json& error) {
  if (error.is_null()) return {};
  std::string code = at(error, "code").is_string() ? at(error, "code").get<std::string>() : "";
  std::string text = at(error, "description").is_string() ? at(error, "description").get<std::string>() : code;
  if (code == "Not Found") return {FailureKind::InvalidSymbol, text};
  return {FailureKind::Other, text.empty() ? "the service reported an error" : text};
}

}  // namespace platform::finance
