#include "platform/dbserver/product/product_session.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "platform/base/date_time.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/dbserver/bridge/statement_translator.h"
#include "platform/dbserver/engine/engine_error.h"
#include "platform/dbserver/engine/statement_target.h"
#include "platform/dbserver/product/constraint_names.h"
#include "platform/dbserver/product/native_errors.h"
#include "platform/dbserver/product/product_objects.h"
#include "platform/dbserver/product/session_registry.h"
#include "platform/dbserver/product/sqlite_text.h"
#include "platform/dbserver/product/translator_cache.h"

namespace platform::dbserver {
namespace {

using base::Variant;

// Statement texts a session keeps in their engine form; a client with more distinct texts
// than this starts over.
constexpr std::size_t kKeptStatements = 512;

// The SQL Server database name of an SQLite locator: the file's name without its folder,
// its extension and any URI parameters.
std::string SqliteDatabaseName(std::string_view locator) {
  // The steps run in order on one view: "file:/data/grade.db?mode=ro" loses its prefix, then the
  // "?" part, then the folder, and ends as "grade". ":memory:" loses its colons and gives
  // "memory".
  if (base::LowerCase(locator.substr(0, 5)) == "file:") locator.remove_prefix(5);
  locator = locator.substr(0, locator.find('?'));
  if (const std::size_t slash = locator.rfind('/'); slash != std::string_view::npos) {
    locator.remove_prefix(slash + 1);
  }
  while (!locator.empty() && locator.front() == ':') locator.remove_prefix(1);
  while (!locator.empty() && locator.back() == ':') locator.remove_suffix(1);
  // The cut is at the first dot, so "grade.old.db" also gives "grade". A name that starts with a
  // dot leaves nothing and becomes "main".
  locator = locator.substr(0, locator.find('.'));
  return locator.empty() ? "main" : std::string(locator);
}

// The verb reaches the error translation through Scene. Queries, COMMIT, ROLLBACK and settings all
// count as kOther.
StatementVerb VerbOf(bridge::StatementKind kind) {
  switch (kind) {
    case bridge::StatementKind::kInsert:
      return StatementVerb::kInsert;
    case bridge::StatementKind::kUpdate:
      return StatementVerb::kUpdate;
    case bridge::StatementKind::kDelete:
      return StatementVerb::kDelete;
    default:
      return StatementVerb::kOther;
  }
}

// An Oracle empty text is null.
Variant ProductValue(Product product, const Variant& value) {
  // A Variant that was never given a value is bound as SQL null, for both products.
  if (value.IsClear()) return Variant::Null();
  if (product == Product::kOracle && value.Kind() == base::VariantKind::kText &&
      value.AsString().empty()) {
    return Variant::Null();
  }
  // SQL Server keeps an empty text as an empty text, so only the Oracle branch above changes it.
  return value;
}

// The engine's column type for a type the bridge worked out; numbers are floating point, as
// the products' NUMBER columns are stored.
ColumnType ColumnTypeOf(bridge::ValueType type) {
  switch (type) {
    case bridge::ValueType::kText:
      return ColumnType::kText;
    case bridge::ValueType::kNumber:
      return ColumnType::kFloat;
    case bridge::ValueType::kDateTime:
      return ColumnType::kDateTime;
    case bridge::ValueType::kBytes:
      return ColumnType::kBytes;
    case bridge::ValueType::kUnknown:
      break;
  }
  // Reached for kUnknown; the column then stays as untyped as the engine reported it.
  return ColumnType::kUnknown;
}

// Takes off one "@" at most: "@id" gives "id", and "id" stays as it is. The result is a copy, so
// it does not depend on the life of the argument.
std::string WithoutAt(std::string_view name) {
  return std::string(!name.empty() && name.front() == '@' ? name.substr(1) : name);
}

class ProductSessionImpl;

// One call of a procedure body.
class ProcedureCallImpl final : public ProcedureCall {
 public:
  // Keeps references to the engine session and the definition, so both must outlive the call
  // object; Call holds the definition's shared_ptr for that long.
  ProcedureCallImpl(Product product, Session& engine, const ProcedureDefinition& definition)
      : product_(product), engine_(engine), definition_(definition) {}

  Product CallingProduct() const override { return product_; }
  EngineKind Engine() const override { return engine_.Kind(); }

