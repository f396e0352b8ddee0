// Scratch files for the registry tests: a fresh directory per test, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/base/text.h"

namespace platform::registry {

// Gives a derived test its own new directory under the system's temporary path and deletes it when
// the test ends. SetUp sets dir_, so names joined to it by Path are usable from then until
// TearDown. The static helpers write and read whole files as raw bytes, without newline
// translation.
class RegistryFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so it needs a writable string, which afterwards holds
    // the real name.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "registry_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // Comes before the removal, since a directory its owner may not write or search cannot be
    // emptied.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }

  std::filesystem::path Path(std::string_view name) const { return dir_ / name; }

  static void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << file;
  }
  static std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // What the Windows registry editor writes: UTF-16LE with a byte-order mark.
  static std::string Utf16LeWithBom(std::string_view ansi) {
    return "\xFF\xFE" + base::AnsiToUtf16Le(ansi);
  }

  std::filesystem::path dir_;
};

}  // namespace platform::registry
