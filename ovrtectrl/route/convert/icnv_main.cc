// The VICS converter's entry: command line, table mode and file mode.
#include "convert/icnv_main.h"

#include <cstring>

#include "calc/calculation.h"
#include "convert/acc_convert.h"
#include "convert/icnv_table.h"
#include "convert/jam_convert.h"
#include "convert/process_services.h"
#include "convert/rttg_table.h"

namespace rte {

std::string icnv_library_path(std::string_view name) {
    const char* lib = RteGetEnv("VICSLIB");
    if (!lib) return {};
    std::string path = icnv_join(lib, name);
    if (path.size() > kIcnvPathMax) return {};
    return path;
}

std::int32_t icnv_parse_args(int argc, const char* const* argv, std::int32_t* mode, std::string* jamName,
                             std::string* accName) {
    bool table = false;
    // The loop runs until icnv_getopt returns -1, so a repeated "-i" is accepted and icnv_optind()
    // below gives the first argument that is not an option.
    for (std::int32_t c; (c = icnv_getopt(argc, argv, "i")) != -1;) {
        if (c != 'i') {
            // The rest of the arguments are not looked at; the next parse starts afresh.
            while (icnv_getopt(argc, argv, "i") != -1) {
            }
            return -1;
        }
        table = true;
    }
    // Table mode wins over further arguments: names after "-i" are neither checked nor stored, and
    // jamName and accName stay as the caller passed them.
    if (table) {
        *mode = kIcnvTableMode;
        return 0;
    }
    const int first = icnv_optind();
    if (argc - first != 2) return -1;
    const char* a = argv[first];
    const char* b = argv[first + 1];
    for (const char* s : {a, b}) {
        if (!s) return -1;
        const std::size_t n = std::strlen(s);
        if (n < 1 || n > kIcnvInputNameMax) return -1;
    }
    const char* jam = nullptr;
    const char* acc = nullptr;
    // The first name is tested for "JAM" before the second, so when both contain it the first
    // becomes the congestion input and the second must contain "ACC". For "ACC1" and "JAM1" the
    // second branch swaps them.
    if (std::strstr(a, "JAM")) {
        jam = a;
        if (std::strstr(b, "ACC")) acc = b;
    } else if (std::strstr(b, "JAM")) {
        jam = b;
        if (std::strstr(a, "ACC")) acc = a;
    }
    if (!jam || !acc) return -1;
    *mode = kIcnvFileMode;
    *jamName = jam;
    *accName = acc;
    return 0;
}

namespace {

std::int32_t FileMode(const std::string& jamName, const std::string& accName) {
    const std::int32_t slot = shm_get(IVCS_V2R_SHMKEY, 0);
    std::uint8_t* table = shm_attach(slot);
    const std::size_t size = shm_size(slot);
    if (!table || size < kIcnvHeaderBytes) return -1;
    // make_icnv_tbl writes this mark before it fills the table and replaces it as its last step,
    // so a build that stopped halfway is refused here.
    if ((table[0] | table[1] << 8) == kIcnvBuilding) return -1;
    int fd = -1;
    std::uint8_t* list = nullptr;
    std::size_t listSize = 0;
    if (read_2nd_mesh_list(&fd, &list, &listSize) != 0) return -1;
    const std::span<const std::uint8_t> tableBytes(table, size);
    const std::span<const std::uint8_t> listBytes(list, listSize);
    const std::int32_t jam = cnv_jam(jamName.c_str(), tableBytes, listBytes);
    // The regulation file is converted even when the congestion file failed, and one success is
    // enough for 0: jam = -1 with acc = 0 returns 0.
    const std::int32_t acc = cnv_acc(accName.c_str(), tableBytes, listBytes);
    // Both conversions read the list through a view of this mapping, so it must stay mapped until
    // the second has returned.
    if (unmap_file(list, listSize, fd) != 0) return -1;
    return jam != 0 && acc != 0 ? -1 : 0;
}

}  // namespace

std::int32_t icnv_main(int argc, const char* const* argv) {
    vlog_init();
    // Checked before the arguments are parsed, so either mode stops here without a usable library
    // folder.
    if (icnv_library_path(kMeshListName).empty() || icnv_library_path(kRteListName).empty()) {
        vlog_print("icnv: VICSLIB is not set or too long\n");
        return -1;
    }
    std::int32_t mode = -1;
    std::string jamName, accName;
    if (icnv_parse_args(argc, argv, &mode, &jamName, &accName) != 0) {
        vlog_print("icnv: bad arguments\n");
        return -1;
    }
    if (mode == kIcnvTableMode) {
        if (make_icnv_tbl() != 0) {
            vlog_print("icnv: ICNV table failed\n");
            return -1;
        }
        if (make_rttg_tbl() != 0) {
            vlog_print("icnv: RTTG table failed\n");
            return -1;
        }
        return 0;
    }
    return FileMode(jamName, accName);
}

}  // namespace rte
