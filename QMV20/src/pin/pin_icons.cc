// Pin icon ids and engine icon indices, and the position checks of the pin members.
#include <algorithm>

#include "pin_util.h"
#include "platform/text.h"
#include "qmexv20.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

namespace {

// Indices 0..7 are the engine's own pictures, 8.. the user pictures, then the registered ones.
constexpr std::int64_t kFirstUserIndex = 8;
// The id of the first registered picture while the user pictures leave room below it.
constexpr std::int64_t kFirstEntryId = 257;

// The id of the first picture EntryPinIcon registered: 257, or the id after the last user
// picture once the user pictures reach that far, so that no id names two pictures.
std::int64_t FirstEntryId(std::int32_t userPictures) {
    return std::max<std::int64_t>(kFirstEntryId, kFirstUserIndex + userPictures);
}

std::int32_t Clamp(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

bool Check(const std::string& text, int (*check)(const char16_t*)) {
    const std::optional<std::u16string> wide = plat::Cp932ToUtf16(text);
    return wide && check(wide->c_str()) != 0;
}

}  // namespace

std::int32_t PinIconIdToIndex(std::int32_t id, std::int32_t userPictures) {
    if (id < 0) return -1;
    const std::int64_t first = FirstEntryId(userPictures);
    if (id < first) return id;
    return Clamp(id - first + kFirstUserIndex + userPictures);
}

std::int32_t PinIconIndexToId(std::int32_t index, std::int32_t userPictures) {
    const std::int64_t firstEntryIndex = kFirstUserIndex + userPictures;
    if (index < firstEntryIndex) return index;
    return Clamp(index - firstEntryIndex + FirstEntryId(userPictures));
}

bool CheckBearingX(const std::string& text) { return Check(text, &ExCheckBearingX); }
bool CheckBearingY(const std::string& text) { return Check(text, &ExCheckBearingY); }

std::int32_t CQMV20Ctrl::UserPictureCount() const {
    return enginePictures_ >= 0 ? enginePictures_ : static_cast<std::int32_t>(pictures_.size());
}

std::int32_t CQMV20Ctrl::PinIconIdToIndex(std::int32_t id) const {
    return qmv20::PinIconIdToIndex(id, UserPictureCount());
}

std::int32_t CQMV20Ctrl::PinIconIndexToId(std::int32_t index) const {
    return qmv20::PinIconIndexToId(index, UserPictureCount());
}

}  // namespace qmv20
