// Locates and reads the committed oracle vector files of tools/oracles/ from a test.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geodata/coords.h"

#ifndef OV_SOURCE_DIR
#define OV_SOURCE_DIR "."
#endif

// The path of an oracle file: OV_SOURCE_DIR from the environment when set, else the source tree
// the test was built from.
inline std::string OracleFilePath(const char* name) {
    const char* env = std::getenv("OV_SOURCE_DIR");
    const std::string root = (env != nullptr && *env != '\0') ? env : OV_SOURCE_DIR;
    return root + "/tools/oracles/" + name;
}

// A point given in milliseconds of arc as an AbsolutePoint, through the degree-minute-second
// record.
inline AbsolutePoint AbsFromMilliseconds(long latMs, long lonMs) {
    LatLongDms d{};
    d.lat = LatLongAxis{
        static_cast<std::int16_t>(latMs / 3600000), static_cast<std::uint8_t>(latMs / 60000 % 60),
        static_cast<std::uint8_t>(latMs / 1000 % 60), static_cast<std::uint16_t>(latMs % 1000)};
    d.lon = LatLongAxis{
        static_cast<std::int16_t>(lonMs / 3600000), static_cast<std::uint8_t>(lonMs / 60000 % 60),
        static_cast<std::uint8_t>(lonMs / 1000 % 60), static_cast<std::uint16_t>(lonMs % 1000)};
    AbsolutePoint p{};
    LatLongToAbs(&p, &d);
    return p;
}

// One line of the JIS X 0410 vectors (mesh_vectors.txt), split into its digits.
struct MeshVector {
    long latMs, lonMs;
    int p, u;  // primary latitude and longitude numbers
    int q, v;  // secondary row and column digits
    int r, w;  // third row and column digits
    // Secondary meshes counted from 0 degrees east and 90 degrees south.
    int SecondaryColumn() const { return (100 + u) * 8 + v; }
    int SecondaryRow() const { return 90 * 12 + p * 8 + q; }
};

// Every well-formed line of the mesh vectors: the three codes must nest.
inline std::vector<MeshVector> LoadMeshVectors() {
    std::vector<MeshVector> out;
    std::ifstream in(OracleFilePath("mesh_vectors.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        MeshVector m{};
        std::string primary, secondary, third;
        ls >> m.latMs >> m.lonMs >> primary >> secondary >> third;
        if (!ls || primary.size() != 4 || secondary.size() != 6 || third.size() != 8) continue;
        if (secondary.compare(0, 4, primary) != 0 || third.compare(0, 6, secondary) != 0) continue;
        m.p = std::stoi(primary.substr(0, 2));
        m.u = std::stoi(primary.substr(2, 2));
        m.q = third[4] - '0';
        m.v = third[5] - '0';
        m.r = third[6] - '0';
        m.w = third[7] - '0';
        out.push_back(m);
    }
    return out;
}
