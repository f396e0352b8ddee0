// The store's file format: what is rejected, what is read, and what is written back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "registry_test_files.h"

namespace platform::registry {
namespace {

const std::string kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string kSection = "[HKEY_LOCAL_MACHINE\\Software\\X]\r\n";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class RegistryFileFormat : public RegistryFilesTest {};

// Tries the bytes of each case twice, once as the store itself and once as the input of an import
// into a sound store. Both must throw with the file and line of the fault and leave the store byte
// for byte as it was.
TEST_F(RegistryFileFormat, MalformedFilesAreRejectedWithTheirLineAndChangeNothing) {
  struct Case {
    const char* what;
    std::string bytes;
    int line;
    std::string message;
  } cases[] = {
      {"no header", "REGEDIT4\r\n\r\n" + kSection, 1, "missing the header line"},
      {"unknown root", kHeader + "[HKEY_CURRENT_USER\\Software\\X]\r\n", 3,
       "unknown root key \"HKEY_CURRENT_USER\""},
      {"value before any key", kHeader + "\"A\"=\"b\"\r\n", 3, "outside of a key section"},
      {"value under a deleted key",
       kHeader + "[-HKEY_LOCAL_MACHINE\\Software\\X]\r\n\"A\"=\"b\"\r\n", 4, "under a deleted key"},
      {"root deleted", kHeader + "[-HKEY_LOCAL_MACHINE]\r\n", 3, "root key cannot be deleted"},
      {"key line not closed", kHeader + "[HKEY_LOCAL_MACHINE\\Software\r\n", 3, "missing ']'"},
      {"empty key name", kHeader + "[HKEY_LOCAL_MACHINE\\Software\\\\X]\r\n", 3, "empty key name"},
      {"string cut short", kHeader + kSection + "\"A\"=\"abc", 4, "missing the closing '\"'"},
      {"closing quote of the name escaped", kHeader + kSection + "\"A\\\"=\"abc\"\r\n", 4,
       "missing '='"},
      {"bad escape", kHeader + kSection + "\"A\"=\"C:\\Temp\"\r\n", 4, "bad escape \"\\T\""},
      {"text after the string", kHeader + kSection + "\"A\"=\"b\" c\r\n", 4, "after the closing"},
      {"no data", kHeader + kSection + "\"A\"=\r\n", 4, "missing the value data"},
      {"unknown type", kHeader + kSection + "\"A\"=qword:1\r\n", 4, "unknown value data"},
      {"dword too short", kHeader + kSection + "\"A\"=dword:0000001\r\n", 4,
       "exactly 8 hex digits"},
      {"dword overflows", kHeader + kSection + "\"A\"=dword:100000000\r\n", 4,
       "exactly 8 hex digits"},
      {"dword not hex", kHeader + kSection + "\"A\"=dword:0000000g\r\n", 4, "exactly 8 hex digits"},
      {"dword of a million digits", kHeader + kSection + "\"A\"=dword:" + std::string(1 << 20, '9'),
       4, "exactly 8 hex digits"},
      {"hex type not hex", kHeader + kSection + "\"A\"=hex(z):01\r\n", 4, "bad value type"},
      {"bad hex byte", kHeader + kSection + "\"A\"=hex:01,0g\r\n", 4, "bad hex byte"},
      {"hex bytes without comma", kHeader + kSection + "\"A\"=hex:0102\r\n", 4, "expected ','"},
      {"hex ends with comma", kHeader + kSection + "\"A\"=hex:01,02,\r\n", 4, "ends with ','"},
      {"hex continues past the end", kHeader + kSection + "\"A\"=hex:01,\\\r\n", 4,
       "continues past the end of the file"},
      {"bad continuation line", kHeader + kSection + "\"A\"=hex:01,\\\r\n  02,zz\r\n", 5,
       "bad hex byte"},
      {"stray text", kHeader + kSection + "Name=1\r\n", 4, "unexpected text"},
      {"Windows-1252 bytes", kHeader + kSection + "\"A\"=\"Jo\xE3o\"\r\n", 4, "not valid UTF-8"},
      {"UTF-16 cut in a character", Utf16LeWithBom(kHeader + kSection) + "\"", 4,
       "middle of a character"},
      {"UTF-16 big-endian", "\xFE\xFF" + std::string("\0W", 2), 1, "big-endian"},
  };
  const auto store = Path("store.reg");
  const auto input = Path("input.reg");
  // Holds one sound key that no case mentions, so an import that applied some lines before failing
  // would show as a difference.
  const std::string good_store =
      kHeader + "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n\"A\"=\"1\"\r\n\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string at_line = ", line " + std::to_string(c.line) + ": ";

    // As the store: neither a read nor a write gets past it, and it stays as it was.
    WriteBytes(store, c.bytes);
    // Stands outside the try block on purpose: constructing the object must not throw on a
    // malformed file, only opening a key may.
    TRegistry registry(store);
    // With false the call only reads, with true it may add the key and write the store. A
    // malformed file must throw in both modes and not merely return false, which is the answer for
    // a key that is not there.
    for (bool can_create : {false, true}) {
      try {
        registry.OpenKey("Software\\X", can_create);
        ADD_FAILURE() << "accepted";
      } catch (const ERegistryException& e) {
        EXPECT_TRUE(Contains(e.Message(), store.string() + at_line)) << e.Message();
        EXPECT_TRUE(Contains(e.Message(), c.message)) << e.Message();
        // The case with 1 << 20 = 1048576 digits would fail here if the message quoted the whole
        // value. The limit counts the path of the store too.
        EXPECT_LT(e.Message().size(), 300u);
      }
    }
    // Compared after the attempt with can_create set, so it also shows that nothing was rewritten
    // or tidied up.
    EXPECT_EQ(ReadBytes(store), c.bytes);

    // As an import: rejected whole, although its first lines are sound.
    WriteBytes(store, good_store);
    WriteBytes(input, c.bytes);
    try {
      ImportRegistryFile(store, input);
      ADD_FAILURE() << "imported";
    } catch (const ERegistryException& e) {
      // The error has to name the input file, not the store it was meant for.
      EXPECT_TRUE(Contains(e.Message(), input.string() + at_line)) << e.Message();
      EXPECT_TRUE(Contains(e.Message(), c.message)) << e.Message();
    }
    EXPECT_EQ(ReadBytes(store), good_store);
  }
}

// The limit is 64 MiB, or 64 << 20 = 67108864 bytes, and the file is made exactly one byte longer.
TEST_F(RegistryFileFormat, FilesBeyondTheSizeLimitAreRefused) {
  const auto store = Path("store.reg");
  WriteBytes(store, kHeader);
  ASSERT_EQ(::truncate(store.c_str(), (64 << 20) + 1), 0);  // sparse: no disk used
  TRegistry registry(store);
  try {
    // Opened with can_create set, so that a store wrongly taken as readable would also be written
    // back and lose its size.
    registry.OpenKey("Software\\X", true);
    ADD_FAILURE() << "accepted";
  } catch (const ERegistryException& e) {
    // The text follows the path at once, with no line number, since the refusal concerns the file
    // as a whole.
    EXPECT_TRUE(Contains(e.Message(), store.string() + ": larger than 64 MiB")) << e.Message();
  }
  // Checking the size is enough to see a rewrite and avoids loading the whole file for a
  // comparison.
  EXPECT_EQ(std::filesystem::file_size(store), (64u << 20) + 1);
}

// A file as the Windows registry editor exports it, every kind of value included. In our
// own form it only differs in the case of the hex digits of a dword.
const std::string kWindowsExport =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; Settings of the application servers\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VANDORA\\Sistemas Integrados Vandora\\WebSrv]\r\n"
    "\"DBConnType\"=\"CORELAB\"\r\n"
    "\"StringConex\"=\"q1w2e3r4t5==\"\r\n"
    "\"UsedDatabase212\"=\"ORACLE\"\r\n"
    "; pool sizes are dwords\r\n"
    "\"MaxPoolSize\"=dword:00000064\r\n"
    "\"Offset\"=dword:FFFFFFFF\r\n"
    "\"TmpFileDir\"=\"C:\\\\Temp\\\\Grade\\\\\"\r\n"
    "\"Sauda\xE7\xE3o\"=\"diz \\\"ol\xE1\\\" \x96 10 \x80\"\r\n"
    "@=\"padr\xE3o\"\r\n"
    "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\r\n"
    "  17,18,19,1a\r\n"
    "\"Expand\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,00,00\r\n"
    "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
    "\"Big\"=hex(b):01,00,00,00,00,00,00,00\r\n"
    "\"Empty\"=hex:\r\n"
    "\r\n"
    "[HKEY_CLASSES_ROOT\\Grade.rdmGradeDistribuicao\\Clsid]\r\n"
    "@=\"{6F1B2C3D-0000-4000-8000-00A0C9112233}\"\r\n"
    "\r\n";

