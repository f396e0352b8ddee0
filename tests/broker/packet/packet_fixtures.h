// Packets shared by the packet tests.
#pragma once

#include <limits>
#include <string>

#include "platform/base/date_time.h"
#include "platform/broker/packet/data_packet.h"

namespace platform::broker::testing {

using base::Bytes;
using base::Variant;
using base::VariantArray;
using T = PacketFieldType;

// Sets only the name, type and size; the flags, decimals and children keep their defaults, and
// callers that need them change the returned copy.
inline PacketField Field(std::string name, PacketFieldType type, int size = 0) {
  PacketField f;
  f.name = std::move(name);
  f.type = type;
  f.size = size;
  return f;
}

inline Variant Date(int y, int m, int d) {
  return Variant::FromDateTime(base::EncodeDate(y, m, d));
}
inline Variant Time(int h, int n, int s, int ms) {
  return Variant::FromDateTime(base::EncodeTime(h, n, s, ms));
}
// In this date format the whole part counts days from 30 December 1899 and the fraction is the
// time of day without a sign. Before day 0 the time must therefore be subtracted: 29 December 1899
// at 06:00 is -1 - 0.25 = -1.25, whereas adding would give -0.75, a time on day 0.
inline Variant DateTime(int y, int m, int d, int h, int n, int s, int ms) {
  const double date = base::EncodeDate(y, m, d), time = base::EncodeTime(h, n, s, ms);
  return Variant::FromDateTime(date < 0 ? date - time : date + time);
}

inline Bytes AllByteValues() {
  Bytes b;
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would never
  // end.
  for (int i = 0; i < 256; ++i) b.push_back(static_cast<std::uint8_t>(i));
  return b;
}

// Every printable Windows-1252 character, the accented letters and the euro sign among them.
inline std::string AllAnsiText() {
  std::string s;
  // Gives 224 characters, which fit the size of 300 that DSOBS has. The int counter matters here
  // too, as a signed char cannot reach 0xFF.
  for (int c = 0x20; c <= 0xFF; ++c) s += static_cast<char>(c);
  return s;
}

// One field of every type, with rows of ordinary values, nulls, empty values and extremes.
// kVarBytes reads back from XML as kBytes, so the XML round trip asks for that type instead.
inline DataPacket EveryTypePacket(PacketFieldType var_bytes_type = T::kVarBytes) {
  DataPacket p;
  PacketField name = Field("NMCLIENTE", T::kString, 40);
  name.required = true;
  PacketField code = Field("CDFILIAL", T::kFixedChar, 4);
  code.read_only = true;
  PacketField secret = Field("DSOBS", T::kWideString, 300);
  secret.hidden = true;
  PacketField bcd = Field("VRBCD", T::kBcd, 18);
  bcd.decimals = 4;
  PacketField adt = Field("ENDERECO", T::kAdt);
  // A value of this field is an array with one element per child, in this order: {"Rua A", 12}.
  adt.children = {Field("RUA", T::kString, 30), Field("NUMERO", T::kInt32)};
  PacketField array = Field("MEDIDAS", T::kArray, 2);
  // The size given to the field, 2, matches its number of children, and a value holds one element
  // for each of them.
  array.children = {Field("MEDIDAS_0", T::kFloat), Field("MEDIDAS_1", T::kFloat)};
  PacketField nested = Field("ITENS", T::kDataSet);
  // The children are the columns of the inner rows, so a value is an array of rows, each of them
  // an array of column values.
  nested.children = {Field("NRITEMPED", T::kString, 10), Field("QTITEM", T::kFloat)};
  // Rows are filled by position, and the code further down addresses columns by number from 0 (S1)
  // to 26 (ITENS). Inserting or moving a field shifts those numbers, so the rows and indexes below
  // must change with it.
  p.SetFields({
      Field("S1", T::kString, 1),
      name,
      Field("S4000", T::kString, 4000),
      code,
      secret,
      Field("ID", T::kGuid, 38),
      Field("I16", T::kInt16),
      Field("U16", T::kUInt16),
      Field("I32", T::kInt32),
      Field("I64", T::kInt64),
      Field("AUTO", T::kAutoInc),
      Field("FLAG", T::kBoolean),
      Field("VRFLOAT", T::kFloat),
      Field("VRMONEY", T::kCurrency),
      bcd,
      Field("DTDATE", T::kDate),
      Field("HRTIME", T::kTime),
      Field("DTHRENTGRADE", T::kDateTime),
      Field("FIXBYTES", T::kBytes, 4),
      Field("VARBYTES", var_bytes_type, 16),
      Field("DADOS", T::kBlob),
      Field("FOTO", T::kGraphic),
      Field("OBS", T::kMemo),
      Field("OBSW", T::kWideMemo),
      adt,
      array,
      nested,
  });
  const std::string accented = "S\xE3o Jos\xE9 \x80 \xC7\xE3\xF5";  // São José € Çãõ
  // Several values sit on a limit: the strings of 1 and 4000 characters fill their fields, and
  // -32768 and 65535 are the ends of int16 and uint16. 0.1 + 0.2 is not the double nearest to 0.3,
  // so a writer that rounds to 15 digits would lose it.
  p.AddRow({
      Variant("A"),
      Variant(accented),
      Variant(std::string(4000, 'x')),
      Variant("0001"),
      Variant(AllAnsiText()),
      Variant("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"),
      Variant(-32768),
      Variant(65535),
      Variant(std::numeric_limits<std::int32_t>::min()),
      Variant(std::numeric_limits<std::int64_t>::max()),
      Variant(7),
      Variant(true),
      Variant(0.1 + 0.2),
      Variant(12.3456),
      Variant(-98765.4321),
      Date(2024, 2, 29),
      Time(23, 59, 59, 999),
      DateTime(2024, 12, 31, 13, 14, 15, 678),
      Variant(Bytes{0, 1, 254, 255}),
      Variant(Bytes{9, 8, 7}),
      Variant(AllByteValues()),
      Variant(Bytes{0x89, 'P', 'N', 'G', 0}),
      Variant("linha 1\r\nlinha 2\tfim \"<&>'"),
      Variant("\x80 wide"),
      Variant(VariantArray{Variant("Rua A"), Variant(12)}),
      Variant(VariantArray{Variant(1.5), Variant::Null()}),
      Variant(VariantArray{Variant(VariantArray{Variant("1"), Variant(2.0)}),
                           Variant(VariantArray{Variant("2"), Variant::Null()})}),
  });
  PacketValues nulls(p.Fields().size(), Variant::Null());
  p.AddRow(nulls);
  PacketValues empties = nulls;  // empty values, not nulls
  // These are the string columns S1 to DSOBS and the two memos; ID stays null.
  for (std::size_t i : {0, 1, 2, 3, 4, 22, 23}) empties[i] = Variant("");
  // VARBYTES, DADOS and FOTO get zero-length bytes, while the fixed-size FIXBYTES stays null.
  for (std::size_t i : {19, 20, 21}) empties[i] = Variant(Bytes{});
  // Even without values the array keeps its two elements, one per child; only the nested dataset
  // below may have none.
  empties[25] = Variant(VariantArray{Variant::Null(), Variant::Null()});
  empties[26] = Variant(VariantArray{});  // a nested dataset without rows
  p.AddRow(empties);
  PacketValues extremes = nulls;
  extremes[6] = Variant(32767);
  extremes[8] = Variant(std::numeric_limits<std::int32_t>::max());
  extremes[9] = Variant(std::numeric_limits<std::int64_t>::min());
  extremes[11] = Variant(false);
  // The smallest positive double, which becomes 0 if a writer or reader rounds it or flushes it.
  extremes[12] = Variant(std::numeric_limits<double>::denorm_min());
  extremes[13] = Variant(-std::numeric_limits<double>::max());
  extremes[14] = Variant(-0.0);
  extremes[15] = Date(1, 1, 1);
  extremes[16] = Time(0, 0, 0, 0);
  extremes[17] = DateTime(1899, 12, 29, 6, 0, 0, 1);  // before day 0: negative with a time
  p.AddRow(extremes);
  p.SetLcid(1046);
  p.AddParam("ORIGEM", "GetVeiculo \xE9");
  return p;
}

// A delta of the itinerary: one record of each kind, the modification leaving one column
// unassigned.
inline DataPacket ItineraryDelta() {
  DataPacket p;
  p.SetFields({Field("CDFILIAL", T::kString, 4), Field("NRGRADEDISTR", T::kString, 10),
               Field("DSITINERAGRADE", T::kMemo), Field("NRORDENTREGRADE", T::kInt32)});
  // A delta may hold changed rows only, so the rows come from the three change calls and not from
  // AddRow.
  p.SetDelta(true);
  p.AddInserted({Variant("0001"), Variant("10"), Variant("novo"), Variant(3)});
  // This adds two rows, the original and the modified one, so the packet has four rows for three
  // change records. Variant() marks a column as unchanged, which differs from Variant::Null(), a
  // change to null.
  p.AddModified({Variant("0001"), Variant("10"), Variant("antigo"), Variant(1)},
                {Variant(), Variant(), Variant("mudado \x80"), Variant(2)});
  p.AddDeleted({Variant("0002"), Variant("11"), Variant::Null(), Variant(5)});
  return p;
}

}  // namespace platform::broker::testing
