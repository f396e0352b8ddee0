// The XML encoding against an independent implementation: Free Pascal's fcl-db, whose
// TBufDataset loads and saves XML datapackets. A small Pascal program (peer/packet_peer.pas)
// is compiled into a temporary folder and prints what fcl-db sees; the test prints our
// packets the same way and compares. Types that fcl-db 3.2 reads differently from the format
// (FORMAT.md) stay out of the packets sent to it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "packet_fixtures.h"
#include "platform/base/text.h"
#include "platform/broker/packet/packet_text.h"
#include "platform/broker/packet/packet_xml.h"

namespace platform::broker {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Text and bytes are printed as hex so that blanks and line breaks inside a value cannot upset the
// line format. The loop variable is unsigned because a signed char of 0xE9 would be negative and
// its shift would index outside kDigits. As it is, 0xE9 gives 14 and 9, hence "E9".
std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// fcl-db's name of the field type it makes of each of ours.
const char* PeerTypeName(PacketFieldType type) {
  // Types without a case, such as kAdt and kArray, fall through to "?".
  switch (type) {
    case T::kString:
      return "String";
    case T::kFixedChar:
      return "FixedChar";
    case T::kWideString:
      return "WideString";
    case T::kGuid:
      return "Guid";
    case T::kInt16:
      return "Smallint";
    case T::kUInt16:
      return "Word";
    case T::kInt32:
      return "Integer";
    case T::kInt64:
      return "Largeint";
    case T::kAutoInc:
      return "AutoInc";
    case T::kBoolean:
      return "Boolean";
    case T::kFloat:
      return "Float";
    case T::kCurrency:
      return "Currency";
    case T::kBcd:
      return "BCD";
    case T::kDate:
      return "Date";
    case T::kTime:
      return "Time";
    case T::kDateTime:
      return "DateTime";
    case T::kBytes:
      return "Bytes";
    case T::kVarBytes:
      return "VarBytes";
    case T::kBlob:
      return "Blob";
    case T::kGraphic:
      return "Graphic";
    case T::kMemo:
      return "Memo";
    case T::kWideMemo:
      return "WideMemo";
    default:
      return "?";
  }
}

// A value as packet_peer.pas prints it.
std::string PeerValue(const PacketField& f, const Variant& v) {
  // Comes before the switch because the accessors there expect a value of the field's type. The
  // unassigned columns of a modified row end here too.
  if (v.IsClear()) return "NULL";
  switch (f.type) {
    case T::kWideString:
    case T::kWideMemo:
      // Our strings hold Windows-1252 bytes, so wide text is converted to UTF-8 first. The
      // character 0x80 prints as E282AC.
      return "W:" + Hex(base::AnsiToUtf8(v.AsString()));
    case T::kBoolean:
      return v.AsBoolean() ? "B:TRUE" : "B:FALSE";
    case T::kFloat:
    case T::kCurrency:
    case T::kBcd: {
      const double d = v.AsFloat();
      std::uint64_t bits;
      // The bits are compared instead of decimal digits, so a difference in the last place shows.
      // 1.0 prints as F:3FF0000000000000, which is 18 characters and a terminator and fits the
      // buffer.
      std::memcpy(&bits, &d, sizeof bits);
      char buf[24];
      std::snprintf(buf, sizeof buf, "F:%016llX", static_cast<unsigned long long>(bits));
      return buf;
    }
    case T::kDate:
    case T::kTime:
    case T::kDateTime:
      // Date and time fields use the full pattern too, so a stray time in a date field would show
      // up.
      return "D:" + FormatPacketDateTime("Y-M-D h:n:s.z", v.AsDateTime());
    default:
      break;
  }
  if (IsTextType(f.type)) return "S:" + Hex(v.AsString());
  if (IsBinaryType(f.type)) {
    const base::Bytes& b = v.AsBytes();
    return "X:" + Hex(std::string(b.begin(), b.end()));
  }
  // What is left are the integer types; the other types with a name above have returned by now.
  return "I:" + std::to_string(v.AsInt64());
}

// The status is 0 for a row without changes, 1 for a modified and 2 for an inserted one. A line
// looks like "ROW 1 K=NULL V=S:61".
void PrintRow(std::ostringstream& out, const DataPacket& p, int status, const PacketRow& row) {
  out << "ROW " << status;
  for (std::size_t i = 0; i < p.Fields().size(); ++i) {
    out << ' ' << p.Fields()[i].name << '=' << PeerValue(p.Fields()[i], row.values[i]);
  }
  out << '\n';
}

// What a client dataset shows of the packet: the rows it holds now (deleted and original
// rows hidden; unassigned columns of a modified row are null to it), and, with_original,
// the rows again once its changes are cancelled.
std::string PeerView(const DataPacket& p, bool with_original) {
  std::ostringstream out;
  for (const PacketField& f : p.Fields()) {
    out << "FIELD " << f.name << ' ' << PeerTypeName(f.type) << ' '
        << (HasSize(f.type) ? f.size : 0) << '\n';
  }
  for (const PacketRow& row : p.Rows()) {
    switch (row.state) {
      case RowState::kUnchanged:
        PrintRow(out, p, 0, row);
        break;
      case RowState::kModified:
        PrintRow(out, p, 1, row);
        break;
      case RowState::kInserted:
        PrintRow(out, p, 2, row);
        break;
      // Original and deleted rows are hidden from the current view and come back in the ORIGINAL
      // part.
      default:
        break;
    }
  }
  if (with_original) {
    out << "ORIGINAL\n";
    for (const PacketRow& row : p.Rows()) {
      // Cancelling the changes brings back the old values and the deleted rows, and drops the
      // modified and inserted ones. The restored rows count as unchanged, hence status 0.
      if (row.state == RowState::kUnchanged || row.state == RowState::kOriginal ||
          row.state == RowState::kDeleted) {
        PrintRow(out, p, 0, row);
      }
    }
  }
  return out.str();
}

// Searches the folders of PATH in order, as a shell does; an empty entry means the current folder.
// Without a PATH the loop does not run and the result is nullopt.
std::optional<fs::path> FindOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// Binary mode keeps line ends as they are. A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

// The compiled peer, shared by the tests of one run and removed after them.
struct PeerProgram {
  // Tells a machine without the compiler, where the tests are skipped, from a failed build, where
  // they fail.
  bool fpc_found = false;
  std::string build_log;  // what fpc said when it failed
  std::optional<fs::path> dir;
  std::optional<fs::path> program;
};
// Filled once by SetUpTestSuite and read by the tests through SetUp, Dir and Peer.
PeerProgram peer_program;

class PacketPeerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PeerProgram& p = peer_program;
    const std::optional<fs::path> fpc = FindOnPath("fpc");
    p.fpc_found = fpc.has_value();
    if (!fpc) return;
    // mkdtemp replaces the six X characters in place, so it needs a writable string of our own.
    std::string dir_template = (fs::path(::testing::TempDir()) / "packet_peer_XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir_template.data()), nullptr);
    // Recorded before the compiler runs, so that TearDownTestSuite removes the folder even when
    // the build fails.
    p.dir = dir_template;
    const fs::path log = *p.dir / "fpc.log";
    // -FE and -FU send the program and its units to the temporary folder, which keeps the source
    // tree free of build products. 2>&1 has to follow the redirection to the log, or error output
    // would not reach it.
    const std::string command = Quote(*fpc) + " -v0 -FE" + Quote(*p.dir) + " -FU" + Quote(*p.dir) +
                                " " + Quote(BROKER_PEER_SOURCE) + " >" + Quote(log) + " 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status and not an exit code. WEXITSTATUS has a meaning only once
    // WIFEXITED holds.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      p.program = *p.dir / "packet_peer";
    } else {
      p.build_log = ReadFile(log);
    }
  }

  static void TearDownTestSuite() {
    if (peer_program.dir) fs::remove_all(*peer_program.dir);
    // The reset leaves no path to the removed folder behind, which matters when the suite is run
    // repeatedly in one process.
    peer_program = {};
  }

  // Runs before each test, so a test body can count on a compiled program and an existing folder.
  void SetUp() override {
    if (!peer_program.fpc_found) {
      GTEST_SKIP() << "Free Pascal (fpc) is not installed, so the fcl-db peer cannot run; "
                      "scripts/install-deps.sh installs it";
    }
    ASSERT_TRUE(peer_program.program)
        << "fpc could not build the peer (are the fcl-db units installed?):\n"
        << peer_program.build_log;
  }

  // Needs the folder made by SetUpTestSuite; the optional is dereferenced without a check.
  static const fs::path& Dir() { return *peer_program.dir; }

  // Runs the peer and returns what it prints.
  static std::string Peer(const char* mode, const fs::path& file) {
    // The two files are overwritten by each call, so the output is handed back as a string and not
    // as a path.
    const fs::path out = Dir() / "peer.out", err = Dir() / "peer.err";
    const std::string command = Quote(*peer_program.program) + " " + mode + " " + Quote(file) +
                                " >" + Quote(out) + " 2>" + Quote(err);
    const int status = std::system(command.c_str());
    // A fatal assertion cannot be used in a function that returns a value. After a failure the
    // caller goes on with whatever was printed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "packet_peer " << mode << " failed:\n"
        << ReadFile(err);
    return ReadFile(out);
  }

  static fs::path Write(const std::string& name, const std::string& text) {
    fs::path path = Dir() / name;
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the peer is started.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// Every Windows-1252 character fcl-db can convert (the code page's five unassigned bytes
// have no Unicode character to pass through).
std::string ConvertibleAnsiText() {
  std::string s;
  // The counter is an int because an unsigned char could never pass 0xFF. The 224 codes less the
  // five left out make 219 characters, which fit the 255 of the fields they are stored in.
  for (int c = 0x20; c <= 0xFF; ++c) {
    if (c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D) s += static_cast<char>(c);
  }
  return s;
}

TEST_F(PacketPeerTest, OurPacketLoadsInFclDb) {
  DataPacket p;
  p.SetFields({Field("NMCLIENTE", T::kString, 255), Field("DSWIDE", T::kWideString, 255),
               Field("I16", T::kInt16), Field("I32", T::kInt32), Field("I64", T::kInt64),
               Field("FLAG", T::kBoolean), Field("VRFLOAT", T::kFloat),
               Field("FIXBYTES", T::kBytes, 4), Field("DTDATE", T::kDate),
               Field("HRTIME", T::kTime), Field("DTHRENTGRADE", T::kDateTime)});
  const Variant null = Variant::Null();
  // Integers and floats are taken from the ends of their ranges, and 0.1 + 0.2 needs 17 digits to
  // survive. The date and time columns are null in all the rows, so only their types are compared
  // here.
  p.AddRow({Variant(ConvertibleAnsiText()), Variant("A\xE7\xE3o \x80 \"<&>'"), Variant(-32768),
            Variant(std::numeric_limits<std::int32_t>::min()),
            Variant(std::numeric_limits<std::int64_t>::max()), Variant(true), Variant(0.1 + 0.2),
            Variant(Bytes{0, 1, 254, 255}), null, null, null});
  p.AddRow({null, null, null, null, null, null, null, null, null, null, null});
  // Empty strings next to the row of nulls: they have to arrive as "S:" and "W:", not as NULL.
  p.AddRow({Variant(""), Variant(""), Variant(32767), Variant(0),
            Variant(std::numeric_limits<std::int64_t>::min()), Variant(false),
            Variant(std::numeric_limits<double>::denorm_min()), Variant(Bytes{255, 0, 255, 0}),
            null, null, null});
  p.AddRow({Variant("linha 1\r\nlinha 2\tfim"), Variant("x"), Variant(1), Variant(-1), Variant(-1),
            Variant(true), Variant(-std::numeric_limits<double>::max()), Variant(Bytes{1, 2, 3, 4}),
            null, null, null});
  // The dump has an ORIGINAL part as well, hence true. Without changes it repeats the same rows.
  EXPECT_EQ(Peer("dump", Write("ours.xml", DataPacketToXml(p))), PeerView(p, true));
}

TEST_F(PacketPeerTest, OurDeltaLoadsInFclDb) {
  DataPacket delta;
  delta.SetFields({Field("K", T::kInt32), Field("V", T::kString, 10)});
  delta.SetDelta(true);
  // K is unassigned in the new row, so the current view shows NULL for it while the ORIGINAL part
  // shows 1.
  delta.AddModified({Variant(1), Variant("antigo")}, {Variant(), Variant("mudado \x80")});
  delta.AddInserted({Variant(2), Variant("novo")});
  delta.AddDeleted({Variant(3), Variant("apagado")});
  EXPECT_EQ(Peer("dump", Write("delta.xml", DataPacketToXml(delta))), PeerView(delta, true));
}

TEST_F(PacketPeerTest, FclDbPacketLoadsInOurs) {
  const fs::path file = Dir() / "theirs.xml";
  // The peer writes the file and prints its own view of it, so this call has to come before the
  // file is read. That view has no ORIGINAL part, hence false below.
  const std::string printed = Peer("write-data", file);
  const DataPacket p = DataPacketFromXml(ReadFile(file));
  EXPECT_EQ(PeerView(p, false), printed);
}

TEST_F(PacketPeerTest, FclDbDeltaLoadsInOurs) {
  const fs::path file = Dir() / "theirs_delta.xml";
  // Called for the file alone. The view to compare with comes from a separate dump of that file.
  Peer("write-delta", file);
  const DataPacket p = DataPacketFromXml(ReadFile(file));
  EXPECT_EQ(PeerView(p, true), Peer("dump", file));
  // Modified row 1, deleted row 2, inserted row 4, in that order.
  ASSERT_EQ(p.Changes().size(), 3u);
  // Rows are reached through the indexes in the change records, which tests that the records point
  // at the right rows as well.
  const ChangeRecord& modified = p.Changes()[0];
  EXPECT_EQ(modified.kind, ChangeKind::kModified);
  EXPECT_EQ(p.Rows()[modified.old_row].values[1], Variant("v1"));
  EXPECT_EQ(p.Rows()[modified.new_row].values[1], Variant("changed"));
  EXPECT_EQ(p.Changes()[1].kind, ChangeKind::kDeleted);
  EXPECT_EQ(p.Rows()[p.Changes()[1].old_row].values[0], Variant(2));
  EXPECT_EQ(p.Changes()[2].kind, ChangeKind::kInserted);
  EXPECT_EQ(p.Rows()[p.Changes()[2].new_row].values[1], Variant("new"));
}

}  // namespace
}  // namespace platform::broker
