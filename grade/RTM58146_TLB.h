// Type information of the distribution-grid server: the type library RTM58146, the dual
// interface IrdmGradeDistribuicao with its 25 operations, and the class
// rdmGradeDistribuicao whose objects implement it. This is the one description of the
// operations' order, dispatch numbers and parameters: the host dispatches by it, the
// call trace names operations by it, and the server object binds its operations to it by
// name. Constant data, initialised before any code runs; any thread may read it.
//
// IrdmGradeDistribuicao derives from IAppServer (platform/com/app_server_info.h), whose
// seven methods come first in the function table. Every operation of its own takes input
// parameters and delivers its result in its last parameter, which is out and retval.
#pragma once

#include "platform/com/type_info.h"

namespace grade {

extern const platform::com::TypeLibInfo kRTM58146Library;
extern const platform::com::InterfaceInfo kIrdmGradeDistribuicaoInfo;
extern const platform::com::CoClassInfo kRdmGradeDistribuicaoInfo;

}  // namespace grade
