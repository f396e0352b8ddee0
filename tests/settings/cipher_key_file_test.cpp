/*
 * Exercises writing, reading, generating and locating the cipher key file. Keys go through
 * WriteKeyFile and ReadKeyFile for the round trip, while the format and permission tests lay down
 * hand-made text with a chosen mode and look for a fragment of the resulting error. Tests that
 * touch files do so in a TempDir of their own.
 */
#include "settings/cipher_key_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/settings/temp_dir.h"

namespace settings {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A fixed, valid key text of 255 characters. 11 and 95 share no factor, so the codes pass through
// all 95 printable ASCII characters before repeating. The text therefore starts with a space and
// contains '=' and '#', none of which may confuse the reader.
const std::string kScrambled = [] {
  std::string s;
  for (int i = 0; i < 255; ++i) s.push_back(static_cast<char>(' ' + (i * 11) % 95));
  return s;
}();

// The mode is set by chmod after the write because the umask does not affect chmod, as it would a
// mode given at creation.
void WriteWithMode(const std::filesystem::path& file, const std::string& content, mode_t mode) {
  WriteFile(file, content);
  ASSERT_EQ(::chmod(file.c_str(), mode), 0);
}

// Returns "no error" when the read succeeds. None of the fragments the tests search for occur in
// it, so a file accepted by mistake fails the caller's check.
std::string ReadError(const std::filesystem::path& file) {
  try {
    ReadKeyFile(file);
  } catch (const EKeyFileError& e) {
    return e.Message();
  }
  return "no error";
}

TEST(KeyFile, WrittenKeyReadsBackWithOwnerOnlyMode) {
  TempDir dir;
  const auto file = dir / "cipher.key";
  const CipherKey key = GenerateCipherKey();
  WriteKeyFile(file, key, /*overwrite=*/false);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask drops the file type but keeps the set-id and sticky bits, so those must be clear as
  // well.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  const CipherKey read = ReadKeyFile(file);
  EXPECT_EQ(read.Scrambled(), key.Scrambled());
  EXPECT_EQ(read.Offset(), key.Offset());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1)
      << "no temporary file is left behind";
}

TEST(KeyFile, ExistingFileIsReplacedOnlyWhenForced) {
  TempDir dir;
  const auto file = dir / "cipher.key";
  WriteKeyFile(file, GenerateCipherKey(), false);
  const std::string before = ReadFile(file);
  // Besides throwing, a refused write must leave the old key's bytes as they were.
  EXPECT_THROW(WriteKeyFile(file, GenerateCipherKey(), false), EKeyFileError);
  EXPECT_EQ(ReadFile(file), before);
  WriteKeyFile(file, GenerateCipherKey(), /*overwrite=*/true);
  EXPECT_NE(ReadFile(file), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(KeyFile, MissingDirectoryIsAnError) {
  TempDir dir;
  EXPECT_THROW(WriteKeyFile(dir / "no/such/cipher.key", GenerateCipherKey(), false), EKeyFileError);
}

TEST(KeyFile, CommentsBlankLinesAndCrLfAreAccepted) {
  TempDir dir;
  const auto file = dir / "cipher.key";
  // Mode 0400 shows that less than 0600 is accepted too. The carriage return must be dropped:
  // kept, it would make the scrambled text 256 characters long and the offset "9\r".
  WriteWithMode(file, "# key\r\n\r\nscrambled=" + kScrambled + "\r\noffset=9\r\n", 0400);
  const CipherKey key = ReadKeyFile(file);
  EXPECT_EQ(key.Scrambled(), kScrambled);
  EXPECT_EQ(key.Offset(), 9);
}

TEST(KeyFile, FileOthersOrGroupMayAccessIsRefused) {
  TempDir dir;
  const auto file = dir / "cipher.key";
  // Covers read, write and execute for the group, and read and write for others. The content is
  // valid, so the mode alone can cause the refusal.
  for (mode_t mode : {0644, 0640, 0604, 0620, 0602, 0610}) {
    WriteWithMode(file, "offset=9\nscrambled=" + kScrambled + "\n", mode);
    const std::string error = ReadError(file);
    EXPECT_NE(error.find("too open"), std::string::npos) << std::oct << mode << ": " << error;
    EXPECT_NE(error.find(file.string()), std::string::npos);
  }
}

TEST(KeyFile, MalformedFilesAreRefusedWithoutShowingTheKey) {
  const std::string good_offset = "offset=9\n";
  const std::string good_text = "scrambled=" + kScrambled + "\n";
  // One fault per case, with lines counted from 1. The scrambled text is tried with 254
  // characters, with 256, and with a tab in place of its first character, which keeps the length
  // at 255 so that only the character is wrong.
  struct Case {
    std::string content;
    std::string message;
  } cases[] = {
      {good_text, "no offset"},
      {good_offset, "no scrambled"},
      {good_offset + good_text + good_offset, "line 3: offset given twice"},
      {good_offset + good_text + good_text, "line 3: scrambled text given twice"},
      {"offset=256\n" + good_text, "line 1: offset must be"},
      {"offset=-1\n" + good_text, "line 1: offset must be"},
      {"offset=9x\n" + good_text, "line 1: offset must be"},
      {"offset= 9\n" + good_text, "line 1: offset must be"},
      {good_offset + "scrambled=" + kScrambled.substr(1) + "\n", "line 2: scrambled text must"},
      {good_offset + "scrambled=" + kScrambled + "x\n", "line 2: scrambled text must"},
      {good_offset + "scrambled=\t" + kScrambled.substr(1) + "\n", "line 2: scrambled text"},
      {good_offset + " scrambled=" + kScrambled + "\n", "line 2: unknown name"},
      {good_offset + good_text + "key\n", "line 3: expected name=value"},
  };
  TempDir dir;
  const auto file = dir / "cipher.key";
  for (const Case& c : cases) {
    // Owner-only mode gets the file past the permission check, so the error comes from its
    // content.
    WriteWithMode(file, c.content, 0600);
    const std::string error = ReadError(file);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.content << "\n-> " << error;
    EXPECT_EQ(error.find(kScrambled.substr(0, 40)), std::string::npos) << error;
  }
}

TEST(KeyFile, MissingFileAndDirectoryAreRefused) {
  TempDir dir;
  EXPECT_NE(ReadError(dir / "none.key").find("cannot open"), std::string::npos);
  // POSIX lets a directory be opened for reading, so a successful open does not prove that the
  // path is a file.
  EXPECT_NE(ReadError(dir.Path()).find("not a regular file"), std::string::npos);
}

TEST(KeyFile, GeneratedKeysAreFreshAndInRange) {
  const CipherKey a = GenerateCipherKey();
  const CipherKey b = GenerateCipherKey();
  EXPECT_NE(a.Scrambled(), b.Scrambled());
  // Generated keys stay inside narrower limits than a key file may use: kScrambled contains spaces
  // and is read without complaint, but the generator must not produce any.
  for (const CipherKey* key : {&a, &b}) {
    EXPECT_GE(key->Offset(), 1);
    EXPECT_LE(key->Offset(), 32);
    for (char c : key->Scrambled()) {
      EXPECT_TRUE(c >= '!' && c <= '~');
    }
  }
}

TEST(KeyFile, LocationComesFromTheEnvironment) {
  ::setenv("GRADE_KEYFILE", "/some/where.key", 1);
  EXPECT_EQ(DefaultKeyFile(), "/some/where.key");
  ::unsetenv("GRADE_KEYFILE");
  EXPECT_EQ(DefaultKeyFile(), "/etc/grade/cipher.key");
}

}  // namespace
}  // namespace settings
