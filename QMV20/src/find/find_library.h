// The find library the control asks when no other is set: the outside find library's exports,
// with each block it hands out copied and freed at once.
#pragma once

#include "find_browser.h"

namespace qmv20 {

class OvFndLibrary : public FindLibrary {
public:
    void SetPath(const std::string& dataDir) override;
    std::optional<std::vector<std::uint8_t>> GetInfo(const std::string& path, int* kind, bool all) override;
    bool ChangeBearing(const std::array<std::uint16_t, 4>& position, std::string* x, std::string* y) override;
    std::optional<std::vector<std::uint8_t>> GetDetail(const std::string& path) override;
};

// The process's one OvFndLibrary.
FindLibrary& DefaultFindLibrary();

}  // namespace qmv20
