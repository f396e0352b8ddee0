/*
 * Gives the field proxies their shared parent-component behaviour in one template and generates
 * the rest of each proxy from a single macro list. That list is expanded twice, once for the
 * template instantiation and class information and once for registration, while XFieldClass maps
 * column types to the same classes in a separate switch. A field read from a description is
 * created by its registered name and attached in ReadFinished; a default field gets its class when
 * a driver dataset's GetFieldClass asks XFieldClass. Either way a proxy hangs on a driver dataset
 * that can be replaced, so TXQuery::ServerTypeChanged moves the fields that dataset does not own
 * to the new one.
 */
#include "xdb/x_fields.h"

#include <string>

#include "platform/component/class_builder.h"
#include "platform/component/errors.h"
#include "xdb/x_query.h"

namespace xdb {

namespace component = platform::component;
namespace data = platform::data;

using component::TComponent;

template <typename Base>
TComponent* XFieldProxy<Base>::GetParentComponent() const {
  // The parent field wins when both links are set, so a nested field is reported under its object
  // field and not directly under the query.
  if (this->ParentField() != nullptr) return this->ParentField();
  // The driver dataset itself is never reported, because a rebuild destroys it while its owner
  // stays.
  if (this->DataSet() != nullptr) return this->DataSet()->Owner();
  return nullptr;
}

template <typename Base>
void XFieldProxy<Base>::SetParentComponent(TComponent* parent) {
  // While loading, even an unsuitable parent is passed over without an error; ReadFinished makes
  // the link instead.
  if (this->ComponentState().Contains(component::csLoading)) return;
  if (auto* object = dynamic_cast<data::TObjectField*>(parent)) {
    this->SetParentField(object);
    return;
  }
  // Must stay ahead of the TXQuery cast: a null parent would fail that cast too, and building the
  // error text would then dereference it.
  if (parent == nullptr) {
    this->SetDataSet(nullptr);
    return;
  }
  auto* query = dynamic_cast<TXQuery*>(parent);
  if (query == nullptr) {
    // Thrown before any link is changed, so a refused field stays where it was. A parent without a
    // name is shown by its class name.
    throw component::EComponentError(
        "Field '" + this->DisplayName() + "' cannot belong to " +
        (parent->Name().empty() ? parent->ClassName() : parent->Name()) +
        ": its parent must be a TXQuery or an object field");
  }
  this->SetDataSet(query->Query());
}

template <typename Base>
void XFieldProxy<Base>::ReadFinished(TComponent& parent) {
  // The framework's reading makes the field a child of an object field it is nested in.
  Base::ReadFinished(parent);
  // Calls SetDataSet directly because SetParentComponent does nothing while the field is loading.
  // The TXQuery constructor has already created a driver dataset by the time its children are
  // read.
  if (auto* query = dynamic_cast<TXQuery*>(&parent)) this->SetDataSet(query->Query());
}

// Name of the proxy, its framework base class.
#define XDB_FIELD_PROXIES(X)             \
  X(TXStringField, TStringField)         \
  X(TXWideStringField, TWideStringField) \
  X(TXSmallintField, TSmallintField)     \
  X(TXIntegerField, TIntegerField)       \
  X(TXWordField, TWordField)             \
  X(TXBooleanField, TBooleanField)       \
  X(TXFloatField, TFloatField)           \
  X(TXCurrencyField, TCurrencyField)     \
  X(TXBCDField, TBCDField)               \
  X(TXDateField, TDateField)             \
  X(TXTimeField, TTimeField)             \
  X(TXDateTimeField, TDateTimeField)     \
  X(TXBytesField, TBytesField)           \
  X(TXVarBytesField, TVarBytesField)     \
  X(TXAutoIncField, TAutoIncField)       \
  X(TXBlobField, TBlobField)             \
  X(TXMemoField, TMemoField)             \
  X(TXGraphicField, TGraphicField)       \
  X(TXLargeIntField, TLargeintField)     \
  X(TXADTField, TADTField)               \
  X(TXArrayField, TArrayField)           \
  X(TXReferenceField, TReferenceField)   \
  X(TXDataSetField, TDataSetField)       \
  X(TXVariantField, TVariantField)       \
  X(TXInterfaceField, TInterfaceField)   \
  X(TXIDispatchField, TIDispatchField)   \
  X(TXGUIDField, TGuidField)

// The explicit instantiation is needed because the template's member bodies are visible only here;
// it must follow them. The class information names the framework class as the base, leaving out
// XFieldProxy, and the empty builder adds no properties.
#define XDB_DEFINE_FIELD_PROXY(Name, Base)                                                      \
  template class XFieldProxy<data::Base>;                                                       \
  const component::TClassInfo& Name::StaticClassInfo() {                                        \
    static const component::TClassInfo info =                                                   \
        component::DefineClass<Name, data::Base>(#Name, [](component::ClassBuilder<Name>&) {}); \
    return info;                                                                                \
  }
XDB_FIELD_PROXIES(XDB_DEFINE_FIELD_PROXY)
#undef XDB_DEFINE_FIELD_PROXY

const component::TClassInfo* XFieldClass(data::TFieldType type) {
  // The results point to function-local statics, so they stay valid after the call and the caller
  // must not free them. This switch is not generated from the list: a new proxy needs its own case
  // here.
  switch (type) {
    case data::ftString:
    case data::ftFixedChar:
      return &TXStringField::StaticClassInfo();
    case data::ftWideString:
      return &TXWideStringField::StaticClassInfo();
    case data::ftSmallint:
      return &TXSmallintField::StaticClassInfo();
    case data::ftInteger:
      return &TXIntegerField::StaticClassInfo();
    case data::ftWord:
      return &TXWordField::StaticClassInfo();
    case data::ftBoolean:
      return &TXBooleanField::StaticClassInfo();
    case data::ftFloat:
      return &TXFloatField::StaticClassInfo();
    case data::ftCurrency:
      return &TXCurrencyField::StaticClassInfo();
    case data::ftBCD:
      return &TXBCDField::StaticClassInfo();
    case data::ftDate:
      return &TXDateField::StaticClassInfo();
    case data::ftTime:
      return &TXTimeField::StaticClassInfo();
    case data::ftDateTime:
      return &TXDateTimeField::StaticClassInfo();
    case data::ftBytes:
      return &TXBytesField::StaticClassInfo();
    case data::ftVarBytes:
      return &TXVarBytesField::StaticClassInfo();
    case data::ftAutoInc:
      return &TXAutoIncField::StaticClassInfo();
    // Several binary column types share one class, so the class alone does not tell ftOraBlob from
    // ftBlob.
    case data::ftBlob:
    case data::ftFmtMemo:
    case data::ftParadoxOle:
    case data::ftDBaseOle:
    case data::ftTypedBinary:
    case data::ftOraBlob:
      return &TXBlobField::StaticClassInfo();
    case data::ftMemo:
    case data::ftOraClob:
      return &TXMemoField::StaticClassInfo();
    case data::ftGraphic:
      return &TXGraphicField::StaticClassInfo();
    case data::ftLargeint:
      return &TXLargeIntField::StaticClassInfo();
    case data::ftADT:
      return &TXADTField::StaticClassInfo();
    case data::ftArray:
      return &TXArrayField::StaticClassInfo();
    case data::ftReference:
      return &TXReferenceField::StaticClassInfo();
    case data::ftDataSet:
      return &TXDataSetField::StaticClassInfo();
    case data::ftVariant:
      return &TXVariantField::StaticClassInfo();
    case data::ftInterface:
      return &TXInterfaceField::StaticClassInfo();
    case data::ftIDispatch:
      return &TXIDispatchField::StaticClassInfo();
    case data::ftGuid:
      return &TXGUIDField::StaticClassInfo();
    default:  // ftUnknown, ftCursor, and the types no column of this system has
      return nullptr;
  }
}

void RegisterFieldProxies() {
  // Every query's constructor asks: once per process is enough.
  static const bool registered = [] {
// Expands to one registration per list entry, so a proxy added to the list is registered without
// further edits. The enclosing static initializer makes concurrent first callers wait until all
// entries are done.
#define XDB_REGISTER_FIELD_PROXY(Name, Base) component::RegisterClass<Name>();
    XDB_FIELD_PROXIES(XDB_REGISTER_FIELD_PROXY)
#undef XDB_REGISTER_FIELD_PROXY
    return true;
  }();
  (void)registered;
}

#undef XDB_FIELD_PROXIES

}  // namespace xdb
