/*
 * Reads, generates and writes the file that holds a CipherKey as an offset line and a scrambled
 * line. ReadKeyFile checks the file's type, mode and size before parsing, and reports what it
 * rejects as an EKeyFileError naming the file. WriteKeyFile writes a temporary file next to the
 * target and gives it the final name only after its content is synced. What GenerateCipherKey
 * draws stays within the ranges that ReadKeyFile accepts.
 */
#include "settings/cipher_key_file.h"

#include <cryptopp/misc.h>
#include <cryptopp/osrng.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/base/file_descriptor.h"

namespace settings {
namespace {

namespace base = platform::base;
using base::FileDescriptor;

// Far more than a key file ever holds; keeps a wrong path from reading a huge file.
constexpr off_t kMaxKeyFileSize = 64 * 1024;

std::string Quoted(const std::filesystem::path& file) { return "\"" + file.string() + "\""; }

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& what) {
  throw EKeyFileError("cipher key file " + Quoted(file) + ": " + what);
}

// Takes the reason from errno, which must still hold the failed call's value.
[[noreturn]] void FailErrno(const std::filesystem::path& file, const std::string& what) {
  Fail(file, what + ": " + std::strerror(errno));
}

// Holds file content that contains key material and wipes it when done.
struct WipedText {
  std::string text;
  // Also runs when parsing throws, so a rejected file's content is wiped too. It covers the size()
  // bytes that text holds at that moment.
  ~WipedText() {
    CryptoPP::SecureWipeBuffer(reinterpret_cast<CryptoPP::byte*>(text.data()), text.size());
  }
};

std::string ModeText(mode_t mode) {
  char buffer[8];
  // The mask drops the file type bits: 0100644 prints as "0644".
  std::snprintf(buffer, sizeof buffer, "%04o", static_cast<unsigned>(mode & 07777));
  return buffer;
}

void ReadWholeFile(const std::filesystem::path& file, WipedText& content) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) FailErrno(file, "cannot open");
  // Checked on the open descriptor, so the file read is the file checked.
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) FailErrno(file, "cannot read its status");
  // Only a regular file's st_size gives the content length that the buffer below is sized from.
  if (!S_ISREG(info.st_mode)) Fail(file, "not a regular file");
  // 077 selects the group and other bits: 0600 leaves 0 and passes, 0640 leaves 040 and is
  // refused.
  if ((info.st_mode & 077) != 0) {
    Fail(file, "permissions " + ModeText(info.st_mode) +
                   " are too open: the file must be accessible by its owner only (chmod 600 " +
                   file.string() + ")");
  }
  if (info.st_size > kMaxKeyFileSize) Fail(file, "too large for a key file");
  content.text.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  // One read may return fewer bytes than asked for, so reading goes on until the buffer is full. A
  // 0 means the file shrank after fstat; the resize below then cuts off the unread tail.
  while (done < content.text.size()) {
    const ssize_t n = ::read(fd.Get(), content.text.data() + done, content.text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailErrno(file, "cannot read");
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  content.text.resize(done);
}

}  // namespace

std::filesystem::path DefaultKeyFile() {
  const char* env = std::getenv("GRADE_KEYFILE");
  if (env != nullptr && *env != '\0') return env;
  return "/etc/grade/cipher.key";
}

