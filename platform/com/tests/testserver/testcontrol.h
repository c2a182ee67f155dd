// The test control of the test server library.
#pragma once

#include "platform/com.h"
#include "platform/dispatch.h"
#include "platform/events.h"
#include "platform/typelib.h"
#include "testserver.h"

namespace platcomtest {

const plat::DispatchTable& TestControlDispatch();
const plat::EventTable& TestControlEvents();
const plat::TypeInfo& TestControlClass();
plat::IUnknown* CreateTestControl();

}  // namespace platcomtest
