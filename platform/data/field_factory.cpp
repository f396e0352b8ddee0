/*
 * Turns a column type or a class name into a new field object. By type, a table gives the class,
 * the class creates a component, and the component is checked to be a field and told its exact
 * column type. By name, the framework's classes are registered first and the component registry
 * does the creating. The same table drives both the type lookup and the registration.
 */
#include "platform/data/field_factory.h"

#include <array>

#include "platform/component/class_registry.h"
#include "platform/data/data_source.h"
#include "platform/data/db_errors.h"
#include "platform/data/field_classes.h"

namespace platform::data {
namespace {

using ClassOf = const component::TClassInfo& (*)();

// Gives the table entries one function signature. An entry is called when its class is needed, so
// the constant table holds no class information itself.
template <typename T>
const component::TClassInfo& Info() {
  return T::StaticClassInfo();
}

// Indexed by TFieldType.
constexpr std::array<ClassOf, kFieldTypeCount> kFieldClasses = {
    nullptr,                  // ftUnknown
    &Info<TStringField>,      // ftString
    &Info<TSmallintField>,    // ftSmallint
    &Info<TIntegerField>,     // ftInteger
    &Info<TWordField>,        // ftWord
    &Info<TBooleanField>,     // ftBoolean
    &Info<TFloatField>,       // ftFloat
    &Info<TCurrencyField>,    // ftCurrency
    &Info<TBCDField>,         // ftBCD
    &Info<TDateField>,        // ftDate
    &Info<TTimeField>,        // ftTime
    &Info<TDateTimeField>,    // ftDateTime
    &Info<TBytesField>,       // ftBytes
    &Info<TVarBytesField>,    // ftVarBytes
    &Info<TAutoIncField>,     // ftAutoInc
    &Info<TBlobField>,        // ftBlob
    &Info<TMemoField>,        // ftMemo
    &Info<TGraphicField>,     // ftGraphic
    &Info<TBlobField>,        // ftFmtMemo
    &Info<TBlobField>,        // ftParadoxOle
    &Info<TBlobField>,        // ftDBaseOle
    &Info<TBlobField>,        // ftTypedBinary
    nullptr,                  // ftCursor
    &Info<TStringField>,      // ftFixedChar
    &Info<TWideStringField>,  // ftWideString
    &Info<TLargeintField>,    // ftLargeint
    &Info<TADTField>,         // ftADT
    &Info<TArrayField>,       // ftArray
    &Info<TReferenceField>,   // ftReference
    &Info<TDataSetField>,     // ftDataSet
    &Info<TBlobField>,        // ftOraBlob
    &Info<TMemoField>,        // ftOraClob
    &Info<TVariantField>,     // ftVariant
    &Info<TInterfaceField>,   // ftInterface
    &Info<TIDispatchField>,   // ftIDispatch
    &Info<TGuidField>,        // ftGuid
    nullptr,                  // ftTimeStamp
    nullptr,                  // ftFMTBcd
};

// Takes ownership either way: on a mismatch the component is destroyed as the error leaves,
// otherwise it is released into the field pointer. The name serves the message alone.
std::unique_ptr<TField> AsField(std::unique_ptr<component::TComponent> component,
                                const std::string& class_name) {
  if (dynamic_cast<TField*>(component.get()) == nullptr) {
    DatabaseError("Class " + class_name + " is not a field class");
  }
  return std::unique_ptr<TField>(static_cast<TField*>(component.release()));
}

}  // namespace

const component::TClassInfo* DefaultFieldClass(TFieldType type) {
  // The bound is tested before the table is indexed.
  if (static_cast<int>(type) >= kFieldTypeCount || kFieldClasses[type] == nullptr) {
    return nullptr;
  }
  // Calls the entry and takes the address of the static object it refers to, so the pointer stays
  // valid after the return.
  return &kFieldClasses[type]();
}

std::unique_ptr<TField> CreateField(const component::TClassInfo& field_class, TFieldType type) {
  // Both conditions are tested before Create, so a class of another kind is refused without
  // constructing an object.
  if (!field_class.InheritsFrom(TField::StaticClassInfo()) || !field_class.CanCreate()) {
    DatabaseError("Class " + field_class.Name() + " is not a field class");
  }
  std::unique_ptr<TField> field = AsField(field_class.Create(), field_class.Name());
  // One class may serve several types. A TBlobField starts as ftBlob, and this call makes it
  // ftOraBlob when that was asked for.
  field->SetColumnType(type);
  return field;
}

std::unique_ptr<TField> CreateField(TFieldType type) {
  const component::TClassInfo* field_class = DefaultFieldClass(type);
  if (field_class == nullptr) {
    DatabaseError("No field class for data type " + FieldTypeDisplayName(type));
  }
  return CreateField(*field_class, type);
}

std::unique_ptr<TField> CreateField(std::string_view class_name) {
  // Must come before the lookup, which finds classes by their registered names. No column type is
  // passed here, so the field keeps the one its constructor chose: "TMemoField" gives ftMemo.
  RegisterDataClasses();
  return AsField(component::CreateComponent(class_name), std::string(class_name));
}

void RegisterDataClasses() {
  // The initializer of a local static runs once, even with several threads calling; if it throws,
  // the next call tries again.
  static const bool registered = [] {
    for (ClassOf class_of : kFieldClasses) {
      // Classes that serve several types are registered repeatedly, TBlobField six times, so
      // RegisterClass has to accept repeats.
      if (class_of != nullptr) component::RegisterClass(class_of());
    }
    component::RegisterClass<TDataSource>();
    return true;
  }();
  (void)registered;
}

}  // namespace platform::data
