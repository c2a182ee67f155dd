// Ejecting the CD-ROM so that the user can swap disks.
//
// The first drive of the drive table whose type is CD-ROM is the one ejected. Its device is the
// block device mounted on the drive's folder, which is asked to eject its medium.
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/drives.h"
#include "platform/modal.h"
#include "platform/text.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

using namespace plat;

namespace {

// A field of the mount table: blanks, tabs, new lines and backslashes come as three octal
// digits after a backslash.
std::string Unescape(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// A path without its trailing slashes (the root stays "/").
std::string WithoutTrailingSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

std::string MountedDevice(const std::string& folder, const std::string& mountTable) {
    // The kernel lists mount folders resolved, so only the folder asked for is resolved; each
    // listed folder is only tidied.
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, ec);
    if (ec) resolved = std::filesystem::path(folder).lexically_normal();
    const std::string want = WithoutTrailingSlash(resolved.string());
    std::istringstream in(mountTable);
    std::string line, device;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string dev, dir;
        if (!(fields >> dev >> dir)) continue;
        const std::filesystem::path listed(Unescape(dir));
        if (WithoutTrailingSlash(listed.lexically_normal().string()) == want) device = Unescape(dev);
    }
    return device;
}

void CQMV20Ctrl::ChangeCD() {
    const std::string caption = Sjis("CD-ROMの交換");
    const std::string cannot =
        Sjis("イジェクトできません。手動でCD-ROMを取り出してから交換して下さい。");

    std::optional<DriveMapping> cdrom;
    for (char letter = 'A'; letter <= 'Z' && !cdrom; ++letter) {
        auto m = GetDriveMapping(letter);
        if (m && m->type == DRIVE_CDROM) cdrom = std::move(m);
    }
    if (!cdrom) {
        MessageBox(Window(), cannot, caption, MB_OK);
        return;
    }

    // The drive's device: what is mounted on its folder.
    std::ifstream mounts("/proc/self/mounts");
    std::stringstream table;
    table << mounts.rdbuf();
    const std::string device = MountedDevice(cdrom->folder, table.str());
    const int fd = device.empty() || device[0] != '/'
                       ? -1
                       : ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        MessageBox(Window(), cannot, caption, MB_OK);
        return;
    }
    const bool ejected = ::ioctl(fd, CDROMEJECT, 0) == 0;
    MessageBox(Window(), ejected ? Sjis("CD-ROMを交換して下さい。") : cannot, caption, MB_OK);
    ::close(fd);
}

}  // namespace qmv20
