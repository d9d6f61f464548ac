// Reading JSON text: a parsed document and read-only views of its values. The reader is
// lenient the way data files written by hand need: numbers convert between integer and real,
// a value of another type reads as 0 or its text, and an object member that is missing is told
// apart from one that is present.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

class JsonDocument;

// A value inside a document; valid while its document lives. A default view is "no value" (as is
// a null in the text): every question about it answers false, 0 or null.
class JsonValue {
 public:
  JsonValue() = default;
  explicit operator bool() const { return node_ != nullptr; }

  bool IsArray() const;
  bool IsObject() const;
  // Arrays: the number of elements and one of them (no value past the end or for a null
  // element).
  size_t ArrayLength() const;
  JsonValue At(size_t index) const;
  // Objects: whether a member named key is present, and its value in *out (no value when the
  // member is written as null, which still counts as present).
  bool Member(const char* key, JsonValue* out) const;

  // The value as a number: numbers saturate at the 32-bit range, reals are cut towards zero;
  // a string that holds a number is read as that number, booleans as 0 / 1; anything else is 0.
  int32_t AsInt() const;
  double AsDouble() const;
  // The value as text (numbers and booleans as written by the reader); null for no value.
  // The text lives as long as the document.
  const char* AsString() const;

 private:
  friend class JsonDocument;
  explicit JsonValue(void* node) : node_(node) {}
  void* node_ = nullptr;
};

class JsonDocument {
 public:
  // Parses the NUL-terminated text; a document that is not JSON has no root.
  explicit JsonDocument(const char* text);
  ~JsonDocument();
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;

  JsonValue Root() const { return JsonValue(root_); }

 private:
  void* root_ = nullptr;
};

}  // namespace plat
