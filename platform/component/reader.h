// Reading a component description (the text form of a data module) into a component tree.
//
//   object rdmExemplo: TrdmExemplo          <- the root: its class must be the root's class
//     OnCreate = rdmExemploCreate           <- event: a method the root's class publishes
//     object adcExemplo: TXConnection       <- created by class name, owned by the root
//       ServerType = xdtCR_Oracle
//     end
//     object xqryExemplo: TXQuery
//       Connection = adcExemplo             <- reference: resolved after the whole text
//       SQL.Strings = ( 'SELECT 1' 'FROM DUAL' )
//       Params = < item Name = 'P_X' end >
//       object xqryExemploX: TXStringField  <- nested: owned by the root as well; it learns
//       end                                    its parent through ReadFinished
//     end
//   end
//
// The steps: the whole text is parsed first (a syntax fault creates nothing). Then, in
// reading order, each object is created, named, inserted into the root, bound to the root's
// published field of its name, and given its properties; all of them have csLoading and
// csReading meanwhile. When everything is read, csReading is cleared, the component
// references are resolved in the order they were read (a reference may name a component
// further down, or a sub-component: "xqryVeiculo.Query"), and Loaded runs for the root and
// then for each created component in creation order.
//
// Every fault (syntax, unknown class or property, a value of the wrong kind or out of range,
// an unresolved or ill-typed reference, an unknown handler method, a setter that refuses the
// value) is an EReadError naming the line and column. A failed read destroys every component
// it created, so the root holds what it held before; properties already set on the root
// itself keep their new values, so a caller discards a root whose read failed (as
// CreateFromDescription does). Exceptions raised by Loaded propagate unchanged, after the
// same clean-up.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/component/component.h"
#include "platform/component/errors.h"
#include "platform/component/resources.h"

namespace platform::component {

// Reads description (UTF-8 text) into root. source names the text in messages.
// THROWS EReadError as described above.
void ReadComponent(TComponent& root, std::string_view description, const std::string& source);
// Reads the embedded resource of that name into root.
// THROWS EResourceError when there is no such resource, and EReadError.
void ReadComponentResource(TComponent& root, std::string_view resource_name);

// A new T (constructed with args) read from the embedded resource of that name. Nothing of
// it is left when the read fails. THROWS what ReadComponentResource throws.
template <std::derived_from<TComponent> T, typename... Args>
std::unique_ptr<T> CreateFromDescription(std::string_view resource_name, Args&&... args) {
  auto root = std::make_unique<T>(std::forward<Args>(args)...);
  ReadComponentResource(*root, resource_name);
  return root;
}

}  // namespace platform::component
