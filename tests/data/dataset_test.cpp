// TDataSet through a small in-memory subclass: opening and navigation, fields (default,
// persistent, nested, calculated), editing, filtering, events and reading from a
// description.
#include "platform/data/dataset.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/component/class_registry.h"
#include "platform/component/reader.h"
#include "platform/data/db_errors.h"
#include "platform/data/field_classes.h"
#include "platform/data/field_factory.h"
#include "tests/data/memory_dataset.h"

namespace platform::data {
namespace {

using base::Variant;
using testing::Column;
using testing::TMemoryDataSet;

// The order matters: Rows() lists its cells in the same order. PESO gives no size, as a float
// column needs none here.
std::vector<Column> Columns() {
  return {{"CODIGO", ftString, 4}, {"NOME", ftString, 20}, {"PESO", ftFloat}};
}

// One row per record with a cell for each column, for example CODIGO "A1", NOME "Alfa", PESO 10.0.
// Many checks below depend on these exact values and on their order.
std::vector<TRecordBuffer> Rows() {
  return {{"A1", "Alfa", 10.0}, {"B2", "Beta", 20.0}, {"C3", "Gama", 30.0}};
}

// Replaces both tables of the dataset, so a test that alters a column has to do so after this
// call. The tests call it while the dataset is closed, and Open() then works from the tables.
void Fill(TMemoryDataSet& dataset) {
  dataset.columns = Columns();
  dataset.rows = Rows();
}

// The values of one field over the visible rows, from the first.
std::vector<std::string> Walk(TDataSet& dataset, const char* field) {
  std::vector<std::string> values;
  // Restarts at the first row wherever the cursor was, and leaves the dataset at Eof. A test that
  // needs a particular row afterwards has to move there again.
  for (dataset.First(); !dataset.Eof(); dataset.Next()) {
    values.push_back(dataset.FieldByName(field).AsString());
  }
  return values;
}

// Lets a test compare error texts in a single expectation. Just base::Exception and its subclasses
// are caught; another exception escapes and fails the test. The final text differs from the
// expected messages, so an action that wrongly succeeds is noticed too.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const base::Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

// A field of class T, owned by owner and attached to dataset (when given).
template <typename T>
T& AddField(component::TComponent& owner, const char* name, TDataSet* dataset,
            TFieldKind kind = fkData) {
  T& field = owner.InsertComponent(std::make_unique<T>());
  // The name is set before the field is attached, because attaching compares it with the names
  // already in the dataset and refuses a duplicate. With a null dataset the field stays detached,
  // for tests that attach it themselves or give it a parent field.
  field.SetFieldName(name);
  field.SetFieldKind(kind);
  if (dataset != nullptr) field.SetDataSet(dataset);
  return field;
}

// --- Opening and navigation

TEST(DataSetNavigation, WalksTheRowsAndReportsThePosition) {
  TMemoryDataSet dataset;
  Fill(dataset);
  EXPECT_FALSE(dataset.Active());
  // A closed dataset counts as being at both ends, so a loop that runs until Eof ends at once
  // instead of failing.
  EXPECT_TRUE(dataset.Bof() && dataset.Eof());
  EXPECT_EQ(dataset.RecordCount(), 0);
  EXPECT_EQ(MessageOf([&] { dataset.First(); }),
            "Cannot perform this operation on a closed dataset");
  // Looking up a field does not complain about the closed state. The default fields do not exist
  // before Open(), so the name is simply not found.
  EXPECT_EQ(MessageOf([&] { dataset.FieldByName("CODIGO"); }), "Field 'CODIGO' not found");

  dataset.Open();
  EXPECT_EQ(dataset.State(), dsBrowse);
  EXPECT_EQ(dataset.RecordCount(), 3);
  EXPECT_EQ(dataset.RecNo(), 1);
  EXPECT_TRUE(dataset.Bof());
  EXPECT_FALSE(dataset.Eof());
  EXPECT_EQ(Walk(dataset, "CODIGO"), (std::vector<std::string>{"A1", "B2", "C3"}));
  EXPECT_TRUE(dataset.Eof());
  EXPECT_EQ(dataset.FieldByName("codigo").AsString(), "C3");  // Eof stays on the last row
  EXPECT_EQ(dataset.RecNo(), 3);

  // Eof still left the cursor on row 3, so one step back lands on row 2, B2, and not on C3 again.
  dataset.Prior();
  EXPECT_FALSE(dataset.Eof());
  EXPECT_EQ(dataset.FieldByName("CODIGO").AsString(), "B2");
  // The result is the number of rows really moved, with its sign. From row 2 of 3 a move by 5
  // covers 1 row, and from row 3 a move by -5 covers -2.
  EXPECT_EQ(dataset.MoveBy(5), 1);
  EXPECT_TRUE(dataset.Eof());
  EXPECT_EQ(dataset.MoveBy(-5), -2);
  EXPECT_TRUE(dataset.Bof());
  dataset.SetRecNo(2);
  EXPECT_EQ(dataset.FieldByName("NOME").AsString(), "Beta");
  dataset.Last();
  EXPECT_TRUE(dataset.Eof());
  EXPECT_EQ(dataset.FieldByName("PESO").AsFloat(), 30.0);
}

TEST(DataSetNavigation, AnEmptyDataSetIsAtBothEnds) {
  TMemoryDataSet dataset;
  dataset.columns = Columns();
  dataset.Open();
  EXPECT_TRUE(dataset.IsEmpty());
  EXPECT_TRUE(dataset.Bof() && dataset.Eof());
  EXPECT_EQ(dataset.RecNo(), 0);
  // Open() creates the fields from the columns even when there are no rows, so the lookup succeeds
  // and the value is null.
  EXPECT_TRUE(dataset.FieldByName("NOME").IsNull());
  EXPECT_EQ(dataset.MoveBy(1), 0);
  EXPECT_EQ(MessageOf([&] { dataset.Delete(); }),
            "Cannot perform this operation on an empty dataset");
}

// --- Fields

TEST(DataSetFields, DefaultFieldsFollowTheColumnsAndGoWithClose) {
  TMemoryDataSet dataset;
  Fill(dataset);
  dataset.columns[0].required = true;
  dataset.FieldDefs().Update();  // described without opening
  EXPECT_EQ(dataset.FieldDefs().Count(), 3);
  EXPECT_EQ(dataset.FieldDefs().Find("peso").DataType(), ftFloat);
  // The counter of the subclass proves that Update() fetched the definitions without opening.
  // Definitions are not fields, hence the field count of 0 that follows.
  EXPECT_EQ(dataset.opens, 0);
  EXPECT_EQ(dataset.FieldCount(), 0);

  dataset.Open();
  ASSERT_EQ(dataset.FieldCount(), 3);
  EXPECT_TRUE(dataset.DefaultFields());
  // Close() removes the default fields, so this reference must not be used after it; the later
  // checks go through the dataset instead.
  const TField& codigo = dataset.Fields()[0];
  EXPECT_EQ(codigo.FieldName(), "CODIGO");
  EXPECT_EQ(codigo.ClassName(), "TStringField");
  EXPECT_EQ(codigo.Size(), 4);
  EXPECT_TRUE(codigo.Required());
  EXPECT_EQ(codigo.Owner(), &dataset);
  EXPECT_EQ(dataset.Fields()[2].ClassName(), "TFloatField");
  // FieldNo() counts from 1 while Fields() is indexed from 0, so index 2 is field number 3.
  EXPECT_EQ(dataset.Fields()[2].FieldNo(), 3);

  dataset.Close();
  EXPECT_EQ(dataset.FieldCount(), 0);
  EXPECT_EQ(dataset.ComponentCount(), 0);
  EXPECT_FALSE(dataset.DefaultFields());
  EXPECT_EQ(dataset.closes, 1);
}

TEST(DataSetFields, PersistentFieldsSurviveCloseOpenAndMoveToAnotherDataSet) {
  // Declared before the dataset and so destroyed after it. The fields belong to this module, which
  // means that they outlive the dataset they are attached to.
  component::TComponent module;
  TMemoryDataSet first;
  Fill(first);
  // A subset of the columns, in an order of their own.
  TFloatField& peso = AddField<TFloatField>(module, "PESO", &first);
  TStringField& nome = AddField<TStringField>(module, "NOME", &first);

  first.Open();
  ASSERT_EQ(first.FieldCount(), 2);
  // One persistent field is enough to stop default fields from being created. A column without a
  // field of its own, such as CODIGO, then cannot be reached by name.
  EXPECT_FALSE(first.DefaultFields());
  EXPECT_EQ(first.FindField("CODIGO"), nullptr);
  EXPECT_EQ(&first.Fields()[0], &peso);
  EXPECT_EQ(nome.FieldNo(), 2);
  EXPECT_EQ(nome.AsString(), "Alfa");

  first.Close();
  EXPECT_EQ(nome.DataSet(), &first);
  // Zero means that the field is bound to no column. Open() makes the binding and Close() undoes
  // it, while the attachment to the dataset survives both.
  EXPECT_EQ(nome.FieldNo(), 0);
  first.Open();
  EXPECT_EQ(&first.FieldByName("NOME"), &nome);
  first.Last();
  EXPECT_EQ(nome.AsString(), "Gama");

  auto second = std::make_unique<TMemoryDataSet>();
  second->columns = {{"EXTRA", ftInteger}, {"NOME", ftString, 20}, {"PESO", ftFloat}};
  second->rows = {{1, "Outro", 5.5}};
  // The target is closed, so the refusal comes from the dataset the field would leave. The failed
  // move must not detach the field, which the next check confirms.
  EXPECT_EQ(MessageOf([&] { nome.SetDataSet(second.get()); }),
            "Cannot perform this operation on an open dataset");
  EXPECT_EQ(nome.DataSet(), &first);

  first.Close();
  // Fields keep the order in which they were attached: PESO goes first, so NOME ends up at index 1
  // even though its column precedes PESO in the new dataset.
  peso.SetDataSet(second.get());
  nome.SetDataSet(second.get());
  EXPECT_EQ(first.FieldCount(), 0);
  second->Open();
  EXPECT_EQ(second->FieldCount(), 2);
  EXPECT_EQ(&second->Fields()[1], &nome);
  EXPECT_EQ(nome.FieldNo(), 2);
  EXPECT_EQ(peso.AsFloat(), 5.5);

  // Destroying the dataset leaves the module's fields alive and detached.
  second.reset();
  EXPECT_EQ(nome.DataSet(), nullptr);
  EXPECT_EQ(module.ComponentCount(), 2);
  // With no dataset there is no record to read from, and the field gives null instead of failing.
  EXPECT_TRUE(nome.IsNull());
}

TEST(DataSetFields, OpenChecksEachPersistentFieldAgainstItsColumn) {
  // Each case pairs a field class with a column type and says whether Open() accepts the pair.
  // Related types bind, such as a float field on a currency column, but a BCD column is refused by
  // the same field class.
  struct Case {
    const char* field_class;
    TFieldType column_type;
    bool binds;
  } cases[] = {
      {"TStringField", ftFixedChar, true}, {"TStringField", ftWideString, true},
      {"TStringField", ftGuid, true},      {"TFloatField", ftCurrency, true},
      {"TIntegerField", ftAutoInc, true},  {"TAutoIncField", ftInteger, true},
      {"TDateTimeField", ftDate, true},    {"TBlobField", ftMemo, true},
      {"TMemoField", ftOraClob, true},     {"TFloatField", ftBCD, false},
      {"TStringField", ftInteger, false},  {"TIntegerField", ftFloat, false},
      {"TDateTimeField", ftString, false}, {"TBooleanField", ftSmallint, false},
  };
  for (const Case& c : cases) {
    // Adds the pair to any failure message, since the expectations inside the loop would otherwise
    // look the same for each case.
    SCOPED_TRACE(std::string(c.field_class) + " on " + FieldTypeName(c.column_type));
    // A new module and dataset for each case, so that a refused Open() cannot influence the next
    // one.
    component::TComponent module;
    TMemoryDataSet dataset;
    dataset.columns = {{"COLUNA", c.column_type, 10}};
    TField& field = module.InsertComponent(CreateField(c.field_class));
    field.SetFieldName("COLUNA");
    field.SetDataSet(&dataset);
    if (c.binds) {
      EXPECT_NO_THROW(dataset.Open());
    } else {
      EXPECT_THROW(dataset.Open(), base::EDatabaseError);
      EXPECT_FALSE(dataset.Active());
    }
  }

  component::TComponent module;
  TMemoryDataSet dataset;
  Fill(dataset);
  dataset.columns[2].type = ftBCD;
  TField& peso = AddField<TFloatField>(module, "PESO", &dataset);
  // The expected type comes from the field's class and the actual one from the column, which was
  // changed to ftBCD above.
  EXPECT_EQ(MessageOf([&] { dataset.Open(); }),
            "Type mismatch for field 'PESO', expecting: Float actual: BCD");
  // With the new name no column matches any more, so the lookup by name fails before the types
  // could be compared.
  peso.SetFieldName("NADA");
  EXPECT_EQ(MessageOf([&] { dataset.Open(); }), "Field 'NADA' not found");
  EXPECT_FALSE(dataset.Active());
  EXPECT_EQ(dataset.opens, dataset.closes);  // the subclass was told to close each time
}

TEST(DataSetFields, FieldNamesAreUniqueInADataSet) {
  component::TComponent module;
  TMemoryDataSet dataset;
  AddField<TStringField>(module, "NOME", &dataset);
  // Created detached, so that the refusal comes from the SetDataSet() call under test and not from
  // the helper. The names differ just in case, which shows that the comparison ignores it.
  TStringField& other = AddField<TStringField>(module, "nome", nullptr);
  EXPECT_EQ(MessageOf([&] { other.SetDataSet(&dataset); }), "Duplicate field name 'nome'");
  EXPECT_EQ(other.DataSet(), nullptr);
  EXPECT_EQ(dataset.FieldCount(), 1);
}

TEST(DataSetFields, NestedFieldsReadTheirElementOfTheObjectValue) {
  TMemoryDataSet dataset;
  // ENDERECO is an object column with two child columns. Its cell in a row is an array with one
  // element per child, in the children's order: "Rua X" for RUA and 10 for NUMERO.
  dataset.columns = {{"CODIGO", ftString, 4},
                     {"ENDERECO", ftADT, 0, false, {{"RUA", ftString, 30}, {"NUMERO", ftInteger}}}};
  dataset.rows = {{"A1", base::VariantArray{"Rua X", 10}}};
  dataset.Open();
  // Nested fields are counted by their parent and not by the dataset: two here, although four
  // columns are described in total.
  ASSERT_EQ(dataset.FieldCount(), 2);
  auto& endereco = dynamic_cast<TADTField&>(dataset.FieldByName("ENDERECO"));
  ASSERT_EQ(endereco.FieldCount(), 2);
  // A nested field is found by its path, with a dot between the names and in any case. FullName()
  // gives the path back in the spelling of the columns.
  TField& numero = dataset.FieldByName("endereco.numero");
  EXPECT_EQ(numero.ParentField(), &endereco);
  EXPECT_EQ(numero.FullName(), "ENDERECO.NUMERO");
  EXPECT_EQ(numero.AsInteger(), 10);
  EXPECT_EQ(endereco.AsString(), "(Rua X, 10)");

  dataset.Edit();
  numero.SetAsInteger(12);
  // A child has no storage apart from its parent: writing 12 to NUMERO replaces the second element
  // of the parent's array and leaves the first alone.
  EXPECT_EQ(endereco.Value(), Variant(base::VariantArray{"Rua X", std::int64_t{12}}));
  // One element does not fit a type with two children. The refused write leaves the value as it
  // was, since the row posted next still holds both elements.
  EXPECT_THROW(endereco.SetValue(base::VariantArray{"só um"}), base::EDatabaseError);
  dataset.Post();
  EXPECT_EQ(dataset.rows[0][1], Variant(base::VariantArray{"Rua X", std::int64_t{12}}));

  // Persistent children bind by name, whatever their order.
  dataset.Close();
  component::TComponent module;
  auto& adt = AddField<TADTField>(module, "ENDERECO", &dataset);
  TStringField& rua = AddField<TStringField>(module, "RUA", nullptr);
  TIntegerField& num = AddField<TIntegerField>(module, "NUMERO", nullptr);
  // Attached in the opposite order to the columns. Bound by position, NUMERO would receive "Rua
  // X"; bound by name, it reads 12.
  num.SetParentField(&adt);
  rua.SetParentField(&adt);
  dataset.Open();
  EXPECT_EQ(rua.AsString(), "Rua X");
  EXPECT_EQ(num.AsInteger(), 12);
  EXPECT_EQ(dataset.FieldCount(), 1);
}

TEST(DataSetFields, CalculatedFieldsFollowTheirRecord) {
  component::TComponent module;
  TMemoryDataSet dataset;
  Fill(dataset);
  TFloatField& peso = AddField<TFloatField>(module, "PESO", &dataset);
  TFloatField& dobro = AddField<TFloatField>(module, "DOBRO", &dataset, fkCalculated);
  std::vector<TDataSetState> states;
  dataset.SetOnCalcFields(TDataSetNotifyEvent([&](TDataSet* ds) {
    // Records the state in which the handler runs. It is checked after the walk, and the handler
    // can write the calculated field in that state although nobody called Edit().
    states.push_back(ds->State());
    dobro.SetAsFloat(peso.AsFloat() * 2);
  }));
  dataset.SetFiltered(true);
  // The filter reads the calculated field, so the calculation has to run for each row before the
  // filter judges it. The weights 10, 20 and 30 give 20, 40 and 60, and the limit of 30 drops the
  // first row.
  dataset.SetOnFilterRecord(
      TFilterRecordEvent([&](TDataSet*, bool& accept) { accept = dobro.AsFloat() > 30; }));
  dataset.Open();
  EXPECT_EQ(Walk(dataset, "DOBRO"), (std::vector<std::string>{"40", "60"}));
  for (TDataSetState state : states) EXPECT_EQ(state, dsCalcFields);

  dataset.First();
  dataset.Edit();
  // The current row is B2, the first visible one. Raising its weight to 21 makes the calculated
  // value 42, which still passes the filter, so two rows remain after the post.
  peso.SetAsFloat(21);
  EXPECT_EQ(dobro.AsFloat(), 42.0);  // recalculated at once
  dataset.Post();
  EXPECT_EQ(dataset.RecordCount(), 2);

  std::string refused;
  dataset.SetOnCalcFields(
      TDataSetNotifyEvent([&](TDataSet*) { refused = MessageOf([&] { peso.SetAsFloat(0); }); }));
  // Moving to another row triggers the calculation, and with it the new handler. That handler
  // tries to write a data field, which is refused while calculating; the error is caught inside
  // the handler, so Next() itself succeeds.
  dataset.Next();
  EXPECT_EQ(refused, "Dataset not in edit or insert mode");
}

// --- Editing

TEST(DataSetEditing, InsertAppendCancelAndDeleteKeepTheCursorOnTheRightRow) {
  TMemoryDataSet dataset;
  Fill(dataset);
  dataset.Open();
  // Held through the whole test: a field shows the current record whichever it is, so there is no
  // need to look it up again after moves, inserts or deletions.
  TField& codigo = dataset.FieldByName("CODIGO");

  dataset.Next();  // B2
  dataset.Insert();
  EXPECT_EQ(dataset.State(), dsInsert);
  EXPECT_TRUE(codigo.IsNull());
  // A record that has not been posted has no position yet, hence 0.
  EXPECT_EQ(dataset.RecNo(), 0);
  codigo.SetAsString("X9");
  dataset.Post();
  EXPECT_EQ(dataset.State(), dsBrowse);
  // The insert was made on B2 at index 1, so the new row takes that index and B2 shifts to 2.
  // Counted from 1, its record number is 2.
  EXPECT_EQ(dataset.rows[1][0], Variant("X9"));  // before B2
  EXPECT_EQ(codigo.AsString(), "X9");
  EXPECT_EQ(dataset.RecNo(), 2);

  dataset.Append();
  codigo.SetAsString("Z9");
  dataset.Post();
  // Append() ignores the current position: with four rows stored, the new one becomes number 5.
  EXPECT_EQ(dataset.RecNo(), 5);
  EXPECT_EQ(Walk(dataset, "CODIGO"), (std::vector<std::string>{"A1", "X9", "B2", "C3", "Z9"}));

  dataset.First();
  dataset.Edit();
  codigo.SetAsString("QQ");
  dataset.Cancel();
  EXPECT_EQ(codigo.AsString(), "A1");
  EXPECT_EQ(dataset.rows[0][0], Variant("A1"));

  // The cancelled edit left the cursor on A1, so this step reaches X9, the row to be deleted.
  dataset.Next();
  dataset.Delete();  // X9: the next row becomes current
  EXPECT_EQ(codigo.AsString(), "B2");
  dataset.Last();
  dataset.Delete();  // Z9, the last: the new last row becomes current
  EXPECT_EQ(codigo.AsString(), "C3");
  EXPECT_EQ(dataset.RecordCount(), 3);

  dataset.Insert();
  dataset.Delete();  // cancels the insert
  EXPECT_EQ(dataset.State(), dsBrowse);
  EXPECT_EQ(dataset.RecordCount(), 3);

  while (!dataset.IsEmpty()) dataset.Delete();
  dataset.Edit();  // an empty dataset inserts
  EXPECT_EQ(dataset.State(), dsInsert);
}

TEST(DataSetEditing, RefusesWritesItCannotTake) {
  component::TComponent module;
  TMemoryDataSet dataset;
  Fill(dataset);
  dataset.columns[1].required = true;
  TStringField& codigo = AddField<TStringField>(module, "CODIGO", &dataset);
  TStringField& nome = AddField<TStringField>(module, "NOME", &dataset);
  // The persistent field carries a required flag of its own; it is set here in addition to the one
  // on the column.
  nome.SetRequired(true);
  dataset.Open();

  EXPECT_EQ(MessageOf([&] { codigo.SetAsString("X"); }), "Dataset not in edit or insert mode");
  codigo.SetReadOnly(true);
  dataset.Edit();
  // Tried in edit mode on purpose, because in browse mode the message about the state, seen above,
  // would come instead.
  EXPECT_EQ(MessageOf([&] { codigo.SetAsString("X"); }), "Field 'CODIGO' cannot be modified");
  dataset.Cancel();
  codigo.SetReadOnly(false);

  dataset.Append();
  codigo.SetAsString("N1");
  nome.SetDisplayLabel("Nome do cliente");
  // The message uses the display label when one has been set. CODIGO has none, so its message
  // above shows the field name.
  EXPECT_EQ(MessageOf([&] { dataset.Post(); }), "Field 'Nome do cliente' must have a value");
  // A refused post changes neither the state nor the rows, so the user's entries are kept and can
  // be corrected.
  EXPECT_EQ(dataset.State(), dsInsert);
  EXPECT_EQ(dataset.rows.size(), 3u);

  // The error handler may fix the record and retry, give up silently, or let it fail.
  dataset.SetOnPostError(
      TDataSetErrorEvent([&](TDataSet*, base::EDatabaseError&, TDataAction& action) {
        nome.SetAsString("Corrigido");
        // The retry runs the post again on the same record. It succeeds because the missing name
        // has just been filled in; without that, the same check would fail again.
        action = daRetry;
      }));
  dataset.Post();
  EXPECT_EQ(dataset.rows.back()[1], Variant("Corrigido"));

  dataset.Append();
  dataset.SetOnPostError(TDataSetErrorEvent(
      [](TDataSet*, base::EDatabaseError&, TDataAction& action) { action = daAbort; }));
  // NOME is missing again, but the handler now asks to abort, so the caller gets EAbort in place
  // of the database error. The record stays in insert mode and has to be cancelled explicitly.
  EXPECT_THROW(dataset.Post(), EAbort);
  EXPECT_EQ(dataset.State(), dsInsert);
  dataset.Cancel();

  dataset.read_only = true;
  // The refusal comes before the state changes, so the dataset is still browsing afterwards.
  EXPECT_EQ(MessageOf([&] { dataset.Edit(); }), "Cannot modify a read-only dataset");
  EXPECT_EQ(dataset.State(), dsBrowse);
}

TEST(DataSetEditing, MovingOnPostsAnEditAndDropsAnUntouchedInsert) {
  TMemoryDataSet dataset;
  Fill(dataset);
  dataset.SetOnNewRecord(
      TDataSetNotifyEvent([](TDataSet* ds) { ds->FieldByName("PESO").SetAsFloat(1); }));
  dataset.Open();
  dataset.Edit();
  dataset.FieldByName("NOME").SetAsString("Alfa 2");
  EXPECT_TRUE(dataset.Modified());
  // Leaving a changed record posts it without a call to Post(), so the new name is in the stored
  // row right away.
  dataset.Next();
  EXPECT_EQ(dataset.rows[0][1], Variant("Alfa 2"));

  dataset.Insert();
  EXPECT_EQ(dataset.FieldByName("PESO").AsFloat(), 1.0);
  // The value set by the new-record handler is a default and does not count as a change. This is
  // what lets the next move discard the record instead of storing a fourth row.
  EXPECT_FALSE(dataset.Modified());
  dataset.Next();
  EXPECT_EQ(dataset.rows.size(), 3u);
}

TEST(DataSetEditing, ThePostedRowStaysCurrentWhereverTheSubclassPutsIt) {
  TMemoryDataSet dataset;
  Fill(dataset);
  // The subclass now chooses the place of a posted row by its order. Changing A1 to Z0 moves the
  // row from position 1 to 3, and the cursor has to follow the record, not the position.
  dataset.sorted = true;
  dataset.Open();
  dataset.Edit();
  dataset.FieldByName("CODIGO").SetAsString("Z0");
  dataset.Post();
  EXPECT_EQ(dataset.FieldByName("NOME").AsString(), "Alfa");
  EXPECT_EQ(dataset.RecNo(), 3);
  EXPECT_EQ(Walk(dataset, "CODIGO"), (std::vector<std::string>{"B2", "C3", "Z0"}));
}

TEST(DataSetEditing, OldValueIsTheValueBeforeTheEdit) {
  TMemoryDataSet dataset;
  Fill(dataset);
  dataset.Open();
  TField& nome = dataset.FieldByName("NOME");
  dataset.Edit();
  nome.SetAsString("Novo");
  // During the edit both values are available: the old one as stored before Edit() and the new one
  // as typed. Posting makes the new value the old one as well.
  EXPECT_EQ(nome.OldValue(), Variant("Alfa"));
  EXPECT_EQ(nome.Value(), Variant("Novo"));
  dataset.Post();
  EXPECT_EQ(nome.OldValue(), Variant("Novo"));
  dataset.Insert();
  // An inserted record has no stored version behind it, so there is no old value to give.
  EXPECT_TRUE(nome.OldValue().IsNull());
}

// --- Events

TEST(DataSetEvents, AreRaisedInOrderWithTheStateOfTheMoment) {
  TMemoryDataSet dataset;
  Fill(dataset);
  std::vector<std::string> log;
  // Builds a handler that logs its event name with the state at that moment. The log is captured
  // by reference and must outlive the calls; the name is a pointer to a string literal, which
  // stays valid.
  const auto hook = [&](const char* name) {
    return TDataSetNotifyEvent([&log, name](TDataSet* ds) {
      log.push_back(std::string(name) + ":" + DataSetStateName(ds->State()));
    });
  };
  dataset.SetBeforeOpen(hook("BeforeOpen"));
  dataset.SetAfterOpen(hook("AfterOpen"));
  dataset.SetBeforeClose(hook("BeforeClose"));
  dataset.SetAfterClose(hook("AfterClose"));
  dataset.SetBeforeScroll(hook("BeforeScroll"));
  dataset.SetAfterScroll(hook("AfterScroll"));
  dataset.SetBeforeEdit(hook("BeforeEdit"));
  dataset.SetAfterEdit(hook("AfterEdit"));
  dataset.SetBeforeInsert(hook("BeforeInsert"));
  dataset.SetAfterInsert(hook("AfterInsert"));
  dataset.SetOnNewRecord(hook("OnNewRecord"));
  dataset.SetBeforePost(hook("BeforePost"));
  dataset.SetAfterPost(hook("AfterPost"));
  dataset.SetBeforeCancel(hook("BeforeCancel"));
  dataset.SetAfterCancel(hook("AfterCancel"));
  dataset.SetBeforeDelete(hook("BeforeDelete"));
  dataset.SetAfterDelete(hook("AfterDelete"));
  dataset.SetBeforeRefresh(hook("BeforeRefresh"));
  dataset.SetAfterRefresh(hook("AfterRefresh"));

  // Clears the log, runs the action and returns a copy, so each expectation sees just the events
  // of its own step.
  const auto step = [&](const std::function<void()>& action) {
    log.clear();
    action();
    return log;
  };
  using Log = std::vector<std::string>;
  // The before event still sees the old state and the after event the new one. Opening positions
  // the dataset on a row, so it ends with AfterScroll but has no BeforeScroll.
  EXPECT_EQ(step([&] { dataset.Open(); }),
            (Log{"BeforeOpen:dsInactive", "AfterOpen:dsBrowse", "AfterScroll:dsBrowse"}));
  EXPECT_EQ(step([&] { dataset.Next(); }), (Log{"BeforeScroll:dsBrowse", "AfterScroll:dsBrowse"}));
  EXPECT_EQ(
      step([&] {
        dataset.Edit();
        dataset.FieldByName("NOME").SetAsString("x");
        dataset.Post();
      }),
      (Log{"BeforeEdit:dsBrowse", "AfterEdit:dsEdit", "BeforePost:dsEdit", "AfterPost:dsBrowse"}));
  // Inserting leaves the current row, so it raises the scroll events as well: BeforeScroll while
  // still browsing, AfterScroll once the new record exists. OnNewRecord comes before AfterInsert,
  // and cancelling raises no scroll events.
  EXPECT_EQ(step([&] {
              dataset.Insert();
              dataset.Cancel();
            }),
            (Log{"BeforeInsert:dsBrowse", "BeforeScroll:dsBrowse", "OnNewRecord:dsInsert",
                 "AfterInsert:dsInsert", "AfterScroll:dsInsert", "BeforeCancel:dsInsert",
                 "AfterCancel:dsBrowse"}));
  EXPECT_EQ(step([&] { dataset.Delete(); }), (Log{"BeforeDelete:dsBrowse", "BeforeScroll:dsBrowse",
                                                  "AfterDelete:dsBrowse", "AfterScroll:dsBrowse"}));
  EXPECT_EQ(step([&] { dataset.Refresh(); }),
            (Log{"BeforeRefresh:dsBrowse", "AfterRefresh:dsBrowse"}));
  // Called outside step(), so its own events are left in the log until the next step clears them.
  dataset.Last();
  EXPECT_EQ(step([&] { dataset.Next(); }), Log{});  // at the end: nothing moves
  EXPECT_EQ(step([&] { dataset.Close(); }), (Log{"BeforeClose:dsBrowse", "AfterClose:dsInactive"}));

  // A failing BeforeOpen keeps the dataset closed; the subclass never opened.
  dataset.SetBeforeOpen(TDataSetNotifyEvent([](TDataSet*) { throw base::EDatabaseError("no"); }));
  EXPECT_THROW(dataset.Open(), base::EDatabaseError);
  EXPECT_FALSE(dataset.Active());
  // Still 1 from the successful Open() at the start of the test.
  EXPECT_EQ(dataset.opens, 1);
}

// --- Filtering

// A filter language of one comparison, FIELD=VALUE, enough to see the dataset use it.
class EqualsFilter : public FilterEvaluator {
 public:
  // Splits at the first equals sign: "NOME=gama" gives the field NOME and the value "gama". The
  // checks and the field lookup happen here, once, so a bad text or an unknown field fails before
  // any row is tested.
  RecordPredicate Compile(TDataSet& dataset, std::string_view text,
                          TFilterOptions options) const override {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
      throw base::EDatabaseError("Bad filter '" + std::string(text) + "'");
    }
    TField& field = dataset.FieldByName(text.substr(0, equals));
    // Copied into a string because the predicate is kept after this call, while the view may refer
    // to text that is gone by then.
    std::string value(text.substr(equals + 1));
    const bool any_case = options.Contains(foCaseInsensitive);
    // Holds the field by reference, so the predicate may be used just as long as that field
    // exists. The value and the option are captured by copy.
    return [&field, value, any_case](TDataSet& ds) {
      EXPECT_EQ(ds.State(), dsFilter);
      return any_case ? base::SameText(field.AsString(), value) : field.AsString() == value;
    };
  }
};

TEST(DataSetFilter, TheExpressionAndOnFilterRecordBothSelect) {
  TMemoryDataSet dataset;
  Fill(dataset);
  dataset.SetFilterEvaluator(std::make_shared<EqualsFilter>());
  // Differs in case from the stored "Gama", so the row is found just because of the
  // case-insensitive option set next.
  dataset.SetFilter("NOME=gama");
  dataset.SetFilterOptions({foCaseInsensitive});
  dataset.SetFiltered(true);
  dataset.Open();  // a filter set while closed applies on open
  EXPECT_EQ(Walk(dataset, "CODIGO"), std::vector<std::string>{"C3"});

  dataset.SetFilter("");
  dataset.SetOnFilterRecord(TFilterRecordEvent(
      [](TDataSet* ds, bool& accept) { accept = ds->FieldByName("PESO").AsFloat() > 10; }));
  // A new handler takes effect on an open dataset at once: weights above 10 leave B2 and C3, and
  // B2 becomes row 1 of the visible ones.
  EXPECT_EQ(dataset.RecordCount(), 2);
  EXPECT_EQ(dataset.RecNo(), 1);
  EXPECT_EQ(dataset.FieldByName("CODIGO").AsString(), "B2");

  dataset.SetFilter("NOME=Beta");
  // A row has to pass both tests. B2 has the name Beta and a weight of 20, while C3 passes the
  // handler but not the expression.
  EXPECT_EQ(Walk(dataset, "CODIGO"), std::vector<std::string>{"B2"});
  dataset.SetFiltered(false);
  EXPECT_EQ(dataset.RecordCount(), 3);
}

TEST(DataSetFilter, ABadFilterLeavesFilterAndRowsAsTheyWere) {
  TMemoryDataSet dataset;
  Fill(dataset);
  dataset.SetFilterEvaluator(std::make_shared<EqualsFilter>());
  dataset.Open();
  // Accepted without an error because filtering is off and the text is merely stored. It is
  // compiled when filtering is switched on, and the failure there leaves the flag off and the rows
  // untouched.
  dataset.SetFilter("garbage");
  EXPECT_EQ(MessageOf([&] { dataset.SetFiltered(true); }), "Bad filter 'garbage'");
  EXPECT_FALSE(dataset.Filtered());
  EXPECT_EQ(dataset.RecordCount(), 3);

  dataset.SetFilter("CODIGO=A1");
  dataset.SetFiltered(true);
  // With filtering active the new text is compiled straight away. The unknown field makes that
  // fail, and the previous filter stays in force with its single row.
  EXPECT_THROW(dataset.SetFilter("NADA=1"), base::EDatabaseError);
  EXPECT_EQ(dataset.Filter(), "CODIGO=A1");
  EXPECT_EQ(dataset.RecordCount(), 1);

  TMemoryDataSet plain;  // no filter language at all
  Fill(plain);
  plain.Open();
  plain.SetFilter("CODIGO=A1");
  // Without an evaluator the text cannot be compiled, so switching on fails and the flag stays
  // off.
  EXPECT_THROW(plain.SetFiltered(true), base::EDatabaseError);
  EXPECT_FALSE(plain.Filtered());

  dataset.Close();
  // On a closed dataset the text is stored even though filtering is still on. The error appears at
  // Open(), which then leaves the dataset closed.
  dataset.SetFilter("garbage");
  EXPECT_THROW(dataset.Open(), base::EDatabaseError);
  EXPECT_FALSE(dataset.Active());
}

TEST(DataSetFilter, APostedRowTheFilterRejectsGivesWayToTheNextVisibleOne) {
  TMemoryDataSet dataset;
  Fill(dataset);
  dataset.SetFilterEvaluator(std::make_shared<EqualsFilter>());
  dataset.Open();
  dataset.SetOnFilterRecord(TFilterRecordEvent(
      [](TDataSet* ds, bool& accept) { accept = ds->FieldByName("NOME").AsString() != "fora"; }));
  // No row is named "fora" yet, so all three are visible and the cursor stays on A1, the row
  // edited next.
  dataset.SetFiltered(true);
  dataset.Edit();
  dataset.FieldByName("NOME").SetAsString("fora");
  dataset.Post();
  // The posted row is still stored but no longer passes the filter, so it cannot remain current.
  // The next visible row, B2, takes its place.
  EXPECT_EQ(dataset.RecordCount(), 2);
  EXPECT_EQ(dataset.FieldByName("CODIGO").AsString(), "B2");
}

// --- Descriptions

TEST(DataSetLoading, FieldsNestedInADescriptionAttachToTheirDataSet) {
  // Must come before the description is read, since the dataset and field classes are created by
  // name.
  RegisterDataClasses();
  component::RegisterClass<TMemoryDataSet>();
  component::TComponent root;
  component::ReadComponent(root, R"(object Root: TComponent
  object cdsTeste: TMemoryDataSet
    object cdsTesteNOME: TStringField
      FieldName = 'NOME'
      Size = 20
    end
    object cdsTestePESO: TFloatField
      FieldName = 'PESO'
      DisplayLabel = 'Peso bruto'
      ProviderFlags = [pfInUpdate, pfInKey]
    end
  end
  object cdsAberto: TMemoryDataSet
    Active = True
  end
end
)",
                           "dataset.txt");
  auto& dataset = dynamic_cast<TMemoryDataSet&>(*root.FindComponent("cdsTeste"));
  ASSERT_EQ(dataset.FieldCount(), 2);
  TField& peso = dataset.Fields()[1];
  // Nesting in the description decides which dataset a field is attached to, not who owns it: the
  // fields belong to the root, beside the dataset.
  EXPECT_EQ(peso.Owner(), &root);
  EXPECT_EQ(peso.Name(), "cdsTestePESO");
  EXPECT_EQ(peso.DisplayLabel(), "Peso bruto");
  EXPECT_EQ(peso.ProviderFlags(), (TProviderFlags{pfInUpdate, pfInKey}));
  EXPECT_EQ(dataset.Fields()[0].Size(), 20);

  // The description defines fields but no columns or rows, so the tables are filled here before
  // Open() binds the fields to them by name.
  Fill(dataset);
  dataset.Open();
  EXPECT_EQ(peso.AsFloat(), 10.0);
  EXPECT_EQ(dataset.FindField("CODIGO"), nullptr);

  // Active = True opens once the description has been read.
  auto& opened = dynamic_cast<TMemoryDataSet&>(*root.FindComponent("cdsAberto"));
  EXPECT_TRUE(opened.Active());
  // Opened exactly once, by the reader and without a call from the test. It has neither columns
  // nor rows, which does not prevent it from opening.
  EXPECT_EQ(opened.opens, 1);
}

}  // namespace
}  // namespace platform::data
