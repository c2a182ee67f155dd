// A machine of a test's own for the data path: a registry store and a drive table in a
// temporary folder (ORVANDEL_REGISTRY, ORVANDEL_DRIVES). D and G are CD-ROM drives (folders cd1
// and cd2), E a fixed disk (disk), F a network drive (net).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/registry.h"
#include "platform/text.h"

namespace pathfix {

// A folder below `base` (UTF-8, absolute, a name of CP932 characters) whose path is `bytes`
// long in CP932, named in Japanese ("資料" and letters); the folders are not made.
inline std::string FolderOfLength(const std::string& base, std::size_t bytes) {
    std::string path = base;
    std::size_t n = plat::Utf8ToCp932(base).value().size();
    while (n < bytes) {
        std::size_t left = bytes - n;  // a separator and a name
        std::size_t name = left <= 101 ? left - 1 : (left - 101 < 2 ? 90 : 100);
        path += name >= 4 ? "/資料" : "/";
        path.append(name >= 4 ? name - 4 : name, 'a');
        n += 1 + name;
    }
    return path;
}

class Machine : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "data-path-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        ::setenv("ORVANDEL_REGISTRY", (root_ / "registry").c_str(), 1);
        for (const char* d : {"cd1", "cd2", "disk", "net"})
            std::filesystem::create_directories(root_ / d);
        drives("D=" + at("cd1") + ":cdrom;E=" + at("disk") + ":fixed;F=" + at("net") +
               ":remote;G=" + at("cd2") + ":cdrom");
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::string at(const std::string& rel) const { return (root_ / rel).string(); }
    void drives(const std::string& table) { ::setenv("ORVANDEL_DRIVES", table.c_str(), 1); }
    void file(const std::string& rel) { std::ofstream(root_ / rel) << "x"; }
    void dir(const std::string& rel) { std::filesystem::create_directories(root_ / rel); }
    // A string value of the install key.
    void install(const char* value, const std::string& path) {
        plat::HKEY key = nullptr;
        ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\KTW\\Orvandel\\2.00", 0,
                                       nullptr, plat::REG_OPTION_NON_VOLATILE, plat::KEY_WRITE,
                                       nullptr, &key, nullptr),
                  0);
        ASSERT_EQ(plat::RegSetValueEx(key, value, 0, plat::REG_SZ,
                                      reinterpret_cast<const plat::BYTE*>(path.c_str()),
                                      static_cast<plat::DWORD>(path.size() + 1)),
                  0);
        plat::RegCloseKey(key);
    }

    std::filesystem::path root_;
};

}  // namespace pathfix
