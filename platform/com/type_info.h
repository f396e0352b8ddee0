// Type information of the component layer: descriptions of type libraries, interfaces,
// their methods and parameters, and component classes. They are constant data, defined
// once by the module that owns an interface (as constexpr tables, so they exist before any
// code runs) and read by the host (dispatch by name or number, argument checks, the name
// of a called operation) and by the object that implements the interface. Nothing here
// dispatches, counts references or creates objects. Every description is immutable; any
// thread may read it.
//
// An interface lists its own methods in function-table order; the methods of its base
// interface come before them in the function table and are found by every lookup. The
// slots of the root interfaces (reference counting, interface query, dispatch) are implied
// and not described.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/status.h"

namespace platform::com {

// Dispatch number of a method; also the position of a parameter in a name lookup.
using DISPID = std::int32_t;
// Locale identifier (0x409: United States English).
using LCID = std::uint32_t;

// The number of a name that the lookup does not know.
inline constexpr DISPID DISPID_UNKNOWN = -1;

enum class ParamType : std::uint8_t {
  kWideString,  // interface string; single-byte text once inside the server
  kDate,        // date-time: days since 30 December 1899, time of day as the fraction
  kSingle,      // 32-bit floating point
  kInteger,     // 32-bit signed integer
  kVariant,     // any variant: a data packet, a string, an array, empty
};

// Direction of a parameter; the values are the platform's parameter flags.
enum class ParamFlags : std::uint8_t {
  kNone = 0,
  kIn = 1,
  kOut = 2,
  kRetval = 8,  // the dispatch form's return value; always also kOut
};

constexpr ParamFlags operator|(ParamFlags a, ParamFlags b) {
  return static_cast<ParamFlags>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
// True when every flag of wanted is set in flags.
constexpr bool HasFlags(ParamFlags flags, ParamFlags wanted) {
  return (static_cast<std::uint8_t>(flags) & static_cast<std::uint8_t>(wanted)) ==
         static_cast<std::uint8_t>(wanted);
}

struct ParamInfo {
  std::string_view name{};
  ParamType type = ParamType::kVariant;
  ParamFlags flags = ParamFlags::kIn;
};

struct MethodInfo {
  std::string_view name{};
  DISPID dispid = DISPID_UNKNOWN;
  std::span<const ParamInfo> params{};  // in call order, the result parameter last

  // The last parameter when it is out and retval (the result a dispatch call returns);
  // nullptr for a method without one.
  const ParamInfo* Result() const;

  // Position of the parameter with this name, ignoring ASCII case; DISPID_UNKNOWN when
  // there is none.
  DISPID ParamIndex(std::string_view param_name) const;
};

struct InterfaceInfo {
  std::string_view name{};
  GUID iid{};
  bool dual = false;                     // callable through its function table and dispatch
  const InterfaceInfo* base = nullptr;   // nullptr: derived directly from the root interfaces
  std::string_view help_text{};
  std::span<const MethodInfo> methods{};   // own methods, in function-table order

  // The method with this name (ASCII case ignored) in this interface or a base; nullptr
  // when there is none.
  const MethodInfo* FindMethodByName(std::string_view method_name) const;

  // The method with this dispatch number in this interface or a base; nullptr when none.
  const MethodInfo* FindMethodByDispId(DISPID dispid) const;

  // The name documented for a dispatch number; empty when no method has it.
  std::string_view NameOfDispId(DISPID dispid) const;

  // The dispatch lookup of names: names[0] is a method, names[1..] parameters of that
  // method. ids[0] receives the method's dispatch number and ids[i] the position of
  // parameter names[i] in the method's parameter list. An unknown name gets
  // DISPID_UNKNOWN (and so do all the parameters when the method is unknown).
  // Returns S_OK when every name is known, DISP_E_UNKNOWNNAME when one is not, and
  // E_INVALIDARG when names is empty or ids has a different size.
  HRESULT GetIDsOfNames(std::span<const std::string_view> names, std::span<DISPID> ids) const;

  // Every method in function-table order: the base interface's first.
  std::vector<const MethodInfo*> FunctionTable() const;

  // True when other is the identifier of this interface or of one of its bases.
  bool IsOrDerivesFrom(const GUID& other) const;
};

struct TypeLibInfo {
  std::string_view name{};
  GUID libid{};
  std::uint16_t major_version = 0;
  std::uint16_t minor_version = 0;
  LCID lcid = 0;
  std::string_view help_text{};
};

// How the transaction server enlists an object of a class.
enum class TransactionOption : std::uint8_t {
  kNotSupported,
  kSupported,  // joins the caller's transaction when there is one
  kRequired,
  kRequiresNew,
};

struct CoClassInfo {
  std::string_view name{};
  GUID clsid{};
  std::string_view help_text{};
  const TypeLibInfo* type_library = nullptr;
  const InterfaceInfo* default_interface = nullptr;
  std::string_view prog_id{};  // type library name, ".", class name
  TransactionOption transaction = TransactionOption::kNotSupported;
};

}  // namespace platform::com
