/*
 * Checks conversion between single-byte text and UTF-8 or UTF-16LE, then case mapping, comparison
 * and trimming. What the code page cannot hold, and what is malformed, must come out as '?'.
 */
#include "platform/base/text.h"

#include <gtest/gtest.h>

namespace platform::base {
namespace {

TEST(Text, EveryAnsiByteSurvivesUtf8AndUtf16RoundTrips) {
  std::string all;
  // Covers each code but 0, including the few to which Windows-1252 assigns no character; those
  // must survive as well.
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
  EXPECT_EQ(Utf16LeToAnsi(AnsiToUtf16Le(all)), all);
}

TEST(Text, Utf8ToAnsiMapsTheCodePageAndReplacesTheRest) {
  // A malformed sequence yields one '?' for the whole of it, not one per byte. Literals are split
  // before "a" and "b" because a hex escape would swallow those letters as digits.
  struct Case {
    const char* utf8;
    const char* ansi;
  } cases[] = {
      {"Jo\xC3\xA3o", "Jo\xE3o"},                // ã
      {"\xE2\x82\xAC 10", "\x80 10"},             // euro sign
      {"\xE2\x80\x9C" "a" "\xE2\x80\x9D", "\x93" "a" "\x94"},  // curly quotes
      {"\xC5\x92", "\x8C"},                       // Œ
      {"\xE4\xB8\xAD", "?"},                      // CJK: not in the code page
      {"\xF0\x9F\x98\x80!", "?!"},                // emoji
      {"a\xC3", "a?"},                            // truncated sequence
      {"\x80" "b", "?b"},                         // stray continuation byte
      {"\xC0\xAF", "?"},                          // overlong encoding of '/'
      {"\xED\xA0\x80", "?"},                      // encoded surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
}

TEST(Text, Utf16SurrogatesBecomeOneQuestionMark) {
  // The length is given because the text contains a zero byte, at which a plain C string would
  // end. The bytes are D83D DE00, low byte first.
  const std::string pair("\x3D\xD8\x00\xDE", 4);  // U+1F600
  const std::string lone("\x00\xD8" "A\x00", 4);
  EXPECT_EQ(Utf16LeToAnsi(pair), "?");
  // The unit after a lone surrogate must be kept, not consumed as its partner.
  EXPECT_EQ(Utf16LeToAnsi(lone), "?A");
}

TEST(Text, CaseMappingAndComparison) {
  EXPECT_EQ(UpperCase("corelab \xE7"), "CORELAB \xE7");  // ASCII only
  // \xF7 is the division sign and has no capital, though it sits among the small letters; \xFF
  // maps to \x9F, outside the usual distance of 32.
  EXPECT_EQ(AnsiUpperCase("a\xE7\xE3\xF7\xFF\x9A"), "A\xC7\xC3\xF7\x9F\x8A");
  EXPECT_EQ(AnsiLowerCase("A\xC7\xC3\xD7\x9F\x8A"), "a\xE7\xE3\xD7\xFF\x9A");
  EXPECT_TRUE(SameText("StringConex", "STRINGCONEX"));
  EXPECT_FALSE(SameText("x5", "x55"));
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
}

}  // namespace
}  // namespace platform::base
