// Values crossing between Go and Python cells: which Go values may go to Python, their JSON form
// in the bindings document, and the Go values that the Python driver's exported values become.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gonote/errors.h"
#include "govalue/value.h"

namespace gonote {

// Tag key of the driver's tagged values, and the key under which the engine seals a pickle.
inline constexpr std::string_view kPythonTypeKey = "__gonote_type__";
inline constexpr std::string_view kPythonSealKey = "seal";

// Signs the pickles that a notebook's own Python cells exported, so that only those are ever
// unpickled again: HMAC-SHA256 under a random key of this process, bound to one owner (an
// executor), so a pickle from outside data or from another notebook never passes.
class PickleSeal {
 public:
  PickleSeal();
  // Lower-case hex of the MAC over the owner and the pickle text.
  std::string sign(std::uint64_t owner, std::string_view pickle) const;
  bool verify(std::uint64_t owner, std::string_view pickle, std::string_view seal) const;

 private:
  std::array<unsigned char, 32> key_{};
};

// A shared Go variable handed to Python.
struct PythonBinding {
  std::string name;
  govalue::Value value;
};

// Whether a Go value may be shared with Python: nil, plain values and their common slices and
// maps, lists and tables, and anything else that has a JSON form (not map[any]any).
bool canPassToPython(const govalue::Value& v);

// []string as it is; []any as each element's default text form; anything else none.
std::optional<std::vector<std::string>> coerceStringSlice(const govalue::Value& v);

// The Go value of one value exported by the driver (as the JSON reader gives it): "datalist"
// and "datatable" maps become the library's list and table; anything else stays as it is.
// None when the value is malformed and must not be shared.
std::optional<govalue::Value> convertPythonValue(const govalue::Value& v);

// A "pyobject" map from the driver with the owner's seal added (a new map); other values as
// they are.
govalue::Value sealPythonObject(const govalue::Value& v, const PickleSeal& seal, std::uint64_t owner);

// The bindings document: a compact JSON object from name to the value's JSON form, keys sorted,
// lists and tables in their tagged forms. NaN and the infinities are written as Python's JSON
// reader accepts them, so such a value never blocks a cell. A top-level "pyobject" whose seal does not verify goes as "pyrepr": only its text.
Result<std::string> serializeBindingsToJSON(const std::vector<PythonBinding>& bindings, const PickleSeal& seal,
                                            std::uint64_t owner);

}  // namespace gonote
