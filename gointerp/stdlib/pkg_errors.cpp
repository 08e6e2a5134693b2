// This file implements package errors.
#include "govalue/errors.h"
#include "govalue/methods.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

constexpr std::string_view kSource = R"(package errors

type errorString struct {
	s string
}

func (e *errorString) Error() string { return e.s }

func New(text string) error { return &errorString{text} }

func Is(err, target error) bool
func Unwrap(err error) error

type joinError struct {
	errs []error
}

func (e *joinError) Error() string {
	var b []byte
	for i, err := range e.errs {
		if i > 0 {
			b = append(b, '\n')
		}
		b = append(b, err.Error()...)
	}
	return string(b)
}

func (e *joinError) Unwrap() []error { return e.errs }

func Join(errs ...error) error {
	n := 0
	for _, err := range errs {
		if err != nil {
			n++
		}
	}
	if n == 0 {
		return nil
	}
	e := &joinError{errs: make([]error, 0, n)}
	for _, err := range errs {
		if err != nil {
			e.errs = append(e.errs, err)
		}
	}
	return e
}

func As(err error, target any) bool {
	if target == nil {
		panic("errors: target cannot be nil")
	}
	return as(err, target)
}

func as(err error, target any) bool

var ErrUnsupported = New("unsupported operation")
)";

using govalue::Value;

void natives(bind::Registry& r) {
  r.fn("Is", [](const Value& err, const Value& target) { return govalue::errors::Is(err, target); });
  r.fn("Unwrap", [](const Value& err) { return govalue::errors::Unwrap(err); });
  r.fn("as", [](const Value& err, const Value& target) {
    if (target.kind() != govalue::Kind::Pointer || !target.object()) {
      bind::panicText("errors: target must be a non-nil pointer");
    }
    const govalue::Type* want = target.type()->elem();
    if (want->kind() != govalue::Kind::Interface && !want->implements(govalue::types::Error())) {
      bind::panicText("errors: *target must be interface or implement error");
    }
    std::optional<Value> found = govalue::errors::As(err, want);
    if (!found) return false;
    bind::store(target, *found);
    return true;
  });
}

}  // namespace

PackageSource errorsPackage() { return {"errors", kSource, natives}; }

}  // namespace gointerp::stdlib
