// Go literal text of values, so that values coming back from Python are written into the
// interpreter as source: always literals, never raw text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "govalue/value.h"

namespace gonote {

using Literal = std::optional<std::string>;  // nullopt: the value has no Go literal

// A literal with no target type (a new variable).
Literal formatGoLiteral(const govalue::Value& v);
// A literal that assigns to a variable of type `target` (null: as formatGoLiteral).
Literal formatGoLiteralForType(const govalue::Value& v, const govalue::Type* target);
Literal formatValueForType(const govalue::Value& v, const govalue::Type* target);

std::optional<std::int64_t> toInt64(const govalue::Value& v);
std::optional<std::uint64_t> toUint64(const govalue::Value& v);
std::optional<double> toFloat64(const govalue::Value& v);

// Plain positional notation, always with a point; NaN and infinities through package math.
std::string formatFloatLiteral(double f);
Literal formatJSONNumberLiteral(std::string_view text);

Literal formatAnySliceLiteral(const std::vector<govalue::Value>* elems);
std::string formatStringSliceLiteral(const std::vector<std::string>* elems);
Literal formatAnyMapLiteral(const std::map<std::string, govalue::Value>* entries);
Literal format2DAnySliceLiteral(const std::vector<std::vector<govalue::Value>>* rows);

// Lists and tables of the library as constructor expressions (nil Value: the absent list/table).
Literal formatDataListLiteralMoxela(const govalue::Value& list);
Literal formatDataTableLiteralMoxela(const govalue::Value& table);
Literal formatDataTableLiteralMoxs(const govalue::Value& table);

// Whether a value is a JSON number (encoding/json.Number).
bool isJSONNumber(const govalue::Value& v);

}  // namespace gonote
