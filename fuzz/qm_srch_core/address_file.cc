// Feeds address search files to the lookups (a code taken from the file's first city and block
// entries, banchi and go from its last bytes), to the division of that code's city and
// prefecture, and to the merge (into an empty folder and into itself).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../fuzz_files.h"
#include "address_maintain.h"
#include "qm_srch/address.h"
#include "search_coords.h"
#include "search_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = fuzzfiles::MakeFolder("fuzz_qm_srch");
    static const std::string empty = fuzzfiles::MakeFolder("fuzz_qm_srch");
    static const std::string out = fuzzfiles::MakeFolder("fuzz_qm_srch");
    const std::string main = dir + "VANDELKIT.ASH";
    fuzzfiles::WriteFile(main, data, size);
    qmsrch::SetSearchDataFolder(dir);

    // The first city key and the first block key of the file, as an address code.
    std::uint8_t code[6] = {};
    fuzzfiles::FirstAddressCode(data, size, code);
    const std::uint16_t banchi = size >= 4 ? static_cast<std::uint16_t>(data[size - 4] << 8 | data[size - 3]) : 0;
    const std::uint16_t go = size >= 2 ? static_cast<std::uint16_t>(data[size - 2] << 8 | data[size - 1]) : 0;

    AddrMeshPoint point{};
    GetAddressPos(code, banchi, go, &point);
    GetAddressPos(code, banchi, 0, &point);
    for (const std::uint16_t b : {static_cast<std::uint16_t>(0), banchi}) {
        plat::HGLOBAL list = nullptr;
        std::uint32_t count = 0;
        GetAddressPosUnder(code, b, &list, &count);
        FreeAddress(list);
    }

    qmsrch::AddressCode c{};
    for (int i = 0; i < 6; ++i) c[i] = code[i];
    const std::string id = qmsrch::AddressCodeToPlaceId(c, false);
    std::string path;
    qmsrch::DivideAddressFile(id, out, path);
    qmsrch::DivideAddressFile(id.substr(0, 2) + "000", out, path);
    std::remove((out + qmsrch::AreaFileName(id)).c_str());
    std::remove((out + qmsrch::AreaFileName(id.substr(0, 2) + "000")).c_str());

    GetAddressFileAdd(main.c_str(), empty.c_str());
    std::remove((empty + "VANDELKIT.ASH").c_str());
    GetAddressFileAdd(main.c_str(), dir.c_str());
    return 0;
}
