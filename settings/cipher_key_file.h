// The cipher key file: where the key material of the connect-string cipher lives, so that no
// key is built into the program.
//
// Location: the environment variable GRADE_KEYFILE names the file; without it the file is
// "/etc/grade/cipher.key".
//
// Format: text lines ended by LF (a CR before the LF is ignored). Empty lines and lines that
// begin with '#' are skipped. Every other line is `name=value`; exactly these two names occur,
// each once:
//   offset=NN          the character-code offset, decimal, 0 to 255
//   scrambled=TEXT     the scrambled key text: the 255 printable ASCII characters (codes 32 to
//                      126) that follow the '=', up to the end of the line
// Example (text shortened):
//   # cipher key of the stored connect strings; readable by its owner only
//   offset=17
//   scrambled=q;T0...(255 characters)
//
// Access: like a private key of ssh, the file must be a regular file that neither its group
// nor others may access (mode 0600 or 0400); any other mode is refused before the file is read.
// The file is written only by WriteKeyFile (the administration tool's "create-key").
#pragma once

#include <filesystem>

#include "platform/base/errors.h"
#include "settings/criptografa.h"

namespace settings {

// The key file is missing, unreadable, too open, or malformed; or a new one cannot be
// written. The message names the file and, for a malformed file, the line; never the key.
class EKeyFileError : public platform::base::Exception {
  using Exception::Exception;
};

// $GRADE_KEYFILE, or "/etc/grade/cipher.key".
std::filesystem::path DefaultKeyFile();

// Reads and checks the key file. THROWS EKeyFileError.
CipherKey ReadKeyFile(const std::filesystem::path& file);

// Fresh key material from the system's random source: 255 characters from '!' to '~' and an
// offset from 1 to 32, so that no code of the key text is 0.
CipherKey GenerateCipherKey();

// Writes the key file with mode 0600, atomically: a reader sees either no file (or the old
// one) or the whole new one. An existing file is replaced only when `overwrite` is true; the
// directory must exist. THROWS EKeyFileError; the old file, if any, is then unchanged.
void WriteKeyFile(const std::filesystem::path& file, const CipherKey& key, bool overwrite);

}  // namespace settings
