// This file implements the ordered JSON value of chart option documents and its output.
#include "platform/echarts/json.h"

#include <cmath>

#include "govalue/json_writer.h"

namespace platform::echarts {

Json Json::strings(const std::vector<std::string>& items) {
  Array a;
  a.reserve(items.size());
  for (const std::string& s : items) a.emplace_back(s);
  return Json(std::move(a));
}

Json::Object& Json::objectRef() {
  if (isNull()) v_ = Object{};
  return std::get<Object>(v_);
}

Json::Array& Json::arrayRef() {
  if (isNull()) v_ = Array{};
  return std::get<Array>(v_);
}

Json& Json::set(std::string_view key, Json value) {
  Object& o = objectRef();
  for (auto& [k, v] : o) {
    if (k == key) {
      v = std::move(value);
      return v;
    }
  }
  o.emplace_back(std::string(key), std::move(value));
  return o.back().second;
}

const Json* Json::find(std::string_view key) const {
  const Object* o = std::get_if<Object>(&v_);
  if (!o) return nullptr;
  for (const auto& [k, v] : *o)
    if (k == key) return &v;
  return nullptr;
}

Json* Json::find(std::string_view key) { return const_cast<Json*>(std::as_const(*this).find(key)); }

Json& Json::operator[](std::string_view key) {
  if (Json* j = find(key)) return *j;
  return set(key, Json());
}

void Json::erase(std::string_view key) {
  Object* o = std::get_if<Object>(&v_);
  if (!o) return;
  std::erase_if(*o, [&](const auto& kv) { return kv.first == key; });
}

const Json::Object& Json::members() const {
  static const Object empty;
  const Object* o = std::get_if<Object>(&v_);
  return o ? *o : empty;
}

Json& Json::push(Json value) {
  Array& a = arrayRef();
  a.push_back(std::move(value));
  return a.back();
}

const Json::Array& Json::items() const {
  static const Array empty;
  const Array* a = std::get_if<Array>(&v_);
  return a ? *a : empty;
}

Json::Array& Json::items() { return arrayRef(); }

size_t Json::size() const {
  if (const Array* a = std::get_if<Array>(&v_)) return a->size();
  if (const Object* o = std::get_if<Object>(&v_)) return o->size();
  return 0;
}

bool Json::number(double& out) const {
  if (const int64_t* i = std::get_if<int64_t>(&v_)) return out = double(*i), true;
  if (const double* d = std::get_if<double>(&v_)) return out = *d, true;
  if (const Float32* f = std::get_if<Float32>(&v_)) return out = double(f->value), true;
  return false;
}

void Json::appendString(std::string& out, std::string_view s) { govalue::json::AppendQuoted(out, s, true); }

void Json::appendNumber(std::string& out, double d, int bits) {
  if (!govalue::json::AppendFloat(out, d, bits)) out += "null";
}

void Json::write(std::string& out) const {
  struct Visitor {
    std::string& out;
    void operator()(std::monostate) const { out += "null"; }
    void operator()(bool b) const { out += b ? "true" : "false"; }
    void operator()(int64_t i) const { out += std::to_string(i); }
    void operator()(double d) const { appendNumber(out, d, 64); }
    void operator()(Float32 f) const { appendNumber(out, double(f.value), 32); }
    void operator()(const Raw& r) const { out += r.text; }
    void operator()(const std::string& s) const { appendString(out, s); }
    void operator()(const Array& a) const {
      out += '[';
      for (size_t i = 0; i < a.size(); ++i) {
        if (i) out += ',';
        a[i].write(out);
      }
      out += ']';
    }
    void operator()(const Object& o) const {
      out += '{';
      for (size_t i = 0; i < o.size(); ++i) {
        if (i) out += ',';
        appendString(out, o[i].first);
        out += ':';
        o[i].second.write(out);
      }
      out += '}';
    }
  };
  std::visit(Visitor{out}, v_);
}

std::string Json::dump() const {
  std::string out;
  write(out);
  return out;
}

}  // namespace platform::echarts
