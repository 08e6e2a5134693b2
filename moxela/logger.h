// The library's leveled logging functions, colour helper and the replaceable fatal end.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "govalue/fmt.h"
#include "govalue/value.h"
#include "moxela/config.h"

namespace moxela {

// Core forms: the format is filled Go-style with args.
void vLogDebug(std::string_view pkg, std::string_view fn, std::string_view format,
               std::span<const govalue::Value> args);
void vLogInfo(std::string_view pkg, std::string_view fn, std::string_view format,
              std::span<const govalue::Value> args);
void vLogWarning(std::string_view pkg, std::string_view fn, std::string_view format,
                 std::span<const govalue::Value> args);
// With no-panic off this ends the process through the fatal handler (which
// may instead throw, e.g. govalue::GoPanic, to end only the current script run).
void vLogFatal(std::string_view pkg, std::string_view fn, std::string_view format,
               std::span<const govalue::Value> args);

// C++ conveniences: arguments become Go values as govalue::fmt::toValue makes them.
template <class... A>
void LogDebug(std::string_view pkg, std::string_view fn, std::string_view format, const A&... a) {
  govalue::Value vs[] = {govalue::fmt::toValue(a)..., govalue::Value()};
  vLogDebug(pkg, fn, format, std::span<const govalue::Value>(vs, sizeof...(A)));
}
template <class... A>
void LogInfo(std::string_view pkg, std::string_view fn, std::string_view format, const A&... a) {
  govalue::Value vs[] = {govalue::fmt::toValue(a)..., govalue::Value()};
  vLogInfo(pkg, fn, format, std::span<const govalue::Value>(vs, sizeof...(A)));
}
template <class... A>
void LogWarning(std::string_view pkg, std::string_view fn, std::string_view format, const A&... a) {
  govalue::Value vs[] = {govalue::fmt::toValue(a)..., govalue::Value()};
  vLogWarning(pkg, fn, format, std::span<const govalue::Value>(vs, sizeof...(A)));
}
template <class... A>
void LogFatal(std::string_view pkg, std::string_view fn, std::string_view format, const A&... a) {
  govalue::Value vs[] = {govalue::fmt::toValue(a)..., govalue::Value()};
  vLogFatal(pkg, fn, format, std::span<const govalue::Value>(vs, sizeof...(A)));
}

// What a fatal message does after its line is written (no-panic off). The
// default flushes the log and ends the process with status 1. The handler gets
// the message (the format filled, without prefix).
using FatalHandler = std::function<void(const std::string& message)>;
void SetFatalHandler(FatalHandler handler);  // empty restores the default

// ESC[<code>m + value's %v text + ESC[0m when coloured output is on and the
// environment allows colour; the plain text otherwise.
std::string colorText(std::string_view code, const govalue::Value& value);
std::string colorText(std::string_view code, std::string_view text);

// Where log lines go: a copy of the standard error the process started with.
// Tests may send them to another descriptor (-1 restores the start-up copy).
void SetLogOutputFd(int fd);
// Waits until every log line written so far has reached the descriptor.
void FlushLog();
// A line on the same log without a level prefix, as Go's standard logger prints it.
void LogPrint(std::string_view line);

}  // namespace moxela
