// Status codes of the component layer, with the platform's names and numeric values, so
// that a status a client receives means what it means on every other host. A status is a
// 32-bit signed number: negative is a failure, zero or positive a success.
#pragma once

#include <cstdint>

namespace platform::com {

using HRESULT = std::int32_t;

constexpr bool Succeeded(HRESULT status) { return status >= 0; }
constexpr bool Failed(HRESULT status) { return status < 0; }

namespace status_detail {
constexpr HRESULT Code(std::uint32_t bits) { return static_cast<HRESULT>(bits); }
}  // namespace status_detail

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;

// General failures.
inline constexpr HRESULT E_NOTIMPL = status_detail::Code(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = status_detail::Code(0x80004002);
inline constexpr HRESULT E_POINTER = status_detail::Code(0x80004003);
inline constexpr HRESULT E_FAIL = status_detail::Code(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = status_detail::Code(0x8000FFFF);
inline constexpr HRESULT E_OUTOFMEMORY = status_detail::Code(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = status_detail::Code(0x80070057);

// Class objects and registration.
inline constexpr HRESULT CLASS_E_NOAGGREGATION = status_detail::Code(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = status_detail::Code(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = status_detail::Code(0x80040154);
inline constexpr HRESULT SELFREG_E_TYPELIB = status_detail::Code(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = status_detail::Code(0x80040201);

// Dispatch.
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = status_detail::Code(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = status_detail::Code(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = status_detail::Code(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = status_detail::Code(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = status_detail::Code(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = status_detail::Code(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = status_detail::Code(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = status_detail::Code(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = status_detail::Code(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = status_detail::Code(0x8002000B);
inline constexpr HRESULT DISP_E_UNKNOWNLCID = status_detail::Code(0x8002000C);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = status_detail::Code(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = status_detail::Code(0x8002000F);

}  // namespace platform::com
