// The registry export text format (internal to platform_registry): reading and writing the
// bytes of a "Windows Registry Editor Version 5.00" file.
//
// Reading accepts UTF-16LE (with a byte-order mark, as the Windows registry editor writes,
// or without one), and UTF-8 with or without a byte-order mark; CRLF or LF line ends; blank
// lines; ';' comment lines; "[ROOT\path]" sections and "[-ROOT\path]" deletions, with the
// roots HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT (or HKLM and HKCR); value lines
//   "Name"="text"        strings, with the escapes \\ and \"
//   @=...                the key's default value
//   "Name"=dword:0000000a exactly 8 hex digits
//   "Name"=hex:..  hex(N):..  any other type: hex bytes separated by ',', continued on the
//                        next line after a final '\'; kept as written
//   "Name"=-             a deletion.
// Anything else is an error naming the file and the line. A file of no bytes (or only a
// byte-order mark) is empty.
//
// Writing produces UTF-8 without a byte-order mark, or UTF-16LE with one, and CRLF line ends
// in both: the header, a blank line, and each section followed by its values and a blank
// line; comment lines come back before the section or value they preceded. Reading what was
// written gives the same store.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"
#include "platform/registry/store_model.h"

namespace platform::registry {

// Files larger than this are refused: the store holds settings, never bulk data.
inline constexpr std::size_t kMaxRegistryFileBytes = 64u << 20;

// THROWS ERegistryException "<file_name>, line N: ..." for malformed bytes or lines.
RegistryDocument ParseRegistryFile(std::string_view bytes, const std::string& file_name);

// The file's bytes for a store.
std::string FormatRegistryFile(const Store& store, ExportEncoding encoding);

// "<file>, line N: <what>" with the file name as Windows-1252 text.
std::string FileLineMessage(const std::string& file_name, std::size_t line,
                            const std::string& what);

}  // namespace platform::registry
