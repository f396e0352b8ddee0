// The cipher of the connect strings stored in the settings (the StringConex values).
//
// Scheme, shared with the administration tool that writes the values:
//   - key text: UnscrambleText(scrambled text, offset) of the key material in the cipher key
//     file (cipher_key_file.h); it exists only inside one call and is wiped afterwards;
//   - key: the RIPEMD-256 digest of the key text's bytes, all 32 bytes (Blowfish takes keys of
//     up to 56 bytes, so the cipher takes the whole digest);
//   - cipher: Blowfish (8-byte blocks) with an all-zero initialisation vector;
//   - mode, by the length n of the plain bytes:
//       n = 0      no bytes;
//       n < 8      the bytes XORed with the first n bytes of Blowfish(IV), as in CFB: a text
//                  shorter than one block has nothing to steal from;
//       n = 8      one CBC block: Blowfish(P xor IV);
//       n > 8      CBC with cipher-text stealing, the last two cipher blocks swapped (the
//                  variant in which the cipher text always has the plain text's length);
//   - text format: MIME Base64 of the cipher bytes, without line breaks when enciphering;
//     line breaks and blanks are skipped when deciphering.
// The plain text is single-byte text (Windows-1252), enciphered byte for byte.
//
// Every function here is a pure function of its arguments and may be called from any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/errors.h"

namespace settings {

// A text that cannot be deciphered (not Base64) or a failure inside the cipher library.
// The message never carries key material or plain text.
class ECipherError : public platform::base::Exception {
  using Exception::Exception;
};

// The key material: a scrambled text of 255 printable characters (codes 32 to 126) and a
// character-code offset (0 to 255). Only the key file reader and the generator make one.
// The scrambled text is wiped when the object goes away.
class CipherKey {
 public:
  static constexpr std::size_t kScrambledLength = 255;

  // THROWS ECipherError when the text is not 255 printable characters or the offset is
  // outside 0..255.
  CipherKey(std::string scrambled, int offset);
  ~CipherKey();
  CipherKey(const CipherKey& other);
  CipherKey& operator=(const CipherKey& other) = delete;

  const std::string& Scrambled() const { return scrambled_; }
  int Offset() const { return offset_; }

 private:
  std::string scrambled_;
  int offset_;
};

// Undoes the scrambling of a key text: with positions counted from 1 and L the length,
// exchanges the characters at i and 2i-L-1 for i from round(L/2 + 0.1) + 1 up to L, then
// those at j and 2j for j from L div 2 down to 1, and finally lowers every character code by
// `offset` (modulo 256). Defined for any length; the key material has 255 characters.
std::string UnscrambleText(std::string_view scrambled, int offset);

// Returns the plain text of a Base64 enciphered value; an empty value gives empty text.
// THROWS ECipherError when the value is not valid Base64 or the cipher library fails.
std::string DecipherText(std::string_view enciphered, const CipherKey& key);

// The inverse of DecipherText, for the administration tool and tests: the Base64 text of the
// enciphered bytes (empty for an empty text). THROWS ECipherError when the library fails.
std::string EncipherText(std::string_view plain, const CipherKey& key);

}  // namespace settings
