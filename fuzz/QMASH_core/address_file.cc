// Feeds address search files to the address code lookup (a code taken from the file's first city
// and block entries, banchi and go from its last bytes), with and without long go entries.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "../fuzz_files.h"
#include "QMASH/qmash.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = fuzzfiles::MakeFolder("fuzz_qmash_ash");
    fuzzfiles::WriteFile(folder + "VANDELKIT.ASH", data, size);

    QmashRecord r{};
    std::memcpy(r.folder, folder.data(), folder.size());
    fuzzfiles::FirstAddressCode(data, size, r.code);
    r.banchi = size >= 4 ? data[size - 4] << 8 | data[size - 3] : 0;
    r.go = size >= 2 ? data[size - 2] << 8 | data[size - 1] : 0;
    AdrsCodeToAbsCrd(&r);
    r.go = 0xFFFF;  // read every go entry of the banchi's table
    AdrsCodeToAbsCrd(&r);
    return 0;
}