// Imports a UTF-16 export into a missing store, exports it in both encodings and imports those
// again. The comparisons are of whole files, so comments, the order of keys and values, and the
// place where long hex data wraps are all part of what must survive.
TEST_F(RegistryFileFormat, WindowsExportRoundTripsThroughImportAndExport) {
  std::string ours = kWindowsExport;
  // Replaces eight characters by eight, in the data of Offset, the one dword with letters among
  // its digits.
  ours.replace(ours.find("FFFFFFFF"), 8, "ffffffff");
  const auto input = Path("windows.reg");
  const auto store = Path("store.reg");
  WriteBytes(input, Utf16LeWithBom(kWindowsExport));
  ImportRegistryFile(store, input);
  // The text is held in the ANSI code page here, while the store is written as UTF-8 without a
  // byte-order mark.
  EXPECT_EQ(ReadBytes(store), base::AnsiToUtf8(ours));

  ExportRegistryFile(store, Path("export.reg"));
  // An export without an encoding argument is UTF-8 as well, and so equals the store.
  EXPECT_EQ(ReadBytes(Path("export.reg")), base::AnsiToUtf8(ours));
  ExportRegistryFile(store, Path("export16.reg"), ExportEncoding::kUtf16Le);
  EXPECT_EQ(ReadBytes(Path("export16.reg")), Utf16LeWithBom(ours));

  // Our own exports, either encoding, import into an empty store without a loss.
  for (const char* exported : {"export.reg", "export16.reg"}) {
    // Each round imports into a file that does not exist yet, such as copy-of-export.reg, so
    // nothing left by the other round can hide a loss.
    const auto copy = Path(std::string("copy-of-") + exported);
    ImportRegistryFile(copy, Path(exported));
    EXPECT_EQ(ReadBytes(copy), ReadBytes(store)) << exported;
  }

  TRegistry registry(store);
  // The file spells this key with SOFTWARE and VANDORA in capitals; lookups ignore case.
  ASSERT_TRUE(registry.OpenKey("Software\\Vandora\\Sistemas Integrados Vandora\\WebSrv", false));
  // Names come in file order, not sorted, and the default value, written as @ in the file, appears
  // under the empty name.
  EXPECT_EQ(registry.GetValueNames(),
            (std::vector<std::string>{"DBConnType", "StringConex", "UsedDatabase212", "MaxPoolSize",
                                      "Offset", "TmpFileDir", "Sauda\xE7\xE3o", "", "Blob",
                                      "Expand", "Multi", "Big", "Empty"}));
  EXPECT_EQ(registry.ReadString("TmpFileDir"), "C:\\Temp\\Grade\\");
  // Only the plain letters differ in case from the stored name; the accented bytes are the same.
  // The data comes back in the ANSI code page although the store is UTF-8.
  EXPECT_EQ(registry.ReadString("SAUDA\xE7\xE3O"), "diz \"ol\xE1\" \x96 10 \x80");
  EXPECT_EQ(registry.ReadString(""), "padr\xE3o");
  // A dword is written in hex: 00000064 is 6 * 16 + 4 = 100.
  EXPECT_EQ(registry.ReadInteger("MaxPoolSize"), 100);
  // All 32 bits set read as a signed integer, hence -1.
  EXPECT_EQ(registry.ReadInteger("Offset"), -1);
  EXPECT_EQ(registry.GetDataType("Blob"), ValueType::kOther);
  // A value with no bytes after hex: is still a value with a type, not a missing one.
  EXPECT_EQ(registry.GetDataType("Empty"), ValueType::kOther);
  // Paths are relative to the current root, so the root has to change before a key under
  // HKEY_CLASSES_ROOT can be opened.
  registry.SetRootKey(RootKey::kClassesRoot);
  ASSERT_TRUE(registry.OpenKey("Grade.rdmGradeDistribuicao\\Clsid", false));
  EXPECT_EQ(registry.ReadString(""), "{6F1B2C3D-0000-4000-8000-00A0C9112233}");
}

