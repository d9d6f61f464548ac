/*
 * Reads JSON through json-c: a document parses the text and owns the resulting tree, while values
 * are bare pointers into it that take no reference.
 */
#include "platform/json/json.h"

#include <json-c/json.h>

namespace plat {

namespace {
json_object* Node(void* p) { return static_cast<json_object*>(p); }
}  // namespace

bool JsonValue::IsArray() const {
  return node_ && json_object_is_type(Node(node_), json_type_array);
}

bool JsonValue::IsObject() const {
  return node_ && json_object_is_type(Node(node_), json_type_object);
}

size_t JsonValue::ArrayLength() const {
  return IsArray() ? json_object_array_length(Node(node_)) : 0;
}

JsonValue JsonValue::At(size_t index) const {
  // ArrayLength() is 0 for a missing node or a non-array, so this one test also keeps those away
  // from the array getter.
  if (index >= ArrayLength()) return JsonValue();
  return JsonValue(json_object_array_get_idx(Node(node_), index));
}

bool JsonValue::Member(const char* key, JsonValue* out) const {
  json_object* value = nullptr;
  // For {"a":null}, json-c reports "a" as found but leaves value null, so presence comes from the
  // return value.
  const bool present = node_ && key && json_object_object_get_ex(Node(node_), key, &value);
  if (out) *out = JsonValue(present ? value : nullptr);
  return present;
}

int32_t JsonValue::AsInt() const { return node_ ? json_object_get_int(Node(node_)) : 0; }

double JsonValue::AsDouble() const { return node_ ? json_object_get_double(Node(node_)) : 0.0; }

const char* JsonValue::AsString() const {
  return node_ ? json_object_get_string(Node(node_)) : nullptr;
}

JsonDocument::JsonDocument(const char* text)
    : root_(text ? json_tokener_parse(text) : nullptr) {}

JsonDocument::~JsonDocument() {
  // Drops the document's reference, freeing the tree that outstanding views point into.
  if (root_) json_object_put(Node(root_));
}

}  // namespace plat
