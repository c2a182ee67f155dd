// A temporary data folder for the address code library's tests, with files written by the fixture
// kit, and the record both calls take.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "QMASH/qmash.h"
#include "datakit/search_address_file.h"
#include "datakit/search_mesh_address.h"

// Gives a test its own directory: the constructor creates it, the Write calls put fixture files in
// it, Record passes its path to the library under test, and the destructor deletes it with
// everything inside. All file names are joined to one stored prefix, so the object must outlive
// the use of its records.
class QmashFolder {
public:
    QmashFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qmash_XXXXXX").string();
        // mkdtemp replaces the X characters in pattern itself, so the real name is there when the
        // slash is added. path() only joins strings and relies on that slash.
        dir_ = ::mkdtemp(pattern.data()) ? pattern + "/" : std::string();
    }
    ~QmashFolder() { std::filesystem::remove_all(dir_); }
    QmashFolder(const QmashFolder&) = delete;
    QmashFolder& operator=(const QmashFolder&) = delete;

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + name; }

    void Write(const datakit::AddressSearchFile& file) const {
        datakit::writeAddressSearchFile(path("VANDELKIT.ASH"), file);
    }
    // A house-shape file under the name of its header's quarter.
    void Write(const datakit::MeshAddressFile& file) const {
        const datakit::AddrMeshPoint first{file.primary, file.secondary, file.firstThird, 0, 0};
        WriteBytes(datakit::meshAddressFileName(first, datakit::MeshAddressKind::Houses),
                   datakit::writeMeshAddressFile(file));
    }
    void WriteBytes(const std::string& name, const datakit::Bytes& bytes) const {
        // The stream is a temporary that closes at the end of this statement, so a following Read
        // sees the whole file.
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    datakit::Bytes Read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        // A file that cannot be opened gives empty bytes, just as an empty file does.
        return datakit::Bytes(std::istreambuf_iterator<char>(in), {});
    }

    // A record for this folder.
    QmashRecord Record() const {
        QmashRecord r{};
        // The record starts zeroed and the last byte of folder is never written, so the text stays
        // null-terminated; a longer path is cut.
        std::memcpy(r.folder, dir_.data(), std::min(dir_.size(), sizeof r.folder - 1));
        return r;
    }

private:
    std::string dir_;
};

inline void SetCode(QmashRecord& r, const datakit::AddressCode& code) { std::memcpy(r.code, code.data(), 6); }
inline datakit::AddressCode CodeOf(const QmashRecord& r) {
    datakit::AddressCode c{};
    std::memcpy(c.data(), r.code, 6);
    return c;
}
