/*
 * Constant tables describing the IAppServer interface, linked from the bottom up: parameter lists
 * feed the method table, which feeds the one exported description. The links are spans that own
 * nothing, so the tables must keep static storage. Nothing here runs a call; lookups and dispatch
 * read the tables.
 */
#include "platform/com/app_server_info.h"

namespace platform::com {
namespace {

constexpr ParamFlags kIn = ParamFlags::kIn;
constexpr ParamFlags kOut = ParamFlags::kOut;
// Value 3. AS_Execute ends with such a parameter, and because the retval bit 8 is not set,
// MethodInfo::Result returns nullptr for it.
constexpr ParamFlags kInOut = ParamFlags::kIn | ParamFlags::kOut;
// Value 10, both bits that MethodInfo::Result looks for. It inspects the last parameter only, so a
// Result entry must close its list.
constexpr ParamFlags kResult = ParamFlags::kOut | ParamFlags::kRetval;
constexpr ParamType kWideString = ParamType::kWideString;
constexpr ParamType kInteger = ParamType::kInteger;
constexpr ParamType kVariant = ParamType::kVariant;

// OwnerData travels both ways: the client's value goes to the provider's events and what
// they leave there comes back.
constexpr ParamInfo kApplyUpdates[] = {
    {"ProviderName", kWideString, kIn}, {"Delta", kVariant, kIn},
    {"MaxErrors", kInteger, kIn},       {"ErrorCount", kInteger, kOut},
    {"OwnerData", kVariant, kInOut},    {"Result", kVariant, kResult},
};
constexpr ParamInfo kGetRecords[] = {
    {"ProviderName", kWideString, kIn}, {"Count", kInteger, kIn},
    {"RecsOut", kInteger, kOut},        {"Options", kInteger, kIn},
    {"CommandText", kWideString, kIn},  {"Params", kVariant, kInOut},
    {"OwnerData", kVariant, kInOut},    {"Result", kVariant, kResult},
};
constexpr ParamInfo kDataRequest[] = {
    {"ProviderName", kWideString, kIn},
    {"Data", kVariant, kIn},
    {"Result", kVariant, kResult},
};
constexpr ParamInfo kGetProviderNames[] = {
    {"Result", kVariant, kResult},
};
constexpr ParamInfo kGetParams[] = {
    {"ProviderName", kWideString, kIn},
    {"OwnerData", kVariant, kInOut},
    {"Result", kVariant, kResult},
};
constexpr ParamInfo kRowRequest[] = {
    {"ProviderName", kWideString, kIn}, {"Row", kVariant, kIn},
    {"RequestType", kInteger, kIn},     {"OwnerData", kVariant, kInOut},
    {"Result", kVariant, kResult},
};
// Runs the provider's command; there is no result.
constexpr ParamInfo kExecute[] = {
    {"ProviderName", kWideString, kIn},
    {"CommandText", kWideString, kIn},
    {"Params", kVariant, kInOut},
    {"OwnerData", kVariant, kInOut},
};

// The order here is the function-table order, so moving an entry shifts the slots of the methods
// after it. Each number is 20000000 plus the position.
constexpr MethodInfo kMethods[] = {
    {"AS_ApplyUpdates", 20000000, kApplyUpdates},
    {"AS_GetRecords", 20000001, kGetRecords},
    {"AS_DataRequest", 20000002, kDataRequest},
    {"AS_GetProviderNames", 20000003, kGetProviderNames},
    {"AS_GetParams", 20000004, kGetParams},
    {"AS_RowRequest", 20000005, kRowRequest},
    {"AS_Execute", 20000006, kExecute},
};

}  // namespace

// Built at compile time, so other static initializers can already use it, and a malformed
// identifier stops the build.
constinit const InterfaceInfo kIAppServerInfo{
    .name = "IAppServer",
    .iid = GUID::Parse("{BB7400EA-377D-4C42-BAE0-2F346C315A3A}"),
    .dual = true,
    .base = nullptr,
    .help_text = "",
    .methods = kMethods,
};

}  // namespace platform::com
