#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "errors.h"

namespace korvyn::http {

enum class Type { String, Integer, Number, Boolean, Array, Object, Any, File };

// One declared input: a body member, a path or query parameter or a form field.
struct Field {
  // A value rule: may rewrite the value (trimming, say); returns the message
  // of the failure, or nothing when the value is acceptable.
  using Rule = std::function<std::optional<std::string>(Json& value)>;

  std::string name;
  Type type = Type::String;
  bool required = true;
  bool nullable = false;
  Json default_value;  // used when an optional member is absent
  std::optional<size_t> min_length, max_length;  // characters, or array items
  std::optional<double> ge, le;
  Type items = Type::Any;  // element type of arrays
  std::string description;
  std::string format;  // OpenAPI format hint, e.g. "date-time"
  std::vector<Rule> rules;
  std::vector<std::string> enum_values;  // documented only; enforce with a rule

  Field() = default;
  Field(std::string n, Type t) : name(std::move(n)), type(t) {}

  Field& optional(Json default_val = nullptr) { required = false; default_value = std::move(default_val); return *this; }
  Field& allow_null() { nullable = true; return *this; }
  Field& min_len(size_t n) { min_length = n; return *this; }
  Field& max_len(size_t n) { max_length = n; return *this; }
  Field& range(double lo, double hi) { ge = lo; le = hi; return *this; }
  Field& at_least(double lo) { ge = lo; return *this; }
  Field& at_most(double hi) { le = hi; return *this; }
  Field& of(Type t) { items = t; return *this; }
  Field& describe(std::string d) { description = std::move(d); return *this; }
  Field& with_format(std::string f) { format = std::move(f); return *this; }
  Field& rule(Rule r) { rules.push_back(std::move(r)); return *this; }
  Field& one_of(std::vector<std::string> values) { enum_values = std::move(values); return *this; }
};

inline Field str(std::string name) { return Field(std::move(name), Type::String); }
inline Field integer(std::string name) { return Field(std::move(name), Type::Integer); }
inline Field number(std::string name) { return Field(std::move(name), Type::Number); }
inline Field boolean(std::string name) { return Field(std::move(name), Type::Boolean); }
inline Field array(std::string name, Type items) { return Field(std::move(name), Type::Array).of(items); }
inline Field object(std::string name) { return Field(std::move(name), Type::Object); }
inline Field file(std::string name) { return Field(std::move(name), Type::File); }

// A named JSON object shape (request or response body).
struct Model {
  std::string name;
  std::vector<Field> fields;
  std::string description;
};

struct ValidationIssue {
  Json loc;  // e.g. ["body", "title"]
  std::string msg;
  std::string type;
};

// Built-in rules shared by several routes.
namespace rules {
// Removes surrounding white space; refuses a value that is empty afterwards.
Field::Rule strip_not_empty(std::string message);
}  // namespace rules

// Validates one present value in place; issues are appended to `out`.
void validate_value(const Field& f, Json& value, const Json& loc, std::vector<ValidationIssue>& out);

// Validates a JSON body against a model: the result holds every declared
// member in declaration order, with defaults filled in.
Json validate_object(const Model& m, const Json& input, const Json& loc, std::vector<ValidationIssue>& out);

// Converts a path, query or form text to the field's type and validates it.
// `raw` absent means the parameter was not sent.
Json validate_text(const Field& f, const std::optional<std::string>& raw, const Json& loc,
                   std::vector<ValidationIssue>& out);

Json issues_to_json(const std::vector<ValidationIssue>& issues);

// OpenAPI schema objects.
Json field_schema(const Field& f);
Json model_schema(const Model& m);

size_t utf8_length(const std::string& s);

}  // namespace korvyn::http
