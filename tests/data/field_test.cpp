// Field classes: the conversion rules of each class, null reads, and creation by type and
// by class name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/base/date_time.h"
#include "platform/base/errors.h"
#include "platform/component/errors.h"
#include "platform/data/data_source.h"
#include "platform/data/field_classes.h"
#include "platform/data/field_factory.h"
#include "tests/data/memory_dataset.h"

namespace platform::data {
namespace {

using base::EncodeDate;
using base::EncodeTime;
using base::Variant;
using testing::Column;
using testing::TMemoryDataSet;

// Every kind of column, in one editable row.
class FieldConversions : public ::testing::Test {
 protected:
  void SetUp() override {
    dataset_.columns = {
        {"S", ftString, 4},  {"S20", ftString, 20}, {"I", ftInteger}, {"SM", ftSmallint},
        {"W", ftWord},       {"L", ftLargeint},     {"F", ftFloat},   {"B", ftBCD, 4},
        {"BO", ftBoolean},   {"DT", ftDateTime},    {"D", ftDate},    {"T", ftTime},
        {"BY", ftBytes, 2},  {"BL", ftBlob},        {"M", ftMemo},    {"V", ftVariant},
        {"IF", ftInterface},
    };
    dataset_.rows.push_back(TRecordBuffer(dataset_.columns.size(), Variant::Null()));
    dataset_.Open();
    dataset_.Edit();
  }

