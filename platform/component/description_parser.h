// The syntax tree of a component description, and the parser that builds it. Internal to
// the reader, which checks the whole text this way before it creates any object.
//
//   object     = ("object" | "inherited" | "inline") [Name ":"] Class
//                { property } { object } "end"           (only "object" is supported)
//   property   = Name { "." Name } "=" value
//   value      = ["-"] number | string { "+" string } | Name { "." Name }
//              | "[" [Name { "," Name }] "]" | "(" { value } ")" | "{" hex digits "}"
//              | "<" { "item" { property } "end" } ">"
// Keywords compare ignoring ASCII case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/variant.h"
#include "platform/component/description_lexer.h"

namespace platform::component {

struct NameNode {
  std::string name;
  TextPosition position;
};

struct PropertyNode;

struct ItemNode {
  TextPosition position;
  std::vector<PropertyNode> properties;
};

struct ValueNode {
  enum class Kind { kInteger, kFloat, kString, kIdentifier, kSet, kList, kBinary, kCollection };
  Kind kind = Kind::kInteger;
  TextPosition position;
  std::int64_t integer = 0;
  double real = 0;
  std::string text;             // string (Windows-1252) or identifier path ("a.b") as written
  std::vector<NameNode> names;  // set elements
  std::vector<ValueNode> list;  // list elements
  base::Bytes bytes;            // binary
  std::vector<ItemNode> items;  // collection items
};

struct PropertyNode {
  std::vector<NameNode> path;  // at least one name
  ValueNode value;
};

struct ObjectNode {
  TextPosition position;
  NameNode name;  // empty name for an unnamed object
  NameNode class_name;
  std::vector<PropertyNode> properties;
  std::vector<ObjectNode> children;
};

// THROWS EReadError (source, line, column) at the first fault of the text.
ObjectNode ParseDescription(std::string_view text, const std::string& source);

}  // namespace platform::component
