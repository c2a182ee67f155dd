// The library's exports. No exception leaves them: a failed allocation ends the call as a
// failed read of the master file would.
#include <new>

#include "lookup_files.h"

namespace {

template <class F>
int Guarded(int failure, F f) {
    try {
        return f();
    } catch (...) {
        return failure;
    }
}

}  // namespace

DLOVNDEL_EXPORT int Ovtel(const char* number, LookupRecord* record, const char* folder) {
    return Guarded(kLookupTelRead, [&] { return lookup::TelephoneLookup(number, record, folder); });
}

DLOVNDEL_EXPORT int Ovprfx(const char* prefix, int* count, LookupRecord* records,
                           const char* folder) {
    return Guarded(kLookupPrefixRead, [&] {
        return lookup::CodeLookup(lookup::CodeIndex::Prefix, prefix, count, records, folder);
    });
}

DLOVNDEL_EXPORT int Ovpos(const char* postalCode, int* count, LookupRecord* records,
                          const char* folder) {
    return Guarded(kLookupPostalRead, [&] {
        return lookup::CodeLookup(lookup::CodeIndex::Postal, postalCode, count, records, folder);
    });
}
