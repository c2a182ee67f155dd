// The figure control's file members: saving and loading figure files and importing legacy
// figure files, with their message boxes.
#include <new>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/modal.h"
#include "platform/text.h"
#include "qmfigv20/figfiles.h"
#include "qmfigv20/qmfigctrl.h"

namespace qmfig {

using namespace plat;

namespace {

constexpr const char* kTextOpen = "ファイルが存在しないか、使用中のためオープンに失敗しました。";
constexpr const char* kTextRead = "ファイルの読込に失敗しました。";
constexpr const char* kTextWrite = "ファイルの書込に失敗しました。";
constexpr const char* kTextMemory = "メモリエラーが発生しました。";

// A file larger than this is not a figure file of any size a control could hold.
constexpr std::uint64_t kMaxFileSize = std::uint64_t{1} << 30;

void Box(const std::string& cp932) { MessageBox(nullptr, cp932, "", MB_OK); }

// The whole file; false after the message box when it cannot be opened (naming the file as
// `nameShown`) or read.
bool ReadWhole(const std::string& path, const std::string& nameShown, std::vector<std::uint8_t>* out) {
    File f = File::Open(path, FileAccess::Read);
    if (!f) {
        Box(Sjis(kTextOpen) + "\r\n" + nameShown);
        return false;
    }
    const std::optional<std::uint64_t> size = f.Size();
    if (size && *size <= kMaxFileSize) {
        out->resize(static_cast<std::size_t>(*size));
        if (f.ReadExact(out->data(), out->size())) return true;
    }
    Box(Sjis(kTextRead));
    return false;
}

}  // namespace

bool CQMFIGCtrl::SaveFigureFile(const plat::PathText& fileName) {
    std::vector<std::uint8_t> bytes;
    const bool made = WriteFigureArchive(figures_, &bytes);
    // The new content goes to a temporary file renamed over the old one: a failed save keeps it.
    AtomicFile f = AtomicFile::Create(fileName);
    if (!f) {
        Box(Sjis(kTextOpen) + "\r\n" + fileName);
        return false;
    }
    if (!made || !f.Write(bytes.data(), bytes.size()) || !f.Commit()) {
        f.Abandon();
        Box(Sjis(kTextWrite));
        return false;
    }
    return true;
}

bool CQMFIGCtrl::LoadFigureFile(const plat::PathText& fileName) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWhole(fileName, fileName, &bytes)) return false;
    // Read whole before any is attached: a bad file adds nothing.
    FigList figs;
    if (!ReadFigureArchive(bytes, &figs)) {
        Box(Sjis(kTextRead));
        return false;
    }
    for (const ComPtr<C_Fig>& f : figs) AttachFigure(f.get(), false);
    RedrawLinkedMaps();
    return true;
}

bool CQMFIGCtrl::LoadVkitFigureFile(const plat::PathText& fileName) {
    std::vector<std::uint8_t> bytes;
    try {
        if (!ReadWhole(fileName, "[" + fileName + "]", &bytes)) return false;
        ReadLegacyFigures(bytes, [this](C_Fig& f) { AttachFigure(&f, false); });
    } catch (const std::bad_alloc&) {
        // The figures attached so far stay; nothing is redrawn.
        Box(Sjis(kTextMemory));
        return false;
    }
    RedrawLinkedMaps();
    return true;
}

}  // namespace qmfig
