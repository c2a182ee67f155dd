// The route engine's error record: the implementation.
#include "request/rte_error.h"

#include <cstdio>
#include <string>

#include "platform/text.h"

namespace rte {

namespace {

// Keeps the first error of a calculation in one process-wide record and passes two kinds of
// failure on as text. The section number must be set before an error is recorded, because the
// message is written at once.
struct ErrorRecord {
    std::uint16_t code = 0;
    std::uint16_t recorded = 0;  // the first-error flag
    std::uint16_t section = 0;
};

ErrorRecord g_error;
RteErrorLogHook g_log = nullptr;

void WriteMessage(const char* utf8Format, std::uint16_t section) {
    if (g_log == nullptr) return;
    char line[128];
    // Bounded by the buffer: a longer text would be cut, still ending in a NUL.
    std::snprintf(line, sizeof line, utf8Format, static_cast<int>(section));
    g_log(plat::Sjis(line));
}

}  // namespace

void RteSetError(std::uint16_t code, std::uint32_t /*a*/, std::uint32_t /*b*/) {
    if (g_error.recorded) return;
    g_error.recorded = 1;
    g_error.code = code;
    if (code == kErrEndUnreachable) {
        WriteMessage("経路区間 %d のＤ点リンクに進入できません\n", g_error.section);
    } else if (code == kErrStartUnleavable) {
        WriteMessage("経路区間 %d のＯ点リンクから退出できません\n", g_error.section);
    }
}

void RteResetError() {
    // The section number and the log hook survive a reset.
    g_error.code = 0;
    g_error.recorded = 0;
}

std::uint16_t RteGetError() { return g_error.code; }

void RteSetErrorSection(std::uint16_t section) { g_error.section = section; }

void RteSetErrorLog(RteErrorLogHook hook) { g_log = hook; }

}  // namespace rte
