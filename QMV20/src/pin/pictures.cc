// The pictures of the map view control: user pictures (pin icons 8 and up), pin icons read from
// files (ids 257 and up), the picture objects of icon files, and back pictures laid on a
// rectangle of the map.
#include <algorithm>
#include <vector>

#include "ovmapctrl/map.h"
#include "ovmapctrl/pin.h"
#include "pin_util.h"
#include "platform/dib.h"
#include "platform/pictobj.h"
#include "platform/text.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

using namespace plat;

namespace {

// The most user pictures the list holds.
constexpr std::size_t kMaxUserPictures = 257;
// The largest picture file read into a picture object.
constexpr std::uint64_t kMaxPictureFileBytes = 64u << 20;
// The engine's first registered picture.
constexpr int kFirstRegisteredIndex = 8;

constexpr SCODE kScPictureFailed = static_cast<SCODE>(0x80030057);
constexpr std::uint32_t kMsgBadLongitude = 20001;
constexpr std::uint32_t kMsgBadLatitude = 20002;

}  // namespace

// ---- User pictures -----------------------------------------------------------------------

bool CQMV20Ctrl::AddPicture(IDispatch* picture) {
    if (pictures_.size() >= kMaxUserPictures) return false;
    pictures_.push_back(ComPtr<IDispatch>(picture));
    return true;
}

bool CQMV20Ctrl::DelPicture(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= pictures_.size()) return false;
    pictures_.erase(pictures_.begin() + index);
    return true;
}

std::int32_t CQMV20Ctrl::GetIconCount() {
    return static_cast<std::int32_t>(pictures_.size() + entryIcons_.size());
}

// An index outside the list answers no picture.
ComPtr<IDispatch> CQMV20Ctrl::GetBitMapHolder(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= pictures_.size()) return {};
    return pictures_[static_cast<std::size_t>(index)];
}

// The user pictures become the engine's pictures 8, 9, ... in list order. A list entry that is
// no bitmap or icon (a picture a property set could not give back) holds its place with an
// empty picture, so that every later picture keeps the index its id names.
void CQMV20Ctrl::RegisterUserPictures() {
    for (std::size_t i = pictures_.size(); i-- > 0;)
        OVMapDeletePinIcon(mapId_, kFirstRegisteredIndex + static_cast<int>(i));
    for (const ComPtr<IDispatch>& p : pictures_) {
        const PictureObject* pict = PictureObject::FromDispatch(p.get());
        int r = -1;
        if (pict && pict->GetType() == PICTYPE_BITMAP) {
            r = OVMapEntryPinBitmapHandle(mapId_, &pict->Bitmap());
        } else if (pict && pict->GetType() == PICTYPE_ICON) {
            r = OVMapEntryPinIconHandle(mapId_, &pict->IconImage());
        }
        if (r < 0) {
            Dib blank = Dib::Create(1, 1);
            if (blank) blank.Fill(0x00FFFFFF);
            OVMapEntryPinBitmapHandle(mapId_, &blank);
        }
    }
    enginePictures_ = static_cast<std::int32_t>(pictures_.size());
}

void CQMV20Ctrl::ReleasePinPictures() {
    for (int i = OVMapGetIconCount(mapId_); i-- > 0;)
        OVMapDeletePinIcon(mapId_, kFirstRegisteredIndex + i);
    entryIcons_.clear();
    enginePictures_ = -1;
    if (!backBitmaps_.empty()) {
        OVMapClearBackPicture(mapId_);
        backBitmaps_.clear();
    }
}

// ---- Pin icons from files ----------------------------------------------------------------

ComPtr<IDispatch> CQMV20Ctrl::CreatePinIconPictureDisp(const plat::PathText& fileName) {
    const std::optional<std::vector<std::uint8_t>> bytes =
        ReadFileBytes(fileName, kMaxPictureFileBytes);
    return bytes ? LoadPicture(*bytes) : ComPtr<IDispatch>();
}

// A file the engine takes but that gives no picture object is let go by the engine again, so
// that the engine's pictures and the control's list stay in step.
std::int32_t CQMV20Ctrl::EntryPinIcon(const plat::PathText& fileName) {
    const int index = OVMapEntryPinIcon(mapId_, fileName.c_str());
    if (index == -1) ThrowAutomationError(kScPictureFailed, std::string());
    ComPtr<IDispatch> picture = CreatePinIconPictureDisp(fileName);
    if (!picture) {
        OVMapDeletePinIcon(mapId_, index);
        ThrowAutomationError(kScPictureFailed, std::string());
    }
    entryIcons_.push_back(EntryIcon{fileName, std::move(picture)});
    return PinIconIndexToId(index);
}

// ---- Back pictures -----------------------------------------------------------------------

void CQMV20Ctrl::AddBackBitmap(const std::string& key, const plat::PathText& fileName,
                               const std::string& x1, const std::string& y1,
                               const std::string& x2, const std::string& y2) {
    if (!CheckBearingX(x1) || !CheckBearingX(x2)) ThrowCtrlError(kScMapError, kMsgBadLongitude);
    if (!CheckBearingY(y1) || !CheckBearingY(y2)) ThrowCtrlError(kScMapError, kMsgBadLatitude);
    const int id = OVMapAddBackBitmap(mapId_, fileName.c_str(), x1.c_str(), y1.c_str(),
                                      x2.c_str(), y2.c_str());
    if (id == 0)
        ThrowAutomationError(kScPictureFailed, Sjis("背景ビットマップの登録に失敗しました。"));
    backBitmaps_.push_back(BackBitmap{key, fileName, id});
    OVMapUpdate(mapId_, 1);
}

void CQMV20Ctrl::RemoveBackBitmap(const std::string& key) {
    auto it = std::find_if(backBitmaps_.begin(), backBitmaps_.end(),
                           [&](const BackBitmap& b) { return b.key == key; });
    if (it == backBitmaps_.end())
        ThrowAutomationError(kScPictureFailed, Sjis("指定のキーは存在しません。"));
    OVMapRemoveBackPicture(mapId_, it->id);
    backBitmaps_.erase(it);
    OVMapUpdate(mapId_, 1);
}

void CQMV20Ctrl::ClearBackBitmap() {
    if (backBitmaps_.empty()) return;
    OVMapClearBackPicture(mapId_);
    backBitmaps_.clear();
    OVMapUpdate(mapId_, 1);
}

}  // namespace qmv20
