/*
 * Reads JSON fields without throwing: TextOf goes through FieldOf, so a non-object, a missing key
 * and a wrong type all end in the same empty text.
 */
#include "web/json_fields.h"

namespace tessaly::web {

Json FieldOf(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? Json(nullptr) : *found;
}

std::string TextOf(const Json& object, const char* key) {
  const Json value = FieldOf(object, key);
  return value.is_string() ? value.get<std::string>() : std::string();
}

std::string Dumped(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace tessaly::web
