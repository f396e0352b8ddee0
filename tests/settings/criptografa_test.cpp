#include "settings/criptografa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace settings {
namespace {

// Fixed key material, so that enciphered values can be pinned.
CipherKey FixedKey(int shift = 0) {
  std::string scrambled;
  for (int i = 0; i < 255; ++i) scrambled.push_back(static_cast<char>('!' + (i * 7 + shift) % 94));
  return CipherKey(scrambled, 17);
}

TEST(UnscrambleText, SmallTextsAgainstHandWorkedResults) {
  struct Case {
    const char* scrambled;
    int offset;
    const char* expected;
  } cases[] = {
      {"", 3, ""},     {"b", 1, "a"},  // one character: only the code shifts
      {"ab", 0, "ab"}, {"abcde", 0, "eacdb"}, {"abcdef", 0, "adcbfe"}, {"bcdefg", 1, "adcbfe"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnscrambleText(c.scrambled, c.offset), c.expected) << c.scrambled;
  }
}

TEST(UnscrambleText, KeyLengthTextSwapsInTwoPassesThenShifts) {
  std::string scrambled;
  for (int i = 1; i <= 255; ++i) scrambled.push_back(static_cast<char>(i));
  // 129 with 2, 130 with 4, ..., 255 with 254; then 127 with 254, 126 with 252, ..., 1 with 2.
  std::string expected = scrambled;
  for (int k = 0; k <= 126; ++k) std::swap(expected[129 + k - 1], expected[2 + 2 * k - 1]);
  for (int k = 0; k <= 126; ++k) std::swap(expected[127 - k - 1], expected[254 - 2 * k - 1]);
  for (char& c : expected) c = static_cast<char>(static_cast<unsigned char>(c) - 5);
  EXPECT_EQ(UnscrambleText(scrambled, 5), expected);
}

TEST(UnscrambleText, CodesBelowTheOffsetWrapAround) {
  EXPECT_EQ(UnscrambleText("\x01", 2), "\xFF");
}

TEST(Cipher, RoundTripKeepsEveryLengthAndByte) {
  const CipherKey key = FixedKey();
  std::string all_bytes;
  for (int i = 0; i < 1000; ++i) all_bytes.push_back(static_cast<char>(i % 256));
  for (std::size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 1000}) {
    const std::string plain = all_bytes.substr(all_bytes.size() - length);
    const std::string enciphered = EncipherText(plain, key);
    EXPECT_EQ(DecipherText(enciphered, key), plain) << length;
    EXPECT_EQ(enciphered.find_first_of("\r\n"), std::string::npos) << length;
    if (length > 0) {
      // Cipher-text stealing: as many cipher bytes as plain bytes, so Base64 of that length.
      EXPECT_EQ(enciphered.size(), (length + 2) / 3 * 4) << length;
    }
  }
}

// Values stored by an earlier build must still decipher: key derivation, block handling and
// the short-text scheme may never change. The answers were checked against an independent
// Blowfish with the same key (the digest of the key text) and cipher-text stealing by hand.
TEST(Cipher, KnownAnswersStayPinned) {
  const CipherKey key = FixedKey();
  struct Case {
    const char* plain;
    const char* enciphered;
  } cases[] = {
      {"scott", "Bkftsbk="},
      {"tiger!!!", "OZDkPw2CMUw="},
      {"Password=tiger;X", "jD75odpQIQa9XnhutHDIiQ=="},
      {"User ID=scott;Password=tiger;Data Source=ORCL",
       "WNuyvAOfK+GHWO8Gakwimdi8rqWBTW+dQ4yb218ugwpoLajSiSwrnzAcN6wf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncipherText(c.plain, key), c.enciphered) << c.plain;
    EXPECT_EQ(DecipherText(c.enciphered, key), c.plain) << c.plain;
  }
}

TEST(Cipher, AnotherKeyGivesAnotherText) {
  const std::string plain = "User ID=scott;Password=tiger;Data Source=ORCL";
  const std::string enciphered = EncipherText(plain, FixedKey());
  EXPECT_NE(EncipherText(plain, FixedKey(1)), enciphered);
  EXPECT_NE(DecipherText(enciphered, FixedKey(1)), plain);
}

TEST(Cipher, DecipherSkipsLineBreaksAndBlanks) {
  const CipherKey key = FixedKey();
  const std::string plain(100, 'p');
  std::string enciphered = EncipherText(plain, key);
  enciphered.insert(76, "\r\n");
  enciphered.insert(20, " ");
  EXPECT_EQ(DecipherText(enciphered + "\r\n", key), plain);
  EXPECT_EQ(DecipherText("", key), "");
}

TEST(Cipher, TextsThatAreNotBase64AreRejected) {
  const CipherKey key = FixedKey();
  for (const char* bad : {"abc!", "ab=c", "a", "abcde", "====", "ab===", "abc=d===",
                          "\xC3\xA7"
                          "abc"}) {
    EXPECT_THROW(DecipherText(bad, key), ECipherError) << bad;
  }
}

TEST(CipherKey, RejectsMaterialOfTheWrongShape) {
  const std::string good(255, 'k');
  EXPECT_NO_THROW(CipherKey(good, 0));
  EXPECT_NO_THROW(CipherKey(good, 255));
  EXPECT_THROW(CipherKey(good, 256), ECipherError);
  EXPECT_THROW(CipherKey(good, -1), ECipherError);
  EXPECT_THROW(CipherKey(std::string(254, 'k'), 1), ECipherError);
  EXPECT_THROW(CipherKey(std::string(254, 'k') + "\t", 1), ECipherError);
}

}  // namespace
}  // namespace settings