  // The reference points into values_, so a later SetOutput on the same input-output parameter
  // changes what it shows. The lookup with at() relies on Call having refused the call when a
  // value for an input or input-output parameter was missing.
  const Variant& Input(std::string_view name) const override {
    const ProcedureParameter& p = Parameter(name);
    if (p.direction == ParameterDirection::kOutput) {
      throw base::EListError(p.name + " is not an input of " + definition_.name);
    }
    return values_.at(base::UpperCase(p.name));
  }

  // Input-output parameters pass this check, and the new value replaces the one the caller gave,
  // so a later Input reads the new one.
  void SetOutput(std::string_view name, Variant value) override {
    const ProcedureParameter& p = Parameter(name);
    if (p.direction == ParameterDirection::kInput) {
      throw base::EListError(p.name + " is not an output of " + definition_.name);
    }
    values_[base::UpperCase(p.name)] = std::move(value);
  }

  Result Execute(std::string_view engine_sql, const std::vector<Variant>& values) override {
    // Noted before the statement runs: if it throws, Call still learns which statement failed.
    last_statement_ = std::string(engine_sql);
    return engine_.Execute(engine_sql, values);
  }

  // Has no check of the direction, unlike SetOutput, because Call uses it to load the caller's
  // values. A value given for a pure output is stored too and is returned if the body never sets
  // that output.
  void SetValue(const ProcedureParameter& p, Variant value) {
    values_[base::UpperCase(p.name)] = std::move(value);
  }
  // An output the body never set, and the caller gave no value for, comes back as null rather than
  // as an error.
  Variant Value(const ProcedureParameter& p) const {
    const auto found = values_.find(base::UpperCase(p.name));
    return found == values_.end() ? Variant::Null() : found->second;
  }
  const std::string& LastStatement() const { return last_statement_; }

 private:
  // The definition's names carry no "@", so it is taken off the asked name before the comparison,
  // which ignores case. A name the definition lacks is an error in the procedure body and ends the
  // call.
  const ProcedureParameter& Parameter(std::string_view name) const {
    for (const ProcedureParameter& p : definition_.parameters) {
      if (base::SameText(p.name, WithoutAt(name))) return p;
    }
    throw base::EListError(std::string(name) + " is not a parameter of " + definition_.name);
  }

  Product product_;
  Session& engine_;
  const ProcedureDefinition& definition_;
  std::map<std::string, Variant> values_;  // by upper-case name
  // Empty until the body runs its first statement.
  std::string last_statement_;
};

// Ties one engine session, one claimed pair of numbers and one translator together. These are set
// up in Open and live as long as the object, except the translator, which Prepare replaces when
// the schema has changed.
class ProductSessionImpl final : public ProductSession {
 public:
  explicit ProductSessionImpl(const ConnectOptions& options)
      : product_(options.product),
        user_(options.user),
        procedures_(options.procedures ? *options.procedures : StandardProcedures()) {
    // Guarded is used here for the conversion: a failed connect reaches the caller as a product
    // error, though the object that recorded it is gone by then.
    Guarded(StatementVerb::kOther, [&] {
      try {
        Open(options);
      } catch (...) {
        // The destructor does not run when a constructor throws, so the claim is given back here
        // while the engine is still open. Without this an SQLite row would keep its live token,
        // and its number would stay taken until the process ends.
        if (claim_) claim_->Release(*engine_);
        throw;
      }
    });
  }

  ~ProductSessionImpl() override {
    if (!engine_) return;
    try {
      // The rollback has to come before the release. The release deletes the session's row, and
      // inside a transaction that is never committed the deletion would be lost.
      if (engine_->InTransaction()) engine_->Rollback();
    } catch (...) {
      // Closing the engine session rolls back all the same.
    }
    // Must happen here, before the members are destroyed, because the release runs a statement on
    // the engine.
    if (claim_) claim_->Release(*engine_);
  }

  Product GetProduct() const override { return product_; }
  EngineKind Engine() const override { return engine_->Kind(); }
  std::int64_t SessionNumber() const override { return claim_->SessionNumber(); }
  std::int64_t AuditSessionId() const override {
    return product_ == Product::kOracle ? claim_->AuditNumber() : claim_->SessionNumber();
  }
  const std::string& Owner() const override { return owner_; }

  Result Execute(std::string_view text, const NamedValues& values) override {
    // Guarded takes the verb by reference and reads it only after a failure. Run fills it in once
    // the text is translated, so the error is translated with the verb of the statement that
    // failed.
    StatementVerb verb = StatementVerb::kOther;
    return Guarded(verb, [&] { return Run(text, values, verb); });
  }

