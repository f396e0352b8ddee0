/*
 * Turns plain bytes into Base64 cipher text and back. EncipherText and DecipherText are the ways
 * in; each derives the cipher key afresh from the CipherKey it is given, then picks one of three
 * block treatments by the number of bytes. No treatment changes that number, so deciphering finds
 * the matching branch from the cipher bytes alone. Base64 text is checked before it is decoded,
 * and exceptions of the cipher library leave as ECipherError.
 */
#include "settings/criptografa.h"

#include <cryptopp/base64.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/filters.h>
#include <cryptopp/misc.h>
#include <cryptopp/modes.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/secblock.h>

#include <cmath>
#include <utility>

namespace settings {
namespace {

using CryptoPP::byte;

constexpr std::size_t kBlock = CryptoPP::Blowfish::BLOCKSIZE;

// The cipher key: the digest of the key text, whole. Both buffers are wiped on release.
CryptoPP::SecByteBlock CipherKeyBytes(const CipherKey& key) {
  std::string key_text = UnscrambleText(key.Scrambled(), key.Offset());
  CryptoPP::SecByteBlock digest(CryptoPP::RIPEMD256::DIGESTSIZE);
  CryptoPP::RIPEMD256().CalculateDigest(
      digest.data(), reinterpret_cast<const byte*>(key_text.data()), key_text.size());
  CryptoPP::SecureWipeBuffer(reinterpret_cast<byte*>(key_text.data()), key_text.size());
  // Stops the build if the digest ever becomes longer than the longest key the cipher accepts.
  static_assert(static_cast<int>(CryptoPP::RIPEMD256::DIGESTSIZE) <=
                static_cast<int>(CryptoPP::Blowfish::MAX_KEYLENGTH));
  return digest;
}

// Part of the stored format: both directions must start from the same vector, or existing values
// no longer decipher.
const byte kZeroIv[kBlock] = {};

// Lengths below one block: XOR with the enciphered IV. The same operation both ways.
std::string XorWithEncipheredIv(std::string_view bytes, const CryptoPP::SecByteBlock& key) {
  CryptoPP::Blowfish::Encryption cipher(key.data(), key.size());
  byte pad[kBlock];
  // Encryption is used for deciphering too, since XOR restores the bytes only with the identical
  // pad. Callers pass fewer than kBlock bytes, which keeps the index into pad in range; 3 bytes
  // use pad[0] to pad[2].
  cipher.ProcessBlock(kZeroIv, pad);
  std::string out(bytes);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ pad[i]);
  CryptoPP::SecureWipeArray(pad, kBlock);
  return out;
}

// The source pumps all its input within its constructor, so `out` is complete on the next line.
// Each filter owns and deletes the one passed to it. The mode object carries chaining state from
// block to block, so every call needs a newly built one.
template <class Mode>
std::string RunFilter(std::string_view bytes, Mode& mode) {
  std::string out;
  CryptoPP::StringSource(
      reinterpret_cast<const byte*>(bytes.data()), bytes.size(), true,
      new CryptoPP::StreamTransformationFilter(mode, new CryptoPP::StringSink(out),
                                               CryptoPP::BlockPaddingSchemeDef::NO_PADDING));
  return out;
}

std::string EncipherBytes(std::string_view plain, const CryptoPP::SecByteBlock& key) {
  if (plain.size() < kBlock) return XorWithEncipheredIv(plain, key);
  // Stealing needs more than one block, so exactly 8 bytes take plain CBC and 9 is the shortest
  // length for the stealing mode.
  if (plain.size() == kBlock) {
    CryptoPP::CBC_Mode<CryptoPP::Blowfish>::Encryption cbc(key.data(), key.size(), kZeroIv);
    return RunFilter(plain, cbc);
  }
  CryptoPP::CBC_CTS_Mode<CryptoPP::Blowfish>::Encryption cts(key.data(), key.size(), kZeroIv);
  return RunFilter(plain, cts);
}

// The branches must mirror those of EncipherBytes: a 20-byte text gives 20 cipher bytes, and both
// sides then choose stealing.
std::string DecipherBytes(std::string_view cipher, const CryptoPP::SecByteBlock& key) {
  if (cipher.size() < kBlock) return XorWithEncipheredIv(cipher, key);
  if (cipher.size() == kBlock) {
    CryptoPP::CBC_Mode<CryptoPP::Blowfish>::Decryption cbc(key.data(), key.size(), kZeroIv);
    return RunFilter(cipher, cbc);
  }
  CryptoPP::CBC_CTS_Mode<CryptoPP::Blowfish>::Decryption cts(key.data(), key.size(), kZeroIv);
  return RunFilter(cipher, cts);
}

bool IsBase64Digit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

bool IsBase64Blank(char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; }

// The library's decoder skips any character outside the alphabet, which would turn a damaged
// value into garbage silently; a value must therefore pass this check first.
bool IsWellFormedBase64(std::string_view text) {
  std::size_t digits = 0;
  std::size_t padding = 0;
  for (char c : text) {
    if (IsBase64Blank(c)) continue;
    if (c == '=') {
      // Once a '=' has been seen, a further digit fails the test below, so padding can only stand
      // at the end.
      ++padding;
    } else if (IsBase64Digit(c) && padding == 0) {
      ++digits;
    } else {
      return false;
    }
  }
  if (padding > 2) return false;
  // Padding is optional, but must complete a group of four when present: "QQ==" has 2 + 2 and
  // passes, "QQ=" fails. Without padding, one digit left over is refused because its 6 bits cannot
  // make a byte.
  if (padding > 0) return (digits + padding) % 4 == 0;
  return digits % 4 != 1;
}

std::string DecodeBase64(std::string_view text) {
  std::string out;
  CryptoPP::StringSource(reinterpret_cast<const byte*>(text.data()), text.size(), true,
                         new CryptoPP::Base64Decoder(new CryptoPP::StringSink(out)));
  return out;
}

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  CryptoPP::StringSource(reinterpret_cast<const byte*>(bytes.data()), bytes.size(), true,
                         new CryptoPP::Base64Encoder(new CryptoPP::StringSink(out),
                                                     /*insertLineBreaks=*/false));
  return out;
}

