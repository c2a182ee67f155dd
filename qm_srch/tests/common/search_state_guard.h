// Keeps a test from leaving the search library's process-wide state to the next test of the
// binary: made at the start of a test, it notes the settings a host or a test may change (the
// folders, the hex-id flag, the search mode, the maximum search count, the drive table and
// registry store named by the environment); when it goes, it ends a drive plan still running,
// frees the family lists, ends the search (caches, data root, plain lists, patch tables), turns
// the map-data area lookup off and puts the settings back.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

#include "area_lookup.h"
#include "nlist.h"
#include "qm_srch/lists.h"
#include "qm_srch/search.h"
#include "search_state.h"

class SearchStateGuard {
public:
    SearchStateGuard()
        : dataFolder_(qmsrch::SearchDataFolder()),
          addressFolder_(qmsrch::AddressDataFolder()),
          mapFolder_(qmsrch::MapDataFolder()),
          hexId_(qmsrch::HexIdMode()),
          searchMode_(qmsrch::SearchMode()),
          maxSearchCount_(GetMaxSearchCount()),
          registry_(Env("ORVANDEL_REGISTRY")),
          drives_(Env("ORVANDEL_DRIVES")) {}
    ~SearchStateGuard() {
        EndDrivePlan();
        FreeStrSearchAddrList();
        FreeBarStrSearchAddrList();
        FreeItemSearchAddrList();
        QmsrchEnd();
        qmsrch::InitAreaLookup("", "");
        qmsrch::SetSearchDataFolder(dataFolder_);
        qmsrch::SetAddressDataFolder(addressFolder_);
        qmsrch::SetMapDataFolder(mapFolder_);
        qmsrch::SetHexIdMode(hexId_);
        qmsrch::SetSearchMode(searchMode_);
        SetMaxSearchCount(maxSearchCount_);
        PutEnv("ORVANDEL_REGISTRY", registry_);
        PutEnv("ORVANDEL_DRIVES", drives_);
    }
    SearchStateGuard(const SearchStateGuard&) = delete;
    SearchStateGuard& operator=(const SearchStateGuard&) = delete;

private:
    static std::optional<std::string> Env(const char* name) {
        const char* v = ::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void PutEnv(const char* name, const std::optional<std::string>& v) {
        if (v)
            ::setenv(name, v->c_str(), 1);
        else
            ::unsetenv(name);
    }

    std::string dataFolder_, addressFolder_, mapFolder_;
    bool hexId_;
    int searchMode_;
    int maxSearchCount_;
    std::optional<std::string> registry_, drives_;
};
