// Locates the committed oracle vector files of tools/oracles/ from a test.
#pragma once

#include <cstdlib>
#include <string>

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
