// The mount table as the kernel lists it (/proc/mounts form, escaped octal in its fields), read
// for the device under a CD-ROM drive's folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "qmv20/qmv20ctrl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string table(reinterpret_cast<const char*>(data), size);
    for (const char* folder : {"/media/cdrom", "/mnt/disk/", "/", "relative/cd"}) {
        qmv20::MountedDevice(folder, table);
    }
    return 0;
}
