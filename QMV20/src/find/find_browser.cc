// The find window's walk through the find library's lists.
#include "find_browser.h"

#include "platform/text.h"

namespace qmv20 {

namespace {

// The first name beginning with `prefix`, letters compared without case; -1 when none.
int FirstWithPrefix(const std::vector<std::string>& names, std::string_view prefix) {
    // An empty prefix matches the first name, so a caller that passes none gets index 0 on a list
    // that has entries and -1 on an empty one.
    const std::string key = plat::FoldCp932(prefix);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (plat::FoldCp932(names[i]).starts_with(key)) return static_cast<int>(i);
    return -1;
}

}  // namespace

FindBrowser::FindBrowser(FindLibrary& lib, std::string dataDir, std::string prefList)
    : lib_(lib), dataDir_(std::move(dataDir)), prefNames_(SplitFindPrefList(prefList)) {}

bool FindBrowser::Open(std::string_view genre) {
    lib_.SetPath(dataDir_);
    genres_.clear();
    genre_ = -1;
    int kind = 0;
    // The root path lists the genres themselves. A failed query or an unreadable block leaves
    // genres_ empty and genre_ at -1, for which Genre() returns an empty string.
    if (auto block = lib_.GetInfo("\\", &kind, true)) {
        if (auto l = ReadFndInfoBlock(block->data(), block->size(), kind))
            for (FndEntry& e : l->entries) genres_.push_back(std::move(e.name));
    }
    if (genres_.empty()) return false;
    const int match = FirstWithPrefix(genres_, genre);
    genre_ = match >= 0 ? match : 0;
    row_ = kKanaRowAll;
    return List({});
}

std::string FindBrowser::Genre() const {
    return genre_ >= 0 ? genres_[static_cast<std::size_t>(genre_)] : std::string();
}

std::vector<std::string> FindBrowser::Items() const {
    std::vector<std::string> names;
    // Two index steps are at work: selected_ is a position in shown_, and shown_ holds positions
    // in list_.entries. The names built here follow the order of shown_, so a list box row can be
    // passed to Select() as it is.
    for (std::size_t i : shown_) names.push_back(list_.entries[i].name);
    return names;
}

std::string FindBrowser::SelectedName() const {
    return selected_ >= 0 ? list_.entries[shown_[static_cast<std::size_t>(selected_)]].name : std::string();
}

std::string FindBrowser::LevelPath() const {
    std::vector<std::string> levels;
    for (const FindPathEntry& e : path_) levels.push_back(e.name);
    return FindQueryPath(Genre(), levels);
}

// Queries the level that genre_, path_ and row_ describe, so callers set these first and put them
// back when it returns false. Nothing of the list shown is touched until the block has been both
// fetched and decoded.
bool FindBrowser::List(std::string_view reselect) {
    int kind = 0;
    const auto block = lib_.GetInfo(LevelPath(), &kind, row_ == kKanaRowAll);
    if (!block) return false;
    auto l = ReadFndInfoBlock(block->data(), block->size(), kind);
    if (!l) return false;
    list_ = std::move(*l);
    shown_.clear();
    const std::string& filter = KanaRowFilter(row_);
    for (std::size_t i = 0; i < list_.entries.size(); ++i)
        if (FndEntryListed(list_.entries[i], path_.empty(), prefNames_, filter)) shown_.push_back(i);
    int pick = shown_.empty() ? -1 : 0;
    if (!reselect.empty()) {
        // Items() already reflects the new shown_, so the match is a shown position. With shown_ =
        // {1, 3, 4}, a match on entry 3 gives pick 1.
        const int match = FirstWithPrefix(Items(), reselect);
        if (match >= 0) pick = match;
    }
    selected_ = -1;
    Select(pick);
    return true;
}

bool FindBrowser::SelectGenre(int index) {
    if (index < 0 || index >= static_cast<int>(genres_.size())) return false;
    // The old genre, levels and row are kept because List() reads the members themselves. On
    // failure all three go back together, still matching the untouched list.
    const int before = genre_;
    const std::vector<FindPathEntry> path = path_;
    const int row = row_;
    genre_ = index;
    path_.clear();
    row_ = kKanaRowAll;
    if (List({})) return true;
    genre_ = before;
    path_ = path;
    row_ = row;
    return false;
}

bool FindBrowser::SelectRow(int row) {
    if (row < 0 || row >= kKanaRows) return false;
    const int before = row_;
    row_ = row;
    if (List({})) return true;
    row_ = before;
    return false;
}

bool FindBrowser::Forward() {
    if (!CanForward()) return false;
    // Row and name are stored before List() replaces list_ and row_ is reset. A level opened from
    // row 2 leaves {2, name} on path_, and Back() uses both to return to that row and entry.
    path_.push_back(FindPathEntry{row_, SelectedName()});
    const int before = row_;
    row_ = kKanaRowAll;
    if (List({})) return true;
    path_.pop_back();
    row_ = before;
    return false;
}

bool FindBrowser::Back() {
    if (!CanBack()) return false;
    const FindPathEntry popped = path_.back();
    const int before = row_;
    path_.pop_back();
    row_ = popped.row;
    if (List(popped.name)) return true;
    path_.push_back(popped);
    row_ = before;
    return false;
}

void FindBrowser::Select(int item) {
    selected_ = item >= 0 && item < static_cast<int>(shown_.size()) ? item : -1;
    if (selected_ < 0 || list_.kind != kFndKindPlace) return;
    std::string x, y;
    // Local strings take the result, so a failed conversion leaves the earlier found point whole.
    if (lib_.ChangeBearing(list_.entries[shown_[static_cast<std::size_t>(selected_)]].position, &x, &y)) {
        foundX_ = std::move(x);
        foundY_ = std::move(y);
    }
}

std::string FindBrowser::DetailText() {
    std::optional<FndDetail> detail;
    if (CanFind() && list_.detail) {
        if (auto rec = lib_.GetDetail(LevelPath() + "\\" + SelectedName()))
            detail = ReadFndDetailRecord(rec->data(), rec->size());
    }
    return FindDetailText(detail);
}

}  // namespace qmv20
