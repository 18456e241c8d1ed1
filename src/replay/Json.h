#pragma once
// A small JSON reader: enough to read curves-replay's reports and journals back, and to fail
// on anything that is not JSON.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace curves::replay {

struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> fields;

  bool Has(const std::string& name) const { return fields.count(name) != 0; }
  const Json& operator[](const std::string& name) const;  // throws when absent
};

// Throws std::runtime_error, with the offset, on anything that is not one JSON value.
Json ParseJson(const std::string& text);

}  // namespace curves::replay
