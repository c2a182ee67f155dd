// The route control's automation errors (code 10002, and 10001 when no route result is held)
// and the texts it raises them with.
#pragma once

#include <string>

#include "platform/dispatch.h"
#include "platform/text.h"

namespace qmrt {

inline constexpr plat::SCODE kScRouteError = static_cast<plat::SCODE>(0x800A2712);
inline constexpr plat::SCODE kScNoResult = static_cast<plat::SCODE>(0x800A2711);

inline constexpr const char* kTextRange = "プロパティの値が範囲を超えています。";
inline constexpr const char* kTextIndex = "インデックスの値が範囲を超えています。";
inline constexpr const char* kTextLongitude = "経度の値が不正です。";
inline constexpr const char* kTextLatitude = "緯度の値が不正です。";
inline constexpr const char* kTextRegistered = "指定した値は既に登録されています。";
inline constexpr const char* kTextCancelled = "経路計算処理はキャンセルされました。";
inline constexpr const char* kTextNoResult = "経路計算結果がありません";

// Raises error 10002 with a UTF-8 text.
[[noreturn]] inline void Refuse(const std::string& utf8) {
    plat::ThrowAutomationError(kScRouteError, plat::Sjis(utf8));
}

// Raises error 10001: no route result is held.
[[noreturn]] inline void RefuseNoResult() { plat::ThrowAutomationError(kScNoResult, plat::Sjis(kTextNoResult)); }

}  // namespace qmrt