// Codes from 128 up fail whether char is signed (they are negative) or unsigned (they exceed
// 0x7E).
bool IsPrintable(char c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

CipherKey::CipherKey(std::string scrambled, int offset)
    : scrambled_(std::move(scrambled)), offset_(offset) {
  bool printable = true;
  for (char c : scrambled_) printable = printable && IsPrintable(c);
  if (scrambled_.size() != kScrambledLength || !printable) {
    // The destructor does not run for an object whose constructor throws, so the text is wiped
    // here by hand.
    CryptoPP::SecureWipeBuffer(reinterpret_cast<byte*>(scrambled_.data()), scrambled_.size());
    throw ECipherError("the scrambled key text must be 255 printable ASCII characters");
  }
  if (offset < 0 || offset > 255) throw ECipherError("the key offset must be 0 to 255");
}

// Declaring this leaves the class without a move constructor: a temporary is copied, and each
// object wipes its own text.
CipherKey::CipherKey(const CipherKey& other) = default;

CipherKey::~CipherKey() {
  CryptoPP::SecureWipeBuffer(reinterpret_cast<byte*>(scrambled_.data()), scrambled_.size());
}

std::string UnscrambleText(std::string_view scrambled, int offset) {
  std::string s(scrambled);
  const long length = static_cast<long>(s.size());
  // Positions below are 1-based, as the scrambling is defined.
  auto swap_at = [&s](long a, long b) { std::swap(s[a - 1], s[b - 1]); };
  // The swaps overlap, so their order is part of the result. For "abcde" half is 2 and start is 4:
  // swapping 4 with 2 and 5 with 4 gives "adceb", then 2 with 4 and 1 with 2 gives "eacdb". An
  // empty text enters neither loop.
  const long half = length / 2;
  const long start = std::lround(length / 2.0 + 0.1) + 1;
  for (long i = start; i <= length; ++i) swap_at(i, 2 * i - length - 1);
  for (long j = half; j >= 1; --j) swap_at(j, 2 * j);
  // Codes wrap modulo 256: code 33 lowered by 40 becomes 249.
  for (char& c : s) c = static_cast<char>(static_cast<unsigned char>(c) - offset);
  return s;
}

std::string DecipherText(std::string_view enciphered, const CipherKey& key) {
  if (!IsWellFormedBase64(enciphered)) throw ECipherError("the enciphered text is not Base64");
  try {
    const std::string cipher_bytes = DecodeBase64(enciphered);
    // Reached by an empty value and by one made of blanks only, since both pass the Base64 check.
    if (cipher_bytes.empty()) return std::string();
    return DecipherBytes(cipher_bytes, CipherKeyBytes(key));
  } catch (const CryptoPP::Exception& e) {
    throw ECipherError(std::string("deciphering failed: ") + e.what());
  }
}

std::string EncipherText(std::string_view plain, const CipherKey& key) {
  if (plain.empty()) return std::string();
  try {
    return EncodeBase64(EncipherBytes(plain, CipherKeyBytes(key)));
  } catch (const CryptoPP::Exception& e) {
    throw ECipherError(std::string("enciphering failed: ") + e.what());
  }
}

}  // namespace settings
