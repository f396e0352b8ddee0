// The field proxies: the field classes of the data-access layer. Each behaves exactly like
// the dataset framework's field class of its kind, except that it belongs to a TXQuery
// rather than to the query's driver dataset, which the query may rebuild:
//
//   - its parent component (for writing a description, and for editing tools) is its parent
//     object field when it is nested in one, else the owner of its dataset (the TXQuery of
//     the driver dataset), else none;
//   - when it is read from a description nested under an object field it becomes that
//     field's child; nested under a TXQuery it attaches to the query's current driver
//     dataset;
//   - moved to a parent component in code, it becomes the child of an object field, or
//     attaches to the driver dataset of a TXQuery (any other parent is refused); ignored
//     while the field is loading.
//
// The driver datasets of XDb create their default fields from these classes too
// (XFieldClass). Owned like any field: by the data module that declares it, or by the
// dataset that created it.
#pragma once

#include "platform/component/class_info.h"
#include "platform/data/db_types.h"
#include "platform/data/field_classes.h"

namespace xdb {

// The parent-component behaviour shared by the twenty-seven proxies.
template <typename Base>
class XFieldProxy : public Base {
 public:
  platform::component::TComponent* GetParentComponent() const override;
  void SetParentComponent(platform::component::TComponent* parent) override;
  void ReadFinished(platform::component::TComponent& parent) override;
};

#define XDB_FIELD_PROXY(Name, Base)                                                    \
  class Name : public XFieldProxy<platform::data::Base> {                              \
   public:                                                                             \
    static const platform::component::TClassInfo& StaticClassInfo();                   \
    const platform::component::TClassInfo& ClassInfo() const override {                \
      return StaticClassInfo();                                                        \
    }                                                                                  \
  };

XDB_FIELD_PROXY(TXStringField, TStringField)
XDB_FIELD_PROXY(TXWideStringField, TWideStringField)
XDB_FIELD_PROXY(TXSmallintField, TSmallintField)
XDB_FIELD_PROXY(TXIntegerField, TIntegerField)
XDB_FIELD_PROXY(TXWordField, TWordField)
XDB_FIELD_PROXY(TXBooleanField, TBooleanField)
XDB_FIELD_PROXY(TXFloatField, TFloatField)
XDB_FIELD_PROXY(TXCurrencyField, TCurrencyField)
XDB_FIELD_PROXY(TXBCDField, TBCDField)
XDB_FIELD_PROXY(TXDateField, TDateField)
XDB_FIELD_PROXY(TXTimeField, TTimeField)
XDB_FIELD_PROXY(TXDateTimeField, TDateTimeField)
XDB_FIELD_PROXY(TXBytesField, TBytesField)
XDB_FIELD_PROXY(TXVarBytesField, TVarBytesField)
XDB_FIELD_PROXY(TXAutoIncField, TAutoIncField)
XDB_FIELD_PROXY(TXBlobField, TBlobField)
XDB_FIELD_PROXY(TXMemoField, TMemoField)
XDB_FIELD_PROXY(TXGraphicField, TGraphicField)
XDB_FIELD_PROXY(TXLargeIntField, TLargeintField)
XDB_FIELD_PROXY(TXADTField, TADTField)
XDB_FIELD_PROXY(TXArrayField, TArrayField)
XDB_FIELD_PROXY(TXReferenceField, TReferenceField)
XDB_FIELD_PROXY(TXDataSetField, TDataSetField)
XDB_FIELD_PROXY(TXVariantField, TVariantField)
XDB_FIELD_PROXY(TXInterfaceField, TInterfaceField)
XDB_FIELD_PROXY(TXIDispatchField, TIDispatchField)
XDB_FIELD_PROXY(TXGUIDField, TGuidField)
#undef XDB_FIELD_PROXY

// The proxy class for a column of that data type (ftFixedChar: TXStringField, ftOraClob:
// TXMemoField, ...); nullptr for ftUnknown, ftCursor and types without a class.
const platform::component::TClassInfo* XFieldClass(platform::data::TFieldType type);

// Registers the proxy classes with the class registry, so that descriptions can create them
// by name. Idempotent; the XDb components call it when they are created.
void RegisterFieldProxies();

}  // namespace xdb
