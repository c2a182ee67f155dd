// The guard that every C export of the engine ends with: no exception (memory short while a path,
// a list or a picture is copied) leaves the library through an export; the caller gets the
// exports' failure answer instead, 0 or a null handle. An export is written
//     OVMAP_EXPORT int OVMapX(...) try { ... } OVMAP_EXPORT_GUARD
#pragma once

struct MapExportFailure {
    template <class T>
    operator T() const {
        return T{};
    }
};

#define OVMAP_EXPORT_GUARD \
    catch (...) {          \
        return MapExportFailure{}; \
    }
