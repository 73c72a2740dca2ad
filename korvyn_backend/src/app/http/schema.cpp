/*
 * Checks request input against Field declarations and appends each failure as a ValidationIssue
 * with a location, a message and a type code. validate_text turns path, query or form text into a
 * typed JSON value. validate_object handles JSON bodies member by member. Both end in
 * validate_value, which checks the type, then lengths or ranges, then array item types, then
 * custom rules. validate_value stops a value at its first failing check, but array elements can
 * each add an issue. field_schema and model_schema turn the same declarations into OpenAPI schema
 * objects.
 */
#include "schema.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "../utils/bytes.h"

namespace korvyn::http {
namespace {

// "1 character" and "3 characters".
std::string plural(size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string number_text(double v) {
  // An integral value below 1e15 prints without a fraction, so 5.0 gives "5". Other values use
  // JSON formatting, so 0.5 gives "0.5".
  if (std::floor(v) == v && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  Json j = v;
  return j.dump();
}

void add(std::vector<ValidationIssue>& out, const Json& loc, std::string msg, std::string type) {
  out.push_back({loc, std::move(msg), std::move(type)});
}

// Checks the JSON type; integral floats are accepted for integers.
bool check_type(const Field& f, Type t, Json& v, const Json& loc, std::vector<ValidationIssue>& out) {
  switch (t) {
    case Type::String:
      if (v.is_string()) return true;
      add(out, loc, "Input should be a valid string", "string_type");
      return false;
    case Type::Integer:
      if (v.is_number_integer()) return true;
      if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.2e18) {
          v = static_cast<int64_t>(d);
          return true;
        }
        add(out, loc, "Input should be a valid integer, got a number with a fractional part", "int_from_float");
        return false;
      }
      add(out, loc, "Input should be a valid integer", "int_type");
      return false;
    case Type::Number:
      if (v.is_number()) return true;
      add(out, loc, "Input should be a valid number", "float_type");
      return false;
    case Type::Boolean:
      if (v.is_boolean()) return true;
      add(out, loc, "Input should be a valid boolean", "bool_type");
      return false;
    case Type::Array:
      if (v.is_array()) return true;
      add(out, loc, "Input should be a valid list", "list_type");
      return false;
    case Type::Object:
      if (v.is_object()) return true;
      add(out, loc, "Input should be a valid dictionary", "dict_type");
      return false;
    case Type::File:
    case Type::Any:
      return true;
  }
  (void)f;
  return true;
}

}  // namespace

// Counts every byte that is not a continuation byte (10xxxxxx), so the 6-byte "héllo" has length
// 5. It does not check that the text is valid UTF-8.
size_t utf8_length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xc0) != 0x80) ++n;
  return n;
}

namespace rules {
Field::Rule strip_not_empty(std::string message) {
  // A non-string value is left for the type check. A string is rewritten to its trimmed form: "
  // hi " becomes "hi", and "   " fails with the message.
  return [message](Json& v) -> std::optional<std::string> {
    if (!v.is_string()) return std::nullopt;
    const std::string& s = v.get_ref<const std::string&>();
    size_t b = s.find_first_not_of(" \t\n\r\f\v");
    if (b == std::string::npos) return message;
    size_t e = s.find_last_not_of(" \t\n\r\f\v");
    v = s.substr(b, e - b + 1);
    return std::nullopt;
  };
}
}  // namespace rules

void validate_value(const Field& f, Json& v, const Json& loc, std::vector<ValidationIssue>& out) {
  // A null on a nullable field skips every later check, custom rules included. On a non-nullable
  // field, a null fails the type check.
  if (v.is_null() && f.nullable) return;
  if (!check_type(f, f.type, v, loc, out)) return;
  if (f.type == Type::String) {
    // Lengths are counted in code points rather than bytes.
    size_t len = utf8_length(v.get_ref<const std::string&>());
    if (f.min_length && len < *f.min_length) {
      add(out, loc, "String should have at least " + plural(*f.min_length, "character"), "string_too_short");
      return;
    }
    if (f.max_length && len > *f.max_length) {
      add(out, loc, "String should have at most " + plural(*f.max_length, "character"), "string_too_long");
      return;
    }
  }
  if (f.type == Type::Integer || f.type == Type::Number) {
    // Integer and number bounds are both compared as doubles.
    double d = v.get<double>();
    if (f.ge && d < *f.ge) {
      add(out, loc, "Input should be greater than or equal to " + number_text(*f.ge), "greater_than_equal");
      return;
    }
    if (f.le && d > *f.le) {
      add(out, loc, "Input should be less than or equal to " + number_text(*f.le), "less_than_equal");
      return;
    }
  }
  if (f.type == Type::Array) {
    if (f.min_length && v.size() < *f.min_length) {
      add(out, loc, "List should have at least " + plural(*f.min_length, "item"), "too_short");
      return;
    }
    if (f.max_length && v.size() > *f.max_length) {
      add(out, loc, "List should have at most " + plural(*f.max_length, "item"), "too_long");
      return;
    }
    if (f.items != Type::Any) {
      Field item("", f.items);
      size_t before = out.size();
      // Every element is checked, so each bad element gets its own issue, located by its index.
      // Elements may be rewritten, so 2.0 becomes 2 in an integer list. Rules are skipped if any
      // element failed.
      for (size_t i = 0; i < v.size(); ++i) {
        Json item_loc = loc;
        item_loc.push_back(i);
        check_type(item, f.items, v[i], item_loc, out);
      }
      if (out.size() != before) return;
    }
  }
  // Rules run in declaration order, and the first message stops the rest.
  for (const auto& r : f.rules) {
    if (auto msg = r(v)) {
      add(out, loc, *msg, "value_error");
      return;
    }
  }
}