  TMemoryDataSet dataset_;
};

enum class Access { kValue, kString, kInteger, kFloat, kDateTime, kBoolean };
enum class Fails { kNo, kDatabase, kConvert };

void Write(TField& field, Access access, const Variant& input) {
  switch (access) {
    case Access::kValue:
      return field.SetValue(input);
    case Access::kString:
      return field.SetAsString(input.AsString());
    case Access::kInteger:
      return field.SetAsLargeInt(input.AsInt64());
    case Access::kFloat:
      return field.SetAsFloat(input.AsFloat());
    case Access::kDateTime:
      return field.SetAsDateTime(input.AsDateTime());
    case Access::kBoolean:
      return field.SetAsBoolean(input.AsBoolean());
  }
}

Variant Read(const TField& field, Access access) {
  switch (access) {
    case Access::kValue:
      return field.Value();
    case Access::kString:
      return field.AsString();
    case Access::kInteger:
      return field.AsInteger();
    case Access::kFloat:
      return field.AsFloat();
    case Access::kDateTime:
      return Variant::FromDateTime(field.AsDateTime());
    case Access::kBoolean:
      return field.AsBoolean();
  }
  return {};
}

TEST_F(FieldConversions, WriteThenReadFollowsEachClassRules) {
  const base::TDateTime day = EncodeDate(2026, 12, 18);
  const base::TDateTime half_past_ten = EncodeTime(10, 30, 0);
  struct Case {
    const char* field;
    Access write;
    Variant input;
    Access read;
    Variant expected;
    Fails fails = Fails::kNo;
  } cases[] = {
      // Text: truncated to Size, parsed on demand, flags by the first letter.
      {"S", Access::kString, "abcdef", Access::kString, "abcd"},
      {"S", Access::kString, "", Access::kValue, ""},
      {"S", Access::kInteger, 42, Access::kString, "42"},
      {"S", Access::kString, "42", Access::kInteger, 42},
      {"S", Access::kString, "4.5", Access::kFloat, 4.5},
      {"S", Access::kString, "abc", Access::kInteger, {}, Fails::kConvert},
      {"S", Access::kBoolean, true, Access::kString, "T"},
      {"S", Access::kString, "Yes", Access::kBoolean, true},
      {"S", Access::kString, "Sim", Access::kBoolean, false},
      {"S20", Access::kString, "18/12/2026 10:30", Access::kDateTime,
       Variant::FromDateTime(day + half_past_ten)},
      // Integers: "" clears, floats round half to even, ranges hold.
      {"I", Access::kString, "12", Access::kValue, Variant(std::int64_t{12})},
      {"I", Access::kString, "", Access::kValue, Variant::Null()},
      {"I", Access::kFloat, 2.5, Access::kInteger, 2},
      {"I", Access::kFloat, 3.5, Access::kInteger, 4},
      {"I", Access::kInteger, 7, Access::kString, "7"},
      {"I", Access::kInteger, 7, Access::kFloat, 7.0},
      {"I", Access::kString, "1.5", Access::kValue, {}, Fails::kConvert},
      {"I", Access::kBoolean, true, Access::kValue, {}, Fails::kDatabase},
      {"I", Access::kInteger, 7, Access::kBoolean, {}, Fails::kDatabase},
      {"I", Access::kInteger, 7, Access::kDateTime, {}, Fails::kDatabase},
      {"I", Access::kFloat, 3e9, Access::kValue, {}, Fails::kDatabase},
      {"SM", Access::kInteger, -32768, Access::kInteger, -32768},
      {"SM", Access::kInteger, 40000, Access::kValue, {}, Fails::kDatabase},
      {"W", Access::kInteger, -1, Access::kValue, {}, Fails::kDatabase},
      {"L", Access::kValue, Variant(std::int64_t{50000000000}), Access::kString, "50000000000"},
      {"L",
       Access::kValue,
       Variant(std::int64_t{50000000000}),
       Access::kInteger,
       {},
       Fails::kDatabase},
      {"L", Access::kFloat, 9.3e18, Access::kValue, {}, Fails::kDatabase},
      // Floating and fixed point.
      {"F", Access::kString, "1.25", Access::kFloat, 1.25},
      {"F", Access::kString, "1.25", Access::kInteger, 1},
      {"F", Access::kFloat, 0.1 + 0.2, Access::kString, "0.3"},
      {"F", Access::kString, "x", Access::kValue, {}, Fails::kConvert},
      {"F", Access::kFloat, 1.0, Access::kBoolean, {}, Fails::kDatabase},
      {"B", Access::kFloat, 1.23456, Access::kFloat, 1.2346},
      {"B", Access::kFloat, 1e20, Access::kValue, {}, Fails::kDatabase},
      // Booleans by their display texts, prefixes allowed.
      {"BO", Access::kString, "t", Access::kBoolean, true},
      {"BO", Access::kString, "FALSE", Access::kValue, false},
      {"BO", Access::kBoolean, true, Access::kString, "True"},
      {"BO", Access::kString, "maybe", Access::kValue, {}, Fails::kConvert},
      {"BO", Access::kInteger, 1, Access::kValue, {}, Fails::kDatabase},
      // Dates and times keep their part.
      {"DT", Access::kString, "18/12/2026 10:30", Access::kString, "18/12/2026 10:30:00"},
      {"DT", Access::kFloat, 45000.5, Access::kFloat, 45000.5},
      {"DT", Access::kString, "", Access::kValue, Variant::Null()},
      {"DT", Access::kString, "bad", Access::kValue, {}, Fails::kConvert},
      {"DT", Access::kFloat, 1.0, Access::kInteger, {}, Fails::kDatabase},
      {"D", Access::kDateTime, Variant::FromDateTime(day + 0.75), Access::kDateTime,
       Variant::FromDateTime(day)},
      {"D", Access::kDateTime, Variant::FromDateTime(day), Access::kString, "18/12/2026"},
      {"T", Access::kString, "10:30", Access::kDateTime, Variant::FromDateTime(half_past_ten)},
      {"T", Access::kDateTime, Variant::FromDateTime(day + 0.5), Access::kFloat, 0.5},
      {"T", Access::kFloat, -1.25, Access::kFloat, 0.25},
      // Binary and memo values.
      {"BY", Access::kString, "abc", Access::kValue, Variant(base::Bytes{'a', 'b'})},
      {"BL", Access::kString, "ab", Access::kValue, Variant(base::Bytes{'a', 'b'})},
      {"BL", Access::kValue, Variant(base::Bytes{'x', 'y'}), Access::kString, "xy"},
      {"M", Access::kValue, Variant(base::Bytes{'x'}), Access::kValue, "x"},
      {"M", Access::kString, "text", Access::kInteger, {}, Fails::kDatabase},
      // Variants convert by the variant's rules.
      {"V", Access::kInteger, 5, Access::kString, "5"},
      {"V", Access::kString, "7", Access::kInteger, 7},
      {"IF", Access::kValue, "x", Access::kValue, {}, Fails::kDatabase},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(index++) + ", field " + c.field);
    TField& field = dataset_.FieldByName(c.field);
    field.Clear();
    const auto run = [&] {
      Write(field, c.write, c.input);
      return Read(field, c.read);
    };
    switch (c.fails) {
      case Fails::kNo:
        EXPECT_EQ(run(), c.expected);
        break;
      case Fails::kDatabase:
        EXPECT_THROW(run(), base::EDatabaseError);
        break;
      case Fails::kConvert:
        EXPECT_THROW(run(), base::EConvertError);
        break;
    }
  }
}

TEST_F(FieldConversions, NullReadsAsEmptyValuesInEveryClass) {
  for (TField* field : dataset_.Fields()) {
    SCOPED_TRACE(field->FieldName());
    EXPECT_TRUE(field->IsNull());
    EXPECT_TRUE(field->Value().IsNull());
    EXPECT_EQ(field->AsString(), "");
    EXPECT_EQ(field->AsInteger(), 0);
    EXPECT_EQ(field->AsFloat(), 0.0);
    EXPECT_EQ(field->AsDateTime(), 0.0);
    EXPECT_FALSE(field->AsBoolean());
  }
}

TEST_F(FieldConversions, AccessErrorNamesFieldAndType) {
  TField& field = dataset_.FieldByName("I");
  field.SetDisplayLabel("Quantidade");
  field.SetAsInteger(1);
  try {
    field.AsBoolean();
    FAIL() << "AsBoolean of an integer field";
  } catch (const base::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Cannot access field 'Quantidade' as type Boolean");
  }
  try {
    dataset_.FieldByName("SM").SetAsInteger(40000);
    FAIL() << "40000 in a small integer";
  } catch (const base::EDatabaseError& e) {
    EXPECT_EQ(e.Message(),
              "40000 is not a valid value for field 'SM'. The allowed range is -32768 to 32767");
  }
}

TEST(FieldFactory, CreatesTheClassOfEachColumnType) {
  struct Case {
    TFieldType type;
    const char* class_name;
  } cases[] = {
      {ftString, "TStringField"},
      {ftFixedChar, "TStringField"},
      {ftWideString, "TWideStringField"},
      {ftSmallint, "TSmallintField"},
      {ftInteger, "TIntegerField"},
      {ftWord, "TWordField"},
      {ftAutoInc, "TAutoIncField"},
      {ftLargeint, "TLargeintField"},
      {ftBoolean, "TBooleanField"},
      {ftFloat, "TFloatField"},
      {ftCurrency, "TCurrencyField"},
      {ftBCD, "TBCDField"},
      {ftDate, "TDateField"},
      {ftTime, "TTimeField"},
      {ftDateTime, "TDateTimeField"},
      {ftBytes, "TBytesField"},
      {ftVarBytes, "TVarBytesField"},
      {ftBlob, "TBlobField"},
      {ftFmtMemo, "TBlobField"},
      {ftParadoxOle, "TBlobField"},
      {ftDBaseOle, "TBlobField"},
      {ftTypedBinary, "TBlobField"},
      {ftOraBlob, "TBlobField"},
      {ftMemo, "TMemoField"},
      {ftOraClob, "TMemoField"},
      {ftGraphic, "TGraphicField"},
      {ftADT, "TADTField"},
      {ftArray, "TArrayField"},
      {ftReference, "TReferenceField"},
      {ftDataSet, "TDataSetField"},
      {ftVariant, "TVariantField"},
      {ftInterface, "TInterfaceField"},
      {ftIDispatch, "TIDispatchField"},
      {ftGuid, "TGuidField"},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<TField> field = CreateField(c.type);
    EXPECT_EQ(field->ClassName(), c.class_name) << FieldTypeName(c.type);
    EXPECT_EQ(field->DataType(), c.type) << FieldTypeName(c.type);
  }
  for (TFieldType type : {ftUnknown, ftCursor, ftTimeStamp, ftFMTBcd}) {
    EXPECT_EQ(DefaultFieldClass(type), nullptr);
    EXPECT_THROW(CreateField(type), base::EDatabaseError) << FieldTypeName(type);
  }
}

TEST(FieldFactory, CreatesByRegisteredClassName) {
  const std::unique_ptr<TField> field = CreateField("TFloatField");
  EXPECT_EQ(field->DataType(), ftFloat);
  EXPECT_THROW(CreateField("TNoSuchField"), component::EComponentError);
  EXPECT_THROW(CreateField("TDataSource"), base::EDatabaseError);
  // A class that does not hold the type.
  EXPECT_THROW(CreateField(TStringField::StaticClassInfo(), ftInteger), base::EDatabaseError);
}

TEST(FieldTypes, NamesAndOrdinalsAreThePlatforms) {
  EXPECT_EQ(static_cast<int>(ftString), 1);
  EXPECT_EQ(static_cast<int>(ftCursor), 22);
  EXPECT_EQ(static_cast<int>(ftGuid), 35);
  EXPECT_EQ(static_cast<int>(ptResult), 4);
  EXPECT_STREQ(FieldTypeName(ftOraClob), "ftOraClob");
  EXPECT_EQ(FieldTypeFromName("FTWIDESTRING"), ftWideString);
  EXPECT_EQ(FieldTypeFromName("ftNothing"), std::nullopt);
  EXPECT_EQ(ParamTypeFromName("ptInputOutput"), ptInputOutput);
  EXPECT_EQ(FieldTypeDisplayName(ftBCD), "BCD");
}

}  // namespace
}  // namespace platform::data
