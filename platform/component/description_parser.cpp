/*
 * Turns the text of a description into a tree of nodes by recursive descent: the method for a
 * construct calls others for the parts nested in it. token_ is the one token of lookahead; methods
 * decide by its kind and consume it with Take, which fetches the next. The tree records names,
 * values and positions without looking them up, so an unknown class or property is no error here.
 * The first fault throws EReadError, and no partial tree is returned.
 */
#include "platform/component/description_parser.h"

#include <utility>

#include "platform/base/text.h"
#include "platform/component/errors.h"

namespace platform::component {
namespace {

class Parser {
 public:
  // Reads the first token at once. lexer_ must stay declared before token_, since members are
  // initialised in the order of their declaration.
  Parser(std::string_view text, const std::string& source)
      : lexer_(text, source), source_(source), token_(lexer_.Next()) {}

  ObjectNode ParseTop() {
    ObjectNode root = ParseObject();
    if (token_.kind != TokenKind::kEnd) Fail(token_.position, "Text after the final 'end'");
    return root;
  }

 private:
  [[noreturn]] void Fail(TextPosition at, const std::string& reason) const {
    throw EReadError(source_, at.line, at.column, reason);
  }
  // The next token is read before the current one is handed out, so a malformed literal is
  // reported when the token in front of it is taken.
  Token Take() { return std::exchange(token_, lexer_.Next()); }
  bool IsSymbol(char symbol) const {
    return token_.kind == TokenKind::kSymbol && token_.symbol == symbol;
  }
  bool IsKeyword(std::string_view keyword) const {
    return token_.kind == TokenKind::kIdentifier && base::SameText(token_.text, keyword);
  }
  bool IsObjectStart() const {
    return IsKeyword("object") || IsKeyword("inherited") || IsKeyword("inline");
  }
  void Expect(char symbol) {
    if (!IsSymbol(symbol)) Fail(token_.position, "'" + std::string(1, symbol) + "' expected");
    Take();
  }
  NameNode ExpectName(const char* what) {
    if (token_.kind != TokenKind::kIdentifier)
      Fail(token_.position, std::string(what) + " expected");
    Token name = Take();
    return {std::move(name.text), name.position};
  }

  ObjectNode ParseObject() {
    ObjectNode node;
    node.position = token_.position;
    // IsObjectStart accepts these words too, so a nested one ends up here with a clear message and
    // is not read as a property name.
    if (IsKeyword("inherited") || IsKeyword("inline")) {
      Fail(token_.position,
           "'" + base::LowerCase(token_.text) + "' descriptions are not supported");
    }
    if (!IsKeyword("object")) Fail(token_.position, "'object' expected");
    Take();
    // What the first name means depends on the ':' after it: "object Query1: TQuery" gives a name
    // and a class, "object TQuery" a class alone.
    NameNode first = ExpectName("Component name");
    if (IsSymbol(':')) {
      Take();
      node.name = std::move(first);
      node.class_name = ExpectName("Class name");
    } else {
      node.name.position = first.position;  // an unnamed object: faults of its name point here
      node.class_name = std::move(first);
    }
    for (;;) {
      // The keyword tests come before the property test, because the lexer delivers 'end' and
      // 'object' as plain identifiers.
      if (IsKeyword("end")) {
        Take();
        return node;
      }
      if (IsObjectStart()) {
        node.children.push_back(ParseObject());
      } else if (token_.kind == TokenKind::kIdentifier) {
        if (!node.children.empty()) {
          Fail(token_.position, "Properties must come before the nested objects");
        }
        node.properties.push_back(ParseProperty());
      } else if (token_.kind == TokenKind::kEnd) {
        Fail(token_.position, "'end' expected before the end of the text");
      } else {
        Fail(token_.position, "Property name, 'object' or 'end' expected");
      }
    }
  }

  PropertyNode ParseProperty() {
    PropertyNode node;
    node.path.push_back(ExpectName("Property name"));
    while (IsSymbol('.')) {
      Take();
      node.path.push_back(ExpectName("Property name"));
    }
    Expect('=');
    node.value = ParseValue();
    return node;
  }