  void StartTransaction() override {
    // No check for an open transaction is made here: the engine's refusal passes through Guarded
    // and becomes the product's error.
    Guarded(StatementVerb::kOther, [&] { engine_->Begin(); });
  }
  void Commit() override {
    Guarded(StatementVerb::kOther, [&] { engine_->Commit(); });
  }
  void Rollback() override {
    Guarded(StatementVerb::kOther, [&] { engine_->Rollback(); });
  }
  bool InTransaction() const override { return engine_->InTransaction(); }

  std::string SessionSetting(std::string_view name) const override {
    const auto found = settings_.find(base::UpperCase(name));
    return found == settings_.end() ? std::string() : found->second;
  }

  std::vector<ProcedureParameter> DescribeProcedure(std::string_view name) override {
    return Guarded(StatementVerb::kOther, [&] {
      // A copy, because the definition is shared and const; the "@" for SQL Server is added to the
      // copy's names.
      std::vector<ProcedureParameter> parameters = FindProcedure(name)->parameters;
      for (ProcedureParameter& p : parameters) p.name = ProductParameterName(p.name);
      return parameters;
    });
  }

  NamedValues CallProcedure(std::string_view name, const NamedValues& values) override {
    // Stays kOther unless the body fails; Call then sets it from the body's last statement.
    StatementVerb verb = StatementVerb::kOther;
    return Guarded(verb, [&] { return Call(name, values, verb); });
  }

  int LastErrorCode() const override { return last_error_code_; }
  const std::string& LastErrorMessage() const override { return last_error_message_; }

 private:
  // What Prepare keeps for one statement text. On PostgreSQL the translation alone is used, and
  // the other two fields keep their defaults.
  struct Prepared {
    std::shared_ptr<const bridge::Translation> translation;
    SqliteText sqlite;  // SQLite: the form the session runs (sqlite_text.h)
    bool reads_catalog = false;
  };

  void Open(const ConnectOptions& options) {
    const bool sqlite = LocatorEngine(options.locator) == EngineKind::kSqlite;
    // Checked before the session is opened, so a refused logon does not leave a newly created
    // database file behind.
    if (sqlite && product_ == Product::kOracle && options.user.empty()) {
      throw ProductError(product_, ProductCondition::kLogonDenied, ConditionFacts{});
    }
    engine_ = OpenSession(options.locator, Login{options.user, options.password});
    if (sqlite) {
      database_ = SqliteDatabaseName(options.locator);
    } else {
      // The server's answer replaces the user from the options, since the login may have come from
      // the URI or from libpq's default. The casts turn PostgreSQL's name type into plain text.
      const Result who = engine_->Execute("SELECT current_user::text, current_database()::text");
      user_ = who.rows.at(0).at(0).AsString();
      database_ = who.rows.at(0).at(1).AsString();
    }
    owner_ = product_ == Product::kOracle ? base::UpperCase(user_) : "DBO";
    InstallProductObjects(*engine_);
    CreateSessionCatalogs(*engine_, product_);
    // Oracle shows its users by their upper-case names, as it knows them.
    const std::string shown = product_ == Product::kOracle ? owner_ : user_;
    claim_ = ClaimedSession::Claim(*engine_, SessionRecord{product_, shown, options.program});
    // The third argument, false, makes each setting last for the whole session instead of ending
    // with the current transaction. The values go as texts because PostgreSQL settings are texts.
    if (engine_->Kind() == EngineKind::kPostgreSql) {
      // What the bridge's functions return (product_objects.h).
      engine_->Execute(
          "SELECT set_config('dbserver.audsid', $1, false), set_config('dbserver.spid', $2, false)",
          {std::to_string(claim_->AuditNumber()), std::to_string(claim_->SessionNumber())});
    }
    translator_ = TranslatorFor(*engine_);
    // A SQL Server session starts with no settings, so SessionSetting answers with an empty text
    // for these names.
    if (product_ == Product::kOracle) {
      settings_["NLS_DATE_FORMAT"] = "DD-MON-RR";
      settings_["NLS_SORT"] = "BINARY";
    }
  }

