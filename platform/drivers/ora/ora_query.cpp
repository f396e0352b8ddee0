/*
 * Ties the Oracle statement classes to their session and registers them, with the SQL monitor, in
 * the component class system. Queries and stored procedures take their integer handling from the
 * session's options, while each StaticClassInfo describes one class under its base and, for the
 * three statement classes, a Session property.
 */
#include "platform/drivers/ora/ora_query.h"
#include "platform/component/class_builder.h"
#include "platform/drivers/ora/ora_sql_monitor.h"

namespace platform::drivers {

namespace {

// With no session the answer is false, so integers then stay integers.
bool IntegersAsFloat(const TOraSession* session) {
  return session != nullptr && !session->Options().EnableIntegers;
}

}  // namespace

// The drivers:: qualifier is needed: inside the member the plain name finds the member itself,
// which takes no argument.
bool TOraQuery::IntegersAsFloat() const { return drivers::IntegersAsFloat(Session()); }

bool TOraStoredProc::IntegersAsFloat() const { return drivers::IntegersAsFloat(Session()); }

std::string TOraStoredProc::CallText(const std::string& name,
                                     const data::TParams& params) const {
  // Parameters are bound by name. With none, the loop adds nothing and a procedure P gives "begin
  // P(); end;".
  std::string text = "begin " + name + "(";
  for (int i = 0; i < params.Count(); ++i) {
    text += (i > 0 ? ", :" : ":") + params[i].Name();
  }
  return text + "); end;";
}

const component::TClassInfo& TOraQuery::StaticClassInfo() {
  // Built on the first call and kept as a function-local static, so later calls return the same
  // object.
  static const component::TClassInfo info = component::DefineClass<TOraQuery, TCustomDADataSet>(
      "TOraQuery", [](component::ClassBuilder<TOraQuery>& c) {
        c.Component("Session", &TOraQuery::Session, &TOraQuery::SetSession);
      });
  return info;
}

const component::TClassInfo& TOraSQL::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TOraSQL, TCustomDASQL>(
      "TOraSQL", [](component::ClassBuilder<TOraSQL>& c) {
        c.Component("Session", &TOraSQL::Session, &TOraSQL::SetSession);
      });
  return info;
}

const component::TClassInfo& TOraStoredProc::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TOraStoredProc, TCustomDAStoredProc>(
      "TOraStoredProc", [](component::ClassBuilder<TOraStoredProc>& c) {
        c.Component("Session", &TOraStoredProc::Session, &TOraStoredProc::SetSession);
      });
  return info;
}

const component::TClassInfo& TOraSQLMonitor::StaticClassInfo() {
  static const component::TClassInfo info = component::DefineClass<TOraSQLMonitor, TCustomDASQLMonitor>(
      "TOraSQLMonitor", [](component::ClassBuilder<TOraSQLMonitor>&) {});
  return info;
}

}  // namespace platform::drivers
