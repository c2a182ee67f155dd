// The walk of the find window through the find library's lists: the genre, the opened levels
// with the kana row each was opened from, the current list narrowed by the first-level names and
// the kana row, the selected entry and its found point, and the detail text of a place.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "find_lists.h"

namespace qmv20 {

// What the find window asks of the find library. Blocks come back as copies of the library's
// bytes (the library's own block is freed by the implementation).
class FindLibrary {
public:
    virtual ~FindLibrary() = default;
    virtual void SetPath(const std::string& dataDir) = 0;
    // The list block for a query path and its kind; nullopt when the query fails.
    virtual std::optional<std::vector<std::uint8_t>> GetInfo(const std::string& path, int* kind,
                                                             bool all) = 0;
    // The bearing texts of a place's four position numbers.
    virtual bool ChangeBearing(const std::array<std::uint16_t, 4>& position, std::string* x,
                               std::string* y) = 0;
    // The detail record of the place a path ends in; nullopt when the query fails.
    virtual std::optional<std::vector<std::uint8_t>> GetDetail(const std::string& path) = 0;
};

struct FindPathEntry {
    int row = kKanaRowAll;  // the kana row selected when the level was opened
    std::string name;
};

class FindBrowser {
public:
    FindBrowser(FindLibrary& lib, std::string dataDir, std::string prefList);

    // Sets the data folder, reads the genres and selects the first one beginning with `genre`
    // (else the first), then lists its first level with "ＡＬＬ". False when the genre query
    // failed (the genre list stays empty) or the first list failed.
    bool Open(std::string_view genre);

    const std::vector<std::string>& Genres() const { return genres_; }
    int GenreIndex() const { return genre_; }
    std::string Genre() const;
    const std::vector<FindPathEntry>& Path() const { return path_; }
    int Row() const { return row_; }
    int Kind() const { return list_.kind; }
    bool DetailAvailable() const { return list_.detail; }
    // The names of the current list as shown, and the selected one (-1 none).
    std::vector<std::string> Items() const;
    int Selected() const { return selected_; }
    const std::string& FoundX() const { return foundX_; }
    const std::string& FoundY() const { return foundY_; }

    // Each returns false when the list query failed: the list shown stays as it was.
    bool SelectGenre(int index);
    bool SelectRow(int row);
    bool Forward();
    bool Back();
    void Select(int item);

    bool CanBack() const { return !path_.empty(); }
    bool CanForward() const { return selected_ >= 0 && list_.kind == kFndKindList; }
    bool CanFind() const { return selected_ >= 0 && list_.kind == kFndKindPlace; }

    // The detail dialog's text for the selected place.
    std::string DetailText();
    // The name of the first opened level (empty when none) and of the selected entry.
    std::string FirstLevel() const { return path_.empty() ? std::string() : path_.front().name; }
    std::string SelectedName() const;

private:
    std::string LevelPath() const;
    bool List(std::string_view reselect);

    FindLibrary& lib_;
    std::string dataDir_;
    std::vector<std::string> prefNames_;
    std::vector<std::string> genres_;
    int genre_ = -1;
    std::vector<FindPathEntry> path_;
    int row_ = kKanaRowAll;
    FndList list_;
    std::vector<std::size_t> shown_;  // indices into list_.entries
    int selected_ = -1;
    std::string foundX_, foundY_;
};

}  // namespace qmv20
