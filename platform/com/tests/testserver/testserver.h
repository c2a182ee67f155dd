// Identities of the test server library's classes.
#pragma once

#include <cstdint>

#include "platform/com.h"

namespace platcomtest {

inline constexpr plat::GUID kLibid = plat::Guid("{5A64CA9E-F18E-47ED-B66C-6689A698C969}");
inline constexpr plat::CLSID kClsidCounter = plat::Guid("{C3979408-FA80-4D49-85EE-164D01DB743F}");
inline constexpr plat::IID kIidCounter = plat::Guid("{96F0E7FE-8BB4-4ED8-82FA-6F814423129F}");

inline constexpr plat::CLSID kClsidControl = plat::Guid("{1C63FFA5-E0D4-476A-A895-D9CE4D924DB0}");
inline constexpr plat::IID kIidControl = plat::Guid("{2B991831-9729-46F0-BA6D-1F006D91A9C9}");
inline constexpr plat::IID kIidControlEvents = plat::Guid("{404C2552-F957-4E41-B8EC-DA3C0207A124}");

// Dispatch ids of the test control.
enum : plat::DISPID {
    kCaption = 1,
    kCount = 2,
    kEnabled = 3,
    kFont = 4,
    kPassword = 5,
    kBackColor = 6,
    kVersion = 7,
    kLink = 8,
    kItem = 9,
    kPictureCount = 10,
    kUserMode = 11,
    kFire = 20,
    kRaise = 21,
    kGetInfo = 22,
    kGetInfoVbs = 23,
    kCallLinked = 24,
    kShowMessage = 25,
    kReadRecord = 26,
    kAddPicture = 27,
    kNoResult = 28,
};

// Event ids.
enum : plat::DISPID { kEvClicked = 1, kEvChanged = 2, kEvPainted = 3 };

// The record that ReadRecord takes through a VARIANT* slot.
struct TestRecord {
    std::int32_t a;
    std::int32_t b;
};

}  // namespace platcomtest
