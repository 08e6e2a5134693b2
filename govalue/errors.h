// Go's errors package on dynamic values: New, wrapping, Is, As, Unwrap, Join.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "govalue/value.h"

namespace govalue::errors {

// errors.New: a *errors.errorString.
Value New(std::string_view text);
// What fmt.Errorf makes: with one wrapped error a *fmt.wrapError (Unwrap() error),
// with several a *fmt.wrapErrors (Unwrap() []error), with none a *errors.errorString.
Value Wrap(std::string_view text, std::span<const Value> wrapped);
// A *fmt.wrapErrors whatever the number of errors (Errorf with several %w).
Value WrapList(std::string_view text, std::span<const Value> wrapped);
// errors.Join: nil when every error is nil.
Value Join(std::span<const Value> errs);

// errors.Unwrap: the result of an Unwrap() error method, or nil.
Value Unwrap(const Value& err);
// errors.Is: err or an error in its tree equals target, or has an Is(error) bool method saying so.
bool Is(const Value& err, const Value& target);
// errors.As: the first error in err's tree assignable to target (a concrete or
// interface type), or one whose As(any) bool method fills a target of that type.
std::optional<Value> As(const Value& err, const Type* target);

// Whether v's dynamic type implements error.
bool isError(const Value& v);

}  // namespace govalue::errors