// An export normally may replace its target, but a FIFO has to be written in place: a rename over
// it would leave the reader waiting and a plain file where the FIFO was.
TEST_F(RegistryFileFormat, ExportToAStreamWritesIntoIt) {
  const auto store = Path("store.reg");
  WriteBytes(store, kHeader + kSection + "\"A\"=\"1\"\r\n\r\n");
  const auto fifo = Path("out.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO for reading blocks until a writer opens it, and the other way round, so the two
  // ends need separate threads.
  std::thread reader([&] { received = ReadBytes(fifo); });
  try {
    ExportRegistryFile(store, fifo);  // as the tool does for its standard output
  } catch (const ERegistryException& e) {
    ADD_FAILURE() << e.Message();
    // If the export fails before opening the FIFO, the reader is still blocked in its own open.
    // Opening and closing the write end gives it an end of file, without which join() would hang.
    std::ofstream release_the_reader(fifo);
  }
  reader.join();
  EXPECT_EQ(received, ReadBytes(store));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// The same key and value in four encodings must read alike. The value has characters outside
// ASCII, whose bytes differ between UTF-8 and UTF-16, so a wrongly detected encoding shows in the
// result. The key also uses the short root name HKLM.
TEST_F(RegistryFileFormat, EveryInputEncodingReadsTheSame) {
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKLM\\Software\\X]\r\n\"A\"=\"S\xE3o "
      "\x80\"\r\n";
  std::string lf_only = text;
  std::erase(lf_only, '\r');
  const struct {
    const char* what;
    std::string bytes;
  } encodings[] = {
      {"UTF-8, LF", base::AnsiToUtf8(lf_only)},
      {"UTF-8 with byte-order mark, CRLF", "\xEF\xBB\xBF" + base::AnsiToUtf8(text)},
      {"UTF-16LE with byte-order mark", Utf16LeWithBom(text)},
      {"UTF-16LE without byte-order mark", base::AnsiToUtf16Le(lf_only)},
  };
  for (const auto& encoding : encodings) {
    SCOPED_TRACE(encoding.what);
    WriteBytes(Path("store.reg"), encoding.bytes);
    // A new object for each round, so that what it reads comes from the bytes just written.
    TRegistry registry(Path("store.reg"));
    ASSERT_TRUE(registry.OpenKey("Software\\X", false));
    EXPECT_EQ(registry.ReadString("A"), "S\xE3o \x80");
  }
}

// Covers the merge rules in one import: existing keys and values are matched without regard to
// case and changed in place, new ones are appended, and deletions apply to what they name.
TEST_F(RegistryFileFormat, ImportMergesKeysAndValuesIntoTheStore) {
  const auto store = Path("store.reg");
  // The comments stand before a key, before a value and at the end, because each place has its own
  // rule for what happens to it. Old has a subkey with its own section, which must go with it.
  WriteBytes(store, kHeader +
                        "; the store's own comment\r\n"
                        "[HKEY_LOCAL_MACHINE\\Software\\X]\r\n"
                        "\"Keep\"=\"1\"\r\n"
                        "; replaced in place\r\n"
                        "\"Replace\"=\"old\"\r\n"
                        "\"Gone\"=\"x\"\r\n"
                        "\r\n"
                        "[HKEY_LOCAL_MACHINE\\Software\\X\\Old]\r\n"
                        "\"A\"=\"1\"\r\n"
                        "\r\n"
                        "[HKEY_LOCAL_MACHINE\\Software\\X\\Old\\Deeper]\r\n"
                        "\"B\"=\"1\"\r\n"
                        "\r\n"
                        "[HKEY_LOCAL_MACHINE\\Software\\Y]\r\n"
                        "\"Y\"=dword:00000001\r\n"
                        "\r\n"
                        "; the end\r\n");
  // Deleting NoSuchValue and NoSuchKey is not an error and leaves no trace. The input spells its
  // keys and values differently from the store to show whose spelling wins.
  WriteBytes(Path("input.reg"), kHeader +
                                    "[-HKEY_LOCAL_MACHINE\\Software\\x\\old]\r\n"
                                    "; imported\r\n"
                                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\X]\r\n"
                                    "\"REPLACE\"=dword:00000002\r\n"
                                    "\"gone\"=-\r\n"
                                    "\"NoSuchValue\"=-\r\n"
                                    "\"New\"=\"n\"\r\n"
                                    "[-HKEY_LOCAL_MACHINE\\Software\\NoSuchKey]\r\n"
                                    "; a new key\r\n"
                                    "[HKCR\\Grade.Class]\r\n"
                                    "\"Web\"=\"1\"\r\n"
                                    "[HKLM\\software\\x\\Fresh]\r\n"
                                    "\"F\"=\"f\"\r\n");
  ImportRegistryFile(store, Path("input.reg"));
  // Replace keeps its place and name but turns from a string into a dword. The comment ";
  // imported" is dropped because its key was already there, while "; a new key" arrives with its
  // key. HKCR is written out in full, software\x\Fresh takes the store's spelling of its parents,
  // and new keys go before the closing comment.
  EXPECT_EQ(ReadBytes(store), kHeader +
                                  "; the store's own comment\r\n"
                                  "[HKEY_LOCAL_MACHINE\\Software\\X]\r\n"
                                  "\"Keep\"=\"1\"\r\n"
                                  "; replaced in place\r\n"
                                  "\"Replace\"=dword:00000002\r\n"
                                  "\"New\"=\"n\"\r\n"
                                  "\r\n"
                                  "[HKEY_LOCAL_MACHINE\\Software\\Y]\r\n"
                                  "\"Y\"=dword:00000001\r\n"
                                  "\r\n"
                                  "; a new key\r\n"
                                  "[HKEY_CLASSES_ROOT\\Grade.Class]\r\n"
                                  "\"Web\"=\"1\"\r\n"
                                  "\r\n"
                                  "[HKEY_LOCAL_MACHINE\\Software\\X\\Fresh]\r\n"
                                  "\"F\"=\"f\"\r\n"
                                  "\r\n"
                                  "; the end\r\n");
}

}  // namespace
}  // namespace platform::registry