  // Runs `work`, turning every failure into the product's error and recording it.
  template <typename Work>
  auto Guarded(const StatementVerb& verb, Work&& work) -> decltype(work()) {
    // C++ takes the first handler that fits, so the narrow exception types must stay ahead of
    // base::Exception and std::exception. Something thrown that is none of these leaves unchanged
    // and unrecorded.
    try {
      return work();
    } catch (const EngineError& e) {
      // The verb is read here, after the work has run, and so has the value Run or Call put into
      // it.
      throw Record(ProductErrorFor(product_, e, Scene(verb)));
    } catch (const base::ENativeDatabaseError& e) {
      // Already a product error, for example from OwnError in ValueOf, so it keeps its number and
      // message and is just recorded.
      throw Record(e);
    } catch (const bridge::TranslateError& e) {
      throw Record(OwnError(product_, ProductCondition::kStatementRejected, e.Message()));
    } catch (const base::Exception& e) {
      throw Record(OwnError(product_, ProductCondition::kEngineFailure, e.Message()));
    } catch (const std::exception& e) {
      // A procedure body's own failure.
      throw Record(OwnError(product_, ProductCondition::kEngineFailure, e.what()));
    }
  }

  // Returns the error so that the callers can record and throw in one expression. A success does
  // not come through here, so the last failure stays readable after later statements that work.
  base::ENativeDatabaseError Record(base::ENativeDatabaseError e) {
    last_error_code_ = e.ErrorCode();
    last_error_message_ = e.Message();
    return e;
  }

  RefusalScene Scene(StatementVerb verb) {
    RefusalScene scene;
    scene.owner = owner_;
    scene.database = database_;
    scene.verb = verb;
    // There is no engine yet when opening failed early, and the scene then has no constraint
    // lookup. Otherwise the list is read only if the translation asks for it; the function
    // captures this session and must not outlive it.
    if (engine_) {
      scene.constraints = [this] {
        return ProductConstraints(product_, engine_->ListConstraints());
      };
    }
    return scene;
  }

  // Returns a reference into prepared_. It holds while entries are added but ends when the map is
  // cleared, so a caller must be done with it before the next Prepare.
  const Prepared& Prepare(std::string_view text) {
    const std::string key(text);
    if (const auto found = prepared_.find(key); found != prepared_.end()) return found->second;
    std::shared_ptr<const bridge::Translation> translation;
    try {
      translation =
          translator_->Translate(DialectOf(product_), BridgeEngineOf(engine_->Kind()), text);
    } catch (const bridge::TranslateError&) {
      // The schema may have changed since the session read it: a table or column it did
      // not know yet. Read it again and try once more.
      auto fresh = TranslatorFor(*engine_);
      // The same translator would give the same answer, so the first error goes on to the caller
      // instead of a second try.
      if (fresh == translator_) throw;
      translator_ = std::move(fresh);
      // The kept translations were made from the old schema and must not outlive its translator.
      prepared_.clear();
      translation =
          translator_->Translate(DialectOf(product_), BridgeEngineOf(engine_->Kind()), text);
    }
    Prepared prepared;
    if (engine_->Kind() == EngineKind::kSqlite) {
      // The number of named parameters is passed along because the session values are bound after
      // them; Run appends the values in that order.
      prepared.sqlite = ToSqliteText(translation->text, translation->parameter_names.size());
      // One catalog name is enough to make Run refresh the catalogs before the statement.
      for (const std::string& name : prepared.sqlite.names) {
        prepared.reads_catalog = prepared.reads_catalog || IsCatalogName(name);
      }
    }
    prepared.translation = std::move(translation);
    // Empties the whole map instead of dropping single entries: with 512 texts kept, the next new
    // one clears them and is then the only one.
    if (prepared_.size() >= kKeptStatements) prepared_.clear();
    return prepared_.emplace(key, std::move(prepared)).first->second;
  }

