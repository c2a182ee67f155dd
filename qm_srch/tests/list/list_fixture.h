// The sample search data folder of the fixture kit as the search data folder of the result-list
// tests, and helpers that read a family's list back as UTF-8 names.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../address/ash_fixture.h"
#include "datakit/search_folder.h"
#include "kept_readings.h"
#include "platform/text.h"
#include "qm_srch/lists.h"
#include "qm_srch/place.h"
#include "qm_srch/search.h"
#include "search_state.h"

class SampleListFolder : public AshFolder {
public:
    SampleListFolder() {
        datakit::buildSearchFolder(dir(), datakit::sampleSearchData());
        qmsrch::SetHexIdMode(false);
        EXPECT_EQ(VandelBearInit(dir().c_str()), 0);
    }
    ~SampleListFolder() {
        FreeStrSearchAddrList();
        FreeBarStrSearchAddrList();
        FreeItemSearchAddrList();
        QmsrchEnd();
    }
};

// While it lives, the kept readings take the search data folder's files as written long before
// (`settled`: their readings are kept between searches, as a host finds a folder it did not just
// write) or by the wall clock; the wall clock again after it.
class KeptReadingsClockScope {
public:
    explicit KeptReadingsClockScope(bool settled = true) {
        qmsrch::SetKeptReadingsClock(settled ? +[] { return std::int64_t{1} << 62; } : nullptr);
    }
    ~KeptReadingsClockScope() { qmsrch::SetKeptReadingsClock(nullptr); }
    KeptReadingsClockScope(const KeptReadingsClockScope&) = delete;
    KeptReadingsClockScope& operator=(const KeptReadingsClockScope&) = delete;
};

inline std::string Utf8(const char* cp932) { return plat::Cp932ToUtf8(cp932).value_or("?"); }
inline std::string Sj(const char* utf8) { return plat::Sjis(utf8); }

// The names of a Str or BarStr list.
inline std::vector<std::string> StrNames(bool bar = false) {
    std::vector<std::string> out;
    const int n = bar ? GetBarStrSearchCount() : GetStrSearchCount();
    for (int i = 0; i < n; ++i) {
        char name[1024];
        const int st = bar ? GetBarStrSearchName(static_cast<std::int16_t>(i), name)
                           : GetStrSearchName(static_cast<std::int16_t>(i), name);
        out.push_back(st == 0 ? Utf8(name) : "<" + std::to_string(st) + ">");
    }
    return out;
}
