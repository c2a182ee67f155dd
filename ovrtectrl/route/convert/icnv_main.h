// The VICS converter's entry and its command line.
//
// The converter runs inside the route engine's process and is called like a program:
//   icnv_main(2, {"icnv_proc", "-i"}): table mode; builds the ICNV table (icnv_table.h) and the
//     RTTG table (rttg_table.h) in their shared segments from the VICS library folder (the
//     engine's VICSLIB setting);
//   icnv_main(3, {"icnv_proc", <congestion file>, <regulation file>}): file mode; converts a
//     congestion ("JAM") and a regulation ("ACC") file onto route links through the ICNV table
//     built before (jam_convert.h, acc_convert.h).
// A missing VICSLIB setting is an error the caller sees (-1); no other folder is tried.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rte {

// The longest full name of a list file or an input file name.
inline constexpr std::size_t kIcnvPathMax = 255;
inline constexpr std::size_t kIcnvInputNameMax = 256;

inline constexpr std::int32_t kIcnvFileMode = 0;
inline constexpr std::int32_t kIcnvTableMode = 1;

// 0 or -1.
std::int32_t icnv_main(int argc, const char* const* argv);

// The mode and, in file mode, the two input names: option "-i" gives table mode; without
// options exactly two arguments must remain, each 1 to 256 characters long, one containing
// "JAM" (the congestion input) and the other "ACC" (the regulation input), in either order.
// 0, or -1 for anything else.
std::int32_t icnv_parse_args(int argc, const char* const* argv, std::int32_t* mode, std::string* jamName,
                             std::string* accName);

// The full name of a file in the VICS library folder (VICSLIB, joined with one "/"): empty when
// VICSLIB is missing or empty, or the name is longer than kIcnvPathMax characters.
std::string icnv_library_path(std::string_view name);
inline constexpr const char* kMeshListName = "mesh_list.log";
inline constexpr const char* kRteListName = "rte_list.log";

}  // namespace rte