CipherKey ReadKeyFile(const std::filesystem::path& file) {
  WipedText content;
  ReadWholeFile(file, content);
  std::optional<int> offset;
  std::optional<WipedText> scrambled;
  std::size_t line_number = 0;
  std::size_t pos = 0;
  const std::string& text = content.text;
  while (pos < text.size()) {
    ++line_number;
    std::size_t end = text.find('\n', pos);
    // The last line may lack its newline; pos then becomes size() + 1, which ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::string where = "line " + std::to_string(line_number) + ": ";
    // Split at the first '=', so the scrambled text may itself contain '='. Blanks are not
    // trimmed: "offset =5" has the unknown name "offset ".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) Fail(file, where + "expected name=value");
    const std::string_view name = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (name == "offset") {
      if (offset) Fail(file, where + "offset given twice");
      int parsed = -1;
      const auto [end_ptr, error] =
          std::from_chars(value.data(), value.data() + value.size(), parsed);
      // from_chars stops at the first character it cannot use, so "12x" parses as 12 and only the
      // end pointer reveals the rest. "300" parses completely and fails the range test.
      if (error != std::errc() || end_ptr != value.data() + value.size() || parsed < 0 ||
          parsed > 255) {
        Fail(file, where + "offset must be a decimal number from 0 to 255");
      }
      offset = parsed;
    } else if (name == "scrambled") {
      if (scrambled) Fail(file, where + "scrambled text given twice");
      bool printable = value.size() == CipherKey::kScrambledLength;
      for (char c : value) printable = printable && c >= 0x20 && c <= 0x7E;
      if (!printable) {
        Fail(file, where + "scrambled text must be exactly 255 printable ASCII characters");
      }
      scrambled.emplace().text.assign(value);
    } else {
      Fail(file, where + "unknown name \"" + std::string(name) + "\"");
    }
  }
  // Tested after the loop because the two lines may come in either order. The optional tells a
  // missing offset from a given 0.
  if (!offset) Fail(file, "no offset line");
  if (!scrambled) Fail(file, "no scrambled line");
  return CipherKey(scrambled->text, *offset);
}

CipherKey GenerateCipherKey() {
  CryptoPP::AutoSeededRandomPool random;
  WipedText scrambled;
  scrambled.text.resize(CipherKey::kScrambledLength);
  // Both bounds are inclusive. The range leaves out the space and control characters, so the text
  // cannot break its line in the key file.
  for (char& c : scrambled.text) c = static_cast<char>(random.GenerateWord32('!', '~'));
  const int offset = static_cast<int>(random.GenerateWord32(1, 32));
  return CipherKey(scrambled.text, offset);
}

void WriteKeyFile(const std::filesystem::path& file, const CipherKey& key, bool overwrite) {
  // The temporary file must share the target's directory, because rename and link do not work
  // across file systems.
  const std::filesystem::path directory =
      file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  std::string temp_name = (directory / ("." + file.filename().string() + ".XXXXXX")).string();
  // mkstemp creates the file with mode 0600 whatever the umask.
  FileDescriptor fd(::mkstemp(temp_name.data()));
  if (fd.Get() < 0) FailErrno(file, "cannot create a file in " + Quoted(directory));
  const std::filesystem::path temp(temp_name);
  // Removes the temporary name on failure and also after a successful link, where the content
  // lives on under the final name. After a rename the temporary name is already gone, so keep is
  // set.
  struct TempRemover {
    const std::filesystem::path& path;
    bool keep = false;
    ~TempRemover() {
      if (!keep) ::unlink(path.c_str());
    }
  } remover{temp};

  WipedText content;
  content.text =
      "# Cipher key of the stored connect strings. Keep it readable by its owner only.\n"
      "offset=" +
      std::to_string(key.Offset()) + "\nscrambled=" + key.Scrambled() + "\n";
  if (const int error = base::WriteAll(fd.Get(), content.text)) {
    // WriteAll returns the error number, which FailErrno expects in errno.
    errno = error;
    FailErrno(file, "cannot write");
  }
  // Synced before the file gets its final name, so that a crash cannot leave that name on
  // incomplete content.
  if (::fsync(fd.Get()) != 0) FailErrno(file, "cannot write");
  // Release gives up ownership first, so the destructor does not close the descriptor again. The
  // result is checked because close can report a delayed write error.
  if (::close(fd.Release()) != 0) FailErrno(file, "cannot write");

  if (overwrite) {
    // rename replaces the target in one step: a reader opens either the old file or the complete
    // new one.
    if (::rename(temp.c_str(), file.c_str()) != 0) FailErrno(file, "cannot replace");
    remover.keep = true;
  } else if (::link(temp.c_str(), file.c_str()) != 0) {
    // A hard link never replaces an existing name, so two writers cannot both win.
    if (errno == EEXIST) Fail(file, "already exists; it is replaced only when forced");
    FailErrno(file, "cannot create");
  }
  // Make the new name durable; a failure here leaves a complete file in place.
  FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) ::fsync(dir.Get());
}

}  // namespace settings
