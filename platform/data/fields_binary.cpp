// Binary fields: bytes of fixed or varying width, blobs and memos.
#include "platform/component/class_builder.h"
#include "platform/data/field_classes.h"

namespace platform::data {
namespace {

using base::Variant;
using base::VariantKind;

// Copies char for byte, with no change of encoding.
base::Bytes BytesOf(const std::string& text) { return base::Bytes(text.begin(), text.end()); }

// A stored value as bytes; rows may deliver text for a binary column.
base::Bytes BytesOf(const Variant& value) {
  if (value.Kind() == VariantKind::kBytes) return value.AsBytes();
  return BytesOf(value.AsString());
}

// The reverse of BytesOf: bytes become the chars of a string one for one, and other kinds use the
// variant's own text form.
std::string TextOf(const Variant& value) {
  if (value.Kind() != VariantKind::kBytes) return value.AsString();
  const base::Bytes& bytes = value.AsBytes();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// --- Bytes

const component::TClassInfo& TBytesField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TBytesField, TField>(
      "TBytesField", [](component::ClassBuilder<TBytesField>&) {});
  return info;
}

TBytesField::TBytesField() : TBytesField(ftBytes) {}

// Shared with TVarBytesField, which passes its own type and so gets the same default size of 16.
TBytesField::TBytesField(TFieldType type) {
  SetDataType(type);
  SetDefaultSize(16);
}

// The result is bytes even when the row stored text, so callers need not handle both kinds.
Variant TBytesField::GetAsVariant() const { return BytesOf(Data()); }
std::string TBytesField::GetAsString() const { return TextOf(Data()); }

// Both branches end in SetBytes, so the width limit holds for bytes and text alike.
void TBytesField::SetVariant(const Variant& value) {
  if (value.Kind() == VariantKind::kBytes) return SetBytes(value.AsBytes());
  SetString(value.AsString());
}

void TBytesField::SetString(const std::string& value) { SetBytes(BytesOf(value)); }

void TBytesField::SetBytes(base::Bytes value) {
  // Cuts a value that is too long and does not pad a short one. With Size 4, six bytes keep their
  // first four, while two bytes stay two. A Size of 0 means no limit.
  if (Size() > 0 && static_cast<int>(value.size()) > Size()) value.resize(Size());
  SetData(std::move(value));
}

const component::TClassInfo& TVarBytesField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TVarBytesField, TBytesField>(
      "TVarBytesField", [](component::ClassBuilder<TVarBytesField>&) {});
  return info;
}

// Differs from TBytesField in its column type; reading, writing and the width limit are inherited.
TVarBytesField::TVarBytesField() : TBytesField(ftVarBytes) {}

// --- Blobs

const component::TClassInfo& TBlobField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TBlobField, TField>(
      "TBlobField", [](component::ClassBuilder<TBlobField>&) {});
  return info;
}

TBlobField::TBlobField() : TBlobField(ftBlob) {}
// Lets TMemoField and TGraphicField reuse the class with their own type.
TBlobField::TBlobField(TFieldType type) { SetDataType(type); }

// CreateField fails for a type its class does not hold, so a type mapped to TBlobField in the
// factory's table has to be listed here too.
bool TBlobField::HoldsColumnType(TFieldType type) const {
  switch (type) {
    case ftBlob:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
      return true;
    default:
      return false;
  }
}

int TBlobField::BlobSize() const {
  // Null is answered first, before the stored value is examined.
  if (IsNull()) return 0;
  const Variant& data = Data();
  // For text this counts the chars of the string, which in a multi-byte encoding is more than the
  // number of letters.
  return static_cast<int>(data.Kind() == VariantKind::kBytes ? data.AsBytes().size()
                                                             : data.AsString().size());
}

Variant TBlobField::GetAsVariant() const { return BytesOf(Data()); }
std::string TBlobField::GetAsString() const { return TextOf(Data()); }

void TBlobField::SetVariant(const Variant& value) {
  // Bytes are stored whole; unlike TBytesField, no width limit cuts them.
  if (value.Kind() == VariantKind::kBytes) return SetData(value);
  SetString(value.AsString());
}

// Text is turned into bytes before storing, so a blob written through these setters holds bytes.
// TMemoField overrides this to keep text.
void TBlobField::SetString(const std::string& value) { SetData(BytesOf(value)); }

const component::TClassInfo& TMemoField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TMemoField, TBlobField>(
      "TMemoField", [](component::ClassBuilder<TMemoField>&) {});
  return info;
}

TMemoField::TMemoField() : TBlobField(ftMemo) {}

// Replaces the blob list instead of extending it: a memo refuses ftBlob.
bool TMemoField::HoldsColumnType(TFieldType type) const {
  return type == ftMemo || type == ftOraClob;
}

// Bytes are made into text first, so a memo stores text whichever kind it is given.
void TMemoField::SetVariant(const Variant& value) { SetString(TextOf(value)); }
void TMemoField::SetString(const std::string& value) { SetData(value); }

const component::TClassInfo& TGraphicField::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TGraphicField, TBlobField>(
      "TGraphicField", [](component::ClassBuilder<TGraphicField>&) {});
  return info;
}

// Shares the blob's storage and conversions under its own column type.
TGraphicField::TGraphicField() : TBlobField(ftGraphic) {}

}  // namespace platform::data
