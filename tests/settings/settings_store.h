// Real settings stores and key files for the settings tests: a store file in the registry
// export format holding the settings key with the given value lines, and a key file with
// fixed key material so that values can be enciphered for it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "settings/cipher_key_file.h"
#include "settings/criptografa.h"
#include "tests/settings/temp_dir.h"

namespace settings::testing {

inline CipherKey TestKey() {
  std::string scrambled;
  for (int i = 0; i < 255; ++i) scrambled.push_back(static_cast<char>('!' + (i * 13) % 94));
  return CipherKey(scrambled, 11);
}

// Lines such as "\"StringConex\"=\"...\"" or "\"Pooling\"=dword:00000001".
inline std::string StoreText(const std::vector<std::string>& value_lines) {
  std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\VANDORA\\Sistemas Integrados Vandora\\WebSrv]\r\n";
  for (const std::string& line : value_lines) text += line + "\r\n";
  return text + "\r\n";
}

inline std::string Text(const std::string& name, const std::string& value) {
  return "\"" + name + "\"=\"" + value + "\"";
}

inline std::string Dword(const std::string& name, unsigned value) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", value);
  return "\"" + name + "\"=dword:" + digits;
}

inline std::string Enciphered(const std::string& name, const std::string& plain) {
  return Text(name, EncipherText(plain, TestKey()));
}

// A directory with "cipher.key" (the test key) and a store path "registry.reg".
class SettingsFiles {
 public:
  SettingsFiles() { WriteKeyFile(KeyFile(), TestKey(), false); }

  std::filesystem::path Store() const { return dir_ / "registry.reg"; }
  std::filesystem::path KeyFile() const { return dir_ / "cipher.key"; }
  const TempDir& Dir() const { return dir_; }

  void WriteStore(const std::vector<std::string>& value_lines) const {
    WriteFile(Store(), StoreText(value_lines));
  }

 private:
  TempDir dir_;
};

}  // namespace settings::testing
