// The families of result lists (Str, BarStr, Item with its reading index and view), the second
// set the drive plan makes current, and the Item family's reading index.
#pragma once

#include <string>
#include <vector>

#include "addr_list.h"

namespace qmsrch {

// A row of the Item family's reading index.
struct ItemKanaRow {
    std::string nameLabel;     // the name without the name of the level above (63 bytes)
    std::string readingLabel;  // the reading without the reading of the level above (63 bytes)
    std::size_t record = 0;    // the entry's index in the list
};

struct ItemFamily {
    AddrListSlot slot;
    bool indexed = false;
    std::vector<ItemKanaRow> index;
    int viewOffset = -1;
    int viewCount = 0;
    // Drops the reading index and the view.
    void DropIndex() {
        indexed = false;
        index.clear();
        viewOffset = -1;
        viewCount = 0;
    }
};

struct ListFamilies {
    AddrListSlot str;
    AddrListSlot barStr;
    ItemFamily item;
};

// The families now current (the drive plan's second set while one runs).
ListFamilies& CurrentFamilies();

// Builds the reading index of the Item list and sets its view for a row head (0: all).
int SetItemKanaList(ItemFamily& item, unsigned rowHead);
// The name (and reading) of the level above an Item entry. 0; 0 with both empty at the top; an
// error.
int ItemUpperName(AddrListSlot& slot, std::size_t i, std::string* name, std::string* reading);

}  // namespace qmsrch
