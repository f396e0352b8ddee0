/*
 * Describes the server's COM interface as constant tables that refer to one another. Small
 * builders make the parameter entries, one array an operation; kOperations ties each array to its
 * operation name and dispatch number; the interface record takes that list and names its base; and
 * the class record points to the interface and the library. Nothing here runs an operation. Array
 * order is the order in which arguments are passed, so moving an entry changes the calling
 * contract.
 */
#include "grade/RTM58146_TLB.h"

#include "platform/com/app_server_info.h"

namespace grade {
namespace {

using platform::com::CoClassInfo;
using platform::com::GUID;
using platform::com::InterfaceInfo;
using platform::com::MethodInfo;
using platform::com::ParamFlags;
using platform::com::ParamInfo;
using platform::com::ParamType;

constexpr ParamType kString = ParamType::kWideString;
constexpr ParamType kDate = ParamType::kDate;
constexpr ParamType kFloat32 = ParamType::kSingle;
constexpr ParamType kVariant = ParamType::kVariant;

// Inputs are wide strings unless a type is given, so in the tables below a bare name, even one
// beginning P_NR, is passed as text.
constexpr ParamInfo In(std::string_view name, ParamType type = kString) {
  return {name, type, ParamFlags::kIn};
}
// COM allows retval only on the last parameter, which is why each table ends with this entry. The
// caller gets a variant whatever the operation returns.
constexpr ParamInfo Result(std::string_view name = "VALUE") {
  return {name, kVariant, ParamFlags::kOut | ParamFlags::kRetval};
}

constexpr ParamInfo kGetVeiculo[] = {
    In("P_NRINSJURTRAN"), In("P_DTHRENTGRADE", kDate), In("P_CDFILIAL"), In("P_NRPEDIDO"),
    In("P_NRITEMPED"),    In("P_NRGRADEDISTR"),        Result(),
};
// The two kFloat32 inputs are 32-bit singles with about seven significant digits: 1234.567 still
// fits, while longer values arrive rounded.
constexpr ParamInfo kSetGrade[] = {
    In("MODIFY", kVariant), In("P_VRPESPRODUTO", kFloat32), In("P_VRVOLPRODUTO", kFloat32),
    In("P_CDFILIAL"),       In("P_NRGRADEDISTR"),           In("P_CDOPERADOR"),
    Result(),
};
constexpr ParamInfo kDelGrade[] = {In("P_CDFILIAL"), In("P_NRGRADEDISTR"), Result()};
constexpr ParamInfo kPrxNrGrade[] = {In("P_CDFILIAL"), Result()};
// The order of the key inputs differs between operations: this table and kGetErro start with
// P_GRADEDISTR and end with P_CDFILIAL, while kGetItinerario and kGetTotal start with P_CDFILIAL.
// All of them are strings, so a swapped pair passes the type check and simply carries the wrong
// key.
constexpr ParamInfo kGetGradeRota[] = {
    In("P_GRADEDISTR"), In("P_CDVIATURA"), In("P_CDFILIAL"), Result(),
};
constexpr ParamInfo kSetGradeRota[] = {
    In("P_ORDEM"),       In("P_NRPEDIDO"),  In("P_CDVIATURA"), In("P_CDFILIAL"),
    In("P_NRGRADEDISTR"), In("P_NRITEMPED"), In("P_CDPRODUTO"), In("P_STAT"),
    Result(),
};
constexpr ParamInfo kGetVdOrdem[] = {
    In("P_CDFILIAL"), In("P_NRGRADEDISTR"), In("P_CDVIATURA"), In("P_ORDEM"), Result(),
};
constexpr ParamInfo kGetParametros[] = {In("P_CDFILIAL"), Result()};
constexpr ParamInfo kGetEndeFilialProc[] = {In("P_CDFILIAL"), Result()};
// DELTA is an input here and in kGetVerificaOrdemIgual, with the result still called VALUE; in
// kSetRetorno the same name belongs to the result.
constexpr ParamInfo kSetItinerario[] = {In("DELTA", kVariant), Result()};
constexpr ParamInfo kGetItinerario[] = {
    In("P_CDFILIAL"), In("P_NRGRADEDISTR"), In("P_CDVIATURA"), Result(),
};
constexpr ParamInfo kGetItemGradeRota[] = {
    In("P_CDFILIAL"), In("P_NRGRADEDISTR"), In("P_NRPEDIDO"), In("P_CDVIATURA"), Result(),
};
constexpr ParamInfo kGetTotal[] = {
    In("P_CDFILIAL"), In("P_NRGRADEDISTR"), In("P_CDVIATURA"), Result(),
};
// P_TEMPO and P_DISTANCIA travel as strings too, not as numbers.
constexpr ParamInfo kSetTotal[] = {
    In("P_TEMPO"),    In("P_DISTANCIA"),     In("P_CDVIATURA"),
    In("P_CDFILIAL"), In("P_NRGRADEDISTR"), Result(),
};
constexpr ParamInfo kGetPedidoGrade[] = {
    In("P_CDFILIAL"), In("P_NRGRADEDISTR"), In("P_CDVIATURA"), In("P_LOCAL"), Result(),
};
// The one operation whose result parameter is named DELTA.
constexpr ParamInfo kSetRetorno[] = {
    In("P_RETORNO"), In("P_NRGRADEDISTR"), In("P_CDFILIAL"), In("P_CDVIATURA"),
    Result("DELTA"),
};
constexpr ParamInfo kGetRetTransp[] = {In("P_TRANSP"), Result()};
constexpr ParamInfo kGetVerificaOrdem[] = {
    In("P_CDFILIAL"), In("P_NRGRADEDISTR"), In("P_CDVIATURA"), Result(),
};
constexpr ParamInfo kGetVerificaOrdemIgual[] = {In("DELTA", kVariant), Result()};
// An operation without inputs still needs its one entry for the result.
constexpr ParamInfo kGetRelExp[] = {Result()};
constexpr ParamInfo kGetRelVei[] = {Result()};
constexpr ParamInfo kGetCepTrans[] = {In("P_CDVIATURA"), Result()};
constexpr ParamInfo kGetErro[] = {
    In("P_GRADEDISTR"), In("P_CDVIATURA"), In("P_CDFILIAL"), Result(),
};
constexpr ParamInfo kGetItemGrade[] = {
    In("P_CDFILIAL"), In("P_NRGRADEDISTR"), In("P_CDVIATURA"), In("P_LOCAL"), Result(),
};
constexpr ParamInfo kDistribuiQuantidades[] = {
    In("P_cdsEXP", kVariant), In("P_FILTER"),     In("P_TRANSPORTADORA"),
    In("P_NRGRADE"),          In("P_NROPERADOR"), In("P_CDFILIAL"),
    Result(),
};

// Function-table order, which clients compiled against the interface rely on. The
// dispatch numbers do not follow it (DelGrade is 1; GetCepTrans and GetItemGrade are 20
// and 21, GetRelExp and GetRelVei 22 and 23): they are what dispatch clients send.
constexpr MethodInfo kOperations[] = {
    {"GetVeiculo", 2, kGetVeiculo},
    {"SetGrade", 3, kSetGrade},
    {"DelGrade", 1, kDelGrade},
    {"PrxNrGrade", 4, kPrxNrGrade},
    {"GetGradeRota", 5, kGetGradeRota},
    {"SetGradeRota", 6, kSetGradeRota},
    {"GetVdOrdem", 7, kGetVdOrdem},
    {"GetParametros", 8, kGetParametros},
    {"GetEndeFilialProc", 9, kGetEndeFilialProc},
    {"SetItinerario", 10, kSetItinerario},
    {"GetItinerario", 11, kGetItinerario},
    {"GetItemGradeRota", 12, kGetItemGradeRota},
    {"GetTotal", 13, kGetTotal},
    {"SetTotal", 14, kSetTotal},
    {"GetPedidoGrade", 15, kGetPedidoGrade},
    {"SetRetorno", 16, kSetRetorno},
    {"GetRetTransp", 17, kGetRetTransp},
    {"GetVerificaOrdem", 18, kGetVerificaOrdem},
    {"GetVerificaOrdemIgual", 19, kGetVerificaOrdemIgual},
    {"GetRelExp", 22, kGetRelExp},
    {"GetRelVei", 23, kGetRelVei},
    {"GetCepTrans", 20, kGetCepTrans},
    {"GetErro", 24, kGetErro},
    {"GetItemGrade", 21, kGetItemGrade},
    {"DistribuiQuantidades", 25, kDistribuiQuantidades},
};

}  // namespace

// The header's extern declarations give these const objects external linkage; without that include
// they would be local to this source file. constinit makes the compiler reject any initialiser,
// GUID::Parse included, that it cannot evaluate at compile time.
constinit const platform::com::TypeLibInfo kRTM58146Library{
    .name = "RTM58146",
    .libid = GUID::Parse("{3A059ABC-FFB6-4390-ACBA-C859BF1FBDF0}"),
    .major_version = 1,
    .minor_version = 0,
    .lcid = 0x409,
    .help_text = "RTM58146 Library",
};

// Entries of kOperations follow the base interface's methods, and position and dispatch number are
// separate: GetRelExp is the twentieth entry but has number 22. Numbers 1 to 25 are all taken.
constinit const InterfaceInfo kIrdmGradeDistribuicaoInfo{
    .name = "IrdmGradeDistribuicao",
    .iid = GUID::Parse("{22866280-FB44-4DDE-A67B-DFC78A0AE446}"),
    .dual = true,
    .base = &platform::com::kIAppServerInfo,
    .help_text = "Dispatch interface for rdmGradeDistribuicao Object",
    .methods = kOperations,
};

// Clients create the class by this clsid or by the prog_id, so both must stay as they are.
// kSupported means that an object joins its caller's transaction when there is one and otherwise
// runs without.
constinit const CoClassInfo kRdmGradeDistribuicaoInfo{
    .name = "rdmGradeDistribuicao",
    .clsid = GUID::Parse("{8FF457DD-2087-478A-85FF-3C5A2C64CE42}"),
    .help_text = "rdmGradeDistribuicao Object",
    .type_library = &kRTM58146Library,
    .default_interface = &kIrdmGradeDistribuicaoInfo,
    .prog_id = "RTM58146.rdmGradeDistribuicao",
    .transaction = platform::com::TransactionOption::kSupported,
};

}  // namespace grade