  Result Run(std::string_view text, const NamedValues& values, StatementVerb& verb) {
    const Prepared& prepared = Prepare(text);
    const bridge::Translation& t = *prepared.translation;
    // Set before anything runs, so a failing execution is reported with the right verb. When the
    // translation itself fails, the verb is still kOther.
    verb = VerbOf(t.kind);
    switch (t.kind) {
      case bridge::StatementKind::kCommit:
        // A COMMIT text without an open transaction does nothing, while the Commit method passes
        // the call on and fails.
        if (engine_->InTransaction()) engine_->Commit();
        return {};
      case bridge::StatementKind::kRollback:
        if (engine_->InTransaction()) engine_->Rollback();
        return {};
      // Settings change only this object's map; the engine does not see them.
      case bridge::StatementKind::kSessionSetting:
        ApplySetting(t.setting_name, t.setting_value);
        return {};
      default:
        break;
    }
    std::vector<Variant> bound;
    // The values follow the order of the translation's names, not the order the caller gave them
    // in. A given value whose name the statement lacks is never looked at.
    for (const std::string& name : t.parameter_names) bound.push_back(ValueOf(name, values));
    std::string_view sql = t.text;
    if (engine_->Kind() == EngineKind::kSqlite) {
      // Session values come after the named ones: with two names and one session function, the
      // function's value is the third. They are worked out at each run, so a kept statement still
      // gets the current time.
      for (const bridge::SessionFunction f : prepared.sqlite.session_values) {
        bound.push_back(SessionValue(f));
      }
      sql = prepared.sqlite.text;
      // Done just before the statement, so it sees the present state; statements that name no
      // catalog skip the cost.
      if (prepared.reads_catalog) RefreshSessionCatalogs(*engine_, product_, owner_);
    }
    Result result = engine_->Execute(sql, bound);
    for (std::size_t i = 0; i < result.columns.size(); ++i) {
      // An empty translated name marks an expression without a name: if the engine calls it
      // "count", the client sees "COUNT".
      const bool named = i < t.column_names.size() && !t.column_names[i].empty();
      result.columns[i].name = named ? t.column_names[i] : base::UpperCase(result.columns[i].name);
      // The bridge's type only fills a gap; a type the engine does report is kept.
      if (result.columns[i].type == ColumnType::kUnknown && i < t.column_types.size()) {
        result.columns[i].type = ColumnTypeOf(t.column_types[i]);
      }
    }
    return result;
  }

  Variant ValueOf(const std::string& name, const NamedValues& values) const {
    // When a name is given twice, the first value counts.
    for (const NamedValue& v : values) {
      if (base::SameText(v.name, name)) return ProductValue(product_, v.value);
    }
    throw OwnError(product_, ProductCondition::kValueMissing,
                   "No value was given for the parameter :" + name);
  }

  // SQLite's stand-ins for the bridge's session functions (sqlite_text.h); PostgreSQL
  // has them as functions of its own.
  Variant SessionValue(bridge::SessionFunction f) const {
    switch (f) {
      case bridge::SessionFunction::kOraSessionId:
        // A double holds whole numbers up to 2^53 exactly, so the number is not rounded in
        // practice.
        return Variant(static_cast<double>(claim_->AuditNumber()));
      case bridge::SessionFunction::kMssSpid:
        return Variant(static_cast<double>(claim_->SessionNumber()));
      case bridge::SessionFunction::kOraSysdate: {
        // A DATE: to the second.
        const base::TDateTime now = base::Now();
        const base::TimeParts t = base::DecodeTime(now);
        // In a TDateTime the whole part is the day and the fraction the time, so a clock at
        // 14:30:15.678 gives that day at 14:30:15. Both parts come from one reading of the clock,
        // so midnight cannot fall between them.
        return Variant::FromDateTime(std::floor(now) +
                                     base::EncodeTime(t.hour, t.minute, t.second));
      }
      case bridge::SessionFunction::kMssGetDate:
        // Keeps the fraction of the second, unlike the Oracle case.
        return Variant::FromDateTime(base::Now());
      default:
        break;
    }
    throw base::EDatabaseError("No session value stands for this function");
  }

  void ApplySetting(const std::string& name, const std::string& value) {
    // The setting's name is compared exactly, so it must arrive in upper case; SessionSetting
    // looks it up in upper case too.
    if (name == "NLS_DATE_FORMAT") {
      settings_[name] = value;
    } else if (name == "NLS_SORT" && base::SameText(value, "BINARY")) {
      // Stores the upper-case form, however the statement wrote it.
      settings_[name] = "BINARY";
    } else if (name == "NLS_SORT") {
      throw OwnError(
          product_, ProductCondition::kStatementRejected,
          "NLS_SORT " + value + " is not supported: texts compare by their bytes (BINARY)");
    } else {
      throw OwnError(product_, ProductCondition::kStatementRejected,
                     "ALTER SESSION SET " + name + " is not supported");
    }
  }

  std::string ProductParameterName(const std::string& name) const {
    return product_ == Product::kMsSql ? "@" + name : name;
  }

  bool IsOwner(std::string_view qualifier) const {
    if (product_ == Product::kOracle) return base::SameText(qualifier, owner_);
    // SQL Server accepts two qualifiers: "dbo" for every user, and the session's own user name.
    return base::SameText(qualifier, "dbo") || base::SameText(qualifier, user_);
  }