  ValueNode ParseValue() {
    ValueNode value;
    value.position = token_.position;
    // The lexer gives no negative numbers, so the sign is applied here. An integer token is at
    // most 2^63-1, so negating it cannot overflow.
    if (IsSymbol('-')) {
      Take();
      if (token_.kind == TokenKind::kInteger) {
        value.kind = ValueNode::Kind::kInteger;
        value.integer = -Take().integer;
      } else if (token_.kind == TokenKind::kFloat) {
        value.kind = ValueNode::Kind::kFloat;
        value.real = -Take().real;
      } else {
        Fail(token_.position, "Number expected after '-'");
      }
      return value;
    }
    switch (token_.kind) {
      case TokenKind::kInteger:
        value.kind = ValueNode::Kind::kInteger;
        value.integer = Take().integer;
        return value;
      case TokenKind::kFloat:
        value.kind = ValueNode::Kind::kFloat;
        value.real = Take().real;
        return value;
      case TokenKind::kString:
        value.kind = ValueNode::Kind::kString;
        value.text = Take().text;
        // The parts are joined into one value: 'ab' + 'cd' gives abcd.
        while (IsSymbol('+')) {
          Take();
          if (token_.kind != TokenKind::kString) Fail(token_.position, "String expected after '+'");
          value.text += Take().text;
        }
        return value;
      case TokenKind::kIdentifier:
        value.kind = ValueNode::Kind::kIdentifier;
        value.text = Take().text;
        while (IsSymbol('.')) {
          Take();
          value.text += "." + ExpectName("Name").name;
        }
        return value;
      case TokenKind::kBinary:
        value.kind = ValueNode::Kind::kBinary;
        value.bytes = Take().bytes;
        return value;
      default:
        break;
    }
    if (IsSymbol('[')) return ParseSet(std::move(value));
    if (IsSymbol('(')) return ParseList(std::move(value));
    if (IsSymbol('<')) return ParseCollection(std::move(value));
    Fail(token_.position, "Value expected");
  }

  // REQUIRES: token_ is '['. An empty set is allowed, but a comma must be followed by a name, so
  // [a,] fails.
  ValueNode ParseSet(ValueNode value) {
    value.kind = ValueNode::Kind::kSet;
    Take();  // [
    if (!IsSymbol(']')) {
      value.names.push_back(ExpectName("Set element"));
      while (IsSymbol(',')) {
        Take();
        value.names.push_back(ExpectName("Set element"));
      }
    }
    Expect(']');
    return value;
  }

  // REQUIRES: token_ is '('. Elements follow each other without commas: ('a' 'b') has two, ('a' +
  // 'b') has one.
  ValueNode ParseList(ValueNode value) {
    value.kind = ValueNode::Kind::kList;
    Take();  // (
    while (!IsSymbol(')')) {
      if (token_.kind == TokenKind::kEnd) Fail(token_.position, "')' expected");
      value.list.push_back(ParseValue());
    }
    Take();
    return value;
  }

  // REQUIRES: token_ is '<'. In < item A = 1 end item end > the second item has no properties. An
  // 'end' closes its item, and '>' closes the collection.
  ValueNode ParseCollection(ValueNode value) {
    value.kind = ValueNode::Kind::kCollection;
    Take();  // <
    while (!IsSymbol('>')) {
      if (!IsKeyword("item")) Fail(token_.position, "'item' or '>' expected");
      ItemNode item;
      item.position = Take().position;
      while (!IsKeyword("end")) {
        if (token_.kind != TokenKind::kIdentifier) {
          Fail(token_.position, "Property name or 'end' expected");
        }
        item.properties.push_back(ParseProperty());
      }
      Take();
      value.items.push_back(std::move(item));
    }
    Take();
    return value;
  }

  DescriptionLexer lexer_;
  const std::string& source_;
  Token token_;
};

}  // namespace

ObjectNode ParseDescription(std::string_view text, const std::string& source) {
  return Parser(text, source).ParseTop();
}

}  // namespace platform::component