// A non-object gives one issue and an empty object. The result holds only declared members, so
// extra members are dropped. Values that fail validation are still stored, and the caller relies
// on the issue list.
Json validate_object(const Model& m, const Json& input, const Json& loc, std::vector<ValidationIssue>& out) {
  if (!input.is_object()) {
    add(out, loc, "Input should be a valid dictionary or object to extract fields from", "model_attributes_type");
    return Json::object();
  }
  Json result = Json::object();
  for (const Field& f : m.fields) {
    Json member_loc = loc;
    member_loc.push_back(f.name);
    auto it = input.find(f.name);
    if (it == input.end()) {
      if (f.required) add(out, member_loc, "Field required", "missing");
      else result[f.name] = f.default_value;
      continue;
    }
    Json v = *it;
    validate_value(f, v, member_loc, out);
    result[f.name] = std::move(v);
  }
  return result;
}

Json validate_text(const Field& f, const std::optional<std::string>& raw, const Json& loc,
                   std::vector<ValidationIssue>& out) {
  // An absent value gives a missing issue when required. Otherwise it gives the declared default,
  // which is not validated.
  if (!raw) {
    if (f.required) add(out, loc, "Field required", "missing");
    return f.required ? Json() : f.default_value;
  }
  const std::string& s = *raw;
  Json v;
  switch (f.type) {
    case Type::Integer: {
      errno = 0;
      char* end = nullptr;
      // The whole text must parse, within range and starting with a digit or sign. strtoll alone
      // would skip leading white space, so " 5" is refused. "12abc" and out-of-range values fail,
      // and "+7" gives 7.
      long long n = s.empty() ? 0 : std::strtoll(s.c_str(), &end, 10);
      bool ok = !s.empty() && end == s.c_str() + s.size() && errno == 0 &&
                (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-' || s[0] == '+');
      if (!ok) {
        add(out, loc, "Input should be a valid integer, unable to parse string as an integer", "int_parsing");
        return Json();
      }
      v = static_cast<int64_t>(n);
      break;
    }
    case Type::Number: {
      char* end = nullptr;
      double d = s.empty() ? 0 : std::strtod(s.c_str(), &end);
      // The whole text must be consumed, and the result must be finite, so "inf" and "nan" are
      // refused.
      if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(d)) {
        add(out, loc, "Input should be a valid number, unable to parse string as a number", "float_parsing");
        return Json();
      }
      v = d;
      break;
    }
    case Type::Boolean: {
      std::string l;
      // Matching is case-insensitive: "Yes", "ON" and "1" give true, while "off" and "0" give
      // false.
      for (char c : s) l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (l == "true" || l == "1" || l == "yes" || l == "on") v = true;
      else if (l == "false" || l == "0" || l == "no" || l == "off") v = false;
      else {
        add(out, loc, "Input should be a valid boolean, unable to interpret input", "bool_parsing");
        return Json();
      }
      break;
    }
    default:
      // Other types keep the text as a string, so an Array or Object field fails the later type
      // check.
      if (!korvyn::is_valid_utf8(s)) {
        add(out, loc, "Input should be a valid string, unable to parse raw data as a unicode string",
            "string_unicode");
        return Json();
      }
      v = s;
  }
  validate_value(f, v, loc, out);
  return v;
}

// Issues keep the order in which they were found.
Json issues_to_json(const std::vector<ValidationIssue>& issues) {
  Json list = Json::array();
  for (const auto& i : issues) list.push_back(Json{{"loc", i.loc}, {"msg", i.msg}, {"type", i.type}});
  return list;
}

namespace {
// File maps to "string", and field_schema adds the binary format. Any gives an empty name, which
// callers never emit.
const char* type_name(Type t) {
  switch (t) {
    case Type::String: case Type::File: return "string";
    case Type::Integer: return "integer";
    case Type::Number: return "number";
    case Type::Boolean: return "boolean";
    case Type::Array: return "array";
    case Type::Object: return "object";
    case Type::Any: return "";
  }
  return "";
}
}  // namespace

Json field_schema(const Field& f) {
  Json s = Json::object();
  if (f.type != Type::Any) s["type"] = type_name(f.type);
  if (f.type == Type::File) s["format"] = "binary";
  // An explicit format overrides the binary format of a file field.
  if (!f.format.empty()) s["format"] = f.format;
  if (f.type == Type::Array) {
    Json items = Json::object();
    if (f.items != Type::Any) items["type"] = type_name(f.items);
    s["items"] = items;
  }
  if (f.min_length) s[f.type == Type::Array ? "minItems" : "minLength"] = *f.min_length;
  if (f.max_length) s[f.type == Type::Array ? "maxItems" : "maxLength"] = *f.max_length;
  if (f.ge) s["minimum"] = *f.ge;
  if (f.le) s["maximum"] = *f.le;
  if (!f.enum_values.empty()) s["enum"] = f.enum_values;
  if (f.nullable) s["nullable"] = true;
  // A default is documented only for an optional field whose default is not null.
  if (!f.required && !f.default_value.is_null()) s["default"] = f.default_value;
  if (!f.description.empty()) s["description"] = f.description;
  return s;
}

Json model_schema(const Model& m) {
  Json props = Json::object();
  Json required = Json::array();
  for (const Field& f : m.fields) {
    props[f.name] = field_schema(f);
    // Required names follow declaration order, and the list is left out when it is empty.
    if (f.required) required.push_back(f.name);
  }
  Json s = {{"title", m.name}, {"type", "object"}, {"properties", props}};
  if (!required.empty()) s["required"] = required;
  if (!m.description.empty()) s["description"] = m.description;
  return s;
}

}  // namespace korvyn::http