  std::shared_ptr<const ProcedureDefinition> FindProcedure(std::string_view name) const {
    std::string_view unqualified = name;
    std::shared_ptr<const ProcedureDefinition> found;
    // The split is at the last dot, and all that stands before it must be the owner. "dbo.calc" is
    // found as "calc", while "grade.dbo.calc" has the qualifier "grade.dbo" and is refused.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) unqualified = name.substr(dot + 1);
    if (dot == std::string_view::npos || IsOwner(name.substr(0, dot))) {
      found = procedures_.Find(unqualified);
    }
    // A foreign owner and an unknown name end in the same error, which shows the name as the
    // caller wrote it.
    if (!found) {
      throw OwnError(product_, ProductCondition::kUnknownProcedure,
                     "Procedure " + std::string(name) + " does not exist");
    }
    return found;
  }

  NamedValues Call(std::string_view name, const NamedValues& values, StatementVerb& verb) {
    // Held until the end of the call, because the call object keeps only a reference to the
    // definition.
    const std::shared_ptr<const ProcedureDefinition> definition = FindProcedure(name);
    const std::string described = std::string(name);
    ProcedureCallImpl call(product_, *engine_, *definition);
    // Unlike Execute, a value for an unknown parameter is an error here. SQL Server accepts "@id"
    // and "id"; Oracle accepts "id" alone. If a parameter is given twice, the later value replaces
    // the earlier one.
    for (const NamedValue& v : values) {
      const auto p =
          std::find_if(definition->parameters.begin(), definition->parameters.end(),
                       [&](const ProcedureParameter& p) {
                         return base::SameText(ProductParameterName(p.name), v.name) ||
                                (product_ == Product::kMsSql && base::SameText(p.name, v.name));
                       });
      if (p == definition->parameters.end()) {
        throw OwnError(product_, ProductCondition::kValueMissing,
                       v.name + " is not a parameter of procedure " + described);
      }
      call.SetValue(*p, ProductValue(product_, v.value));
    }
    for (const ProcedureParameter& p : definition->parameters) {
      const bool given = std::any_of(values.begin(), values.end(), [&](const NamedValue& v) {
        return base::SameText(WithoutAt(v.name), p.name);
      });
      // What counts is that a value was given, so an explicit null satisfies an input. This check
      // comes before the transaction, so a refused call has touched nothing.
      if (p.direction != ParameterDirection::kOutput && !given) {
        throw OwnError(product_, ProductCondition::kValueMissing,
                       "Procedure " + described + " expects parameter " +
                           ProductParameterName(p.name) + ", which was not supplied");
      }
    }
    // Without an open transaction the body gets its own and takes effect as a whole or not at all.
    // Within the caller's transaction it joins in, and the caller decides on commit or rollback.
    const bool own_transaction = !engine_->InTransaction();
    if (own_transaction) engine_->Begin();
    try {
      definition->body(call);
      // Inside the try block, so that a failed commit is handled like a failed body.
      if (own_transaction) engine_->Commit();
    } catch (...) {
      // Taken from the last statement the body ran, so Guarded can translate the error as it would
      // for that statement on its own.
      verb = FindStatementTarget(call.LastStatement()).verb;
      // The transaction may already be gone, for example after a refused commit, hence the second
      // check.
      if (own_transaction && engine_->InTransaction()) engine_->Rollback();
      throw;
    }
    NamedValues outputs;
    for (const ProcedureParameter& p : definition->parameters) {
      // Input-output parameters are returned too; the order is that of the definition.
      if (p.direction != ParameterDirection::kInput) {
        outputs.push_back({ProductParameterName(p.name), call.Value(p)});
      }
    }
    return outputs;
  }

  Product product_;
  std::string user_;
  // Not owned: the table from the options must outlive the session.
  const ProcedureTable& procedures_;
  // Declared before claim_ and so destroyed after it.
  std::unique_ptr<Session> engine_;
  // Its destructor gives nothing back; Release must be called while engine_ is open.
  std::unique_ptr<ClaimedSession> claim_;
  std::shared_ptr<bridge::StatementTranslator> translator_;
  std::string owner_;
  std::string database_;
  // The keys are upper-case names.
  std::map<std::string, std::string> settings_;
  // The key is the exact statement text, so two texts that differ in a space are two entries. It
  // is cleared whenever translator_ is replaced.
  std::unordered_map<std::string, Prepared> prepared_;
  int last_error_code_ = 0;
  std::string last_error_message_;
};

}  // namespace

std::unique_ptr<ProductSession> ConnectProduct(const ConnectOptions& options) {
  return std::make_unique<ProductSessionImpl>(options);
}

}  // namespace platform::dbserver
