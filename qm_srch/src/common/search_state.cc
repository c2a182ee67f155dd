// The process-wide settings of the search library.
#include "search_state.h"

namespace qmsrch {
namespace {
// Keeps the library's settings in file-local globals behind getter and setter pairs. Setters copy
// the text they are given, so the caller's buffer may go away, while the folder getters return
// references that show any later change.
std::string g_dataFolder = "./Data/";
std::string g_addressFolder = "./Data/";
std::string g_mapFolder;
bool g_hexId = false;
}  // namespace

const std::string& SearchDataFolder() { return g_dataFolder; }
void SetSearchDataFolder(std::string_view folder) { g_dataFolder.assign(folder); }

const std::string& AddressDataFolder() { return g_addressFolder; }
void SetAddressDataFolder(std::string_view folder) { g_addressFolder.assign(folder); }

const std::string& MapDataFolder() { return g_mapFolder; }
void SetMapDataFolder(std::string_view folder) { g_mapFolder.assign(folder); }

bool HexIdMode() { return g_hexId; }
void SetHexIdMode(bool on) { g_hexId = on; }

}  // namespace qmsrch
