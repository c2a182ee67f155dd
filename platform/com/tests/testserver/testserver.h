// Identities of the test server library's classes.
#pragma once

#include "platform/com.h"

namespace platcomtest {

inline constexpr plat::GUID kLibid = plat::Guid("{5A64CA9E-F18E-47ED-B66C-6689A698C969}");
inline constexpr plat::CLSID kClsidCounter = plat::Guid("{C3979408-FA80-4D49-85EE-164D01DB743F}");
inline constexpr plat::IID kIidCounter = plat::Guid("{96F0E7FE-8BB4-4ED8-82FA-6F814423129F}");

}  // namespace platcomtest
