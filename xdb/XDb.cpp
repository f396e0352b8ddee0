/*
 * Enters the layer's component classes in the class registry one by one and leaves the field
 * proxies to RegisterFieldProxies; a new component class needs its own line here.
 */
#include "xdb/XDb.h"

#include "platform/component/class_registry.h"
#include "xdb/XSqlStorage.h"

namespace xdb {

void RegisterXDbClasses() {
  using platform::component::RegisterClass;
  RegisterClass<TXConnection>();
  RegisterClass<TXMSConnection>();
  RegisterClass<TXQuery>();
  RegisterClass<TXOraQuery>();
  RegisterClass<TXMSQuery>();
  RegisterClass<TXADOQuery>();
  RegisterClass<TXCommand>();
  RegisterClass<TXStoredProc>();
  RegisterClass<TXADOStoredProc>();
  RegisterClass<TXSQLMonitor>();
  RegisterClass<TXSqlStorage>();
  RegisterFieldProxies();
}

}  // namespace xdb
