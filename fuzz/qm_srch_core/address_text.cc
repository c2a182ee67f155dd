// Feeds typed texts to the address text search, the exact-name search and the level changes of
// a result list, over a small dictionary of Tokyo's 丸の内 and 大手町 with their chome (written at
// start into a temporary search data folder), and checks that the list's name list stays in step
// with its records.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "addr_list.h"
#include "platform/text.h"
#include "qm_srch/place.h"
#include "scramble.h"
#include "search_state.h"
#include "textsearch.h"

namespace {

// The dictionary files are scrambled by adding the key bytes, running on from file start.
void WriteScrambled(const std::string& path, const std::string& text) {
    std::string bytes = text;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(
            static_cast<unsigned char>(bytes[i]) +
            static_cast<unsigned char>(qmsrch::kDescrambleKey[i % qmsrch::kDescrambleKeyLength]));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::string MakeFolder() {
    char pattern[] = "/tmp/fuzz_qm_srch_text_XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (!dir) std::abort();
    static std::string folder;
    folder = std::string(dir) + "/";
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    WriteScrambled(
        folder + "dname.txt",
        plat::Sjis("0東京都\n1千代田区\n2丸の内\n3１丁目\n3２丁目\n2大手町\n3１丁目\n3１０丁目\n"));
    WriteScrambled(folder + "dcode.txt",
                   "013000000000\n1101000000\n2004000\n3001\n3002\n2005000\n3001\n3010\n");
    WriteScrambled(
        folder + "kana.txt",
        plat::Sjis("0ﾄｳｷｮｳﾄ\n1ﾁﾖﾀﾞｸ\n2ﾏﾙﾉｳﾁ\n31ﾁﾖｳﾒ\n32ﾁﾖｳﾒ\n2ｵｵﾃﾏﾁ\n31ﾁﾖｳﾒ\n310ﾁﾖｳﾒ\n"));
    return folder;
}

void CheckInStep(const qmsrch::AddrListSlot& slot) {
    if (slot.names() && static_cast<std::size_t>(nlist_count(slot.names())) != slot.records.size())
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = MakeFolder();
    qmsrch::SetSearchDataFolder(folder);
    if (size > 2048) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    qmsrch::AddrListSlot slot;
    const int n = qmsrch::SearchAddressText(slot, text);
    if (n >= 0 && static_cast<std::size_t>(n) != slot.records.size()) __builtin_trap();
    CheckInStep(slot);
    for (std::size_t i = 0; i < slot.records.size(); ++i) {
        std::string name;
        qmsrch::ListGetName(slot, i, name);
    }
    if (!slot.records.empty()) {
        qmsrch::ListCheckLower(slot, 0);
        qmsrch::ListCreateLower(slot, 0);
        if (!slot.records.empty()) qmsrch::ListCreateUpper(slot, slot.records.size() - 1);
    }
    qmsrch::AddrListSlot exact;
    const int e = qmsrch::ExactNameSearch(exact, text);
    if (e > 0 && static_cast<std::size_t>(e) != exact.records.size()) __builtin_trap();
    CheckInStep(exact);
    return 0;
}
