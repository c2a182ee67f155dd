// No exception leaves the engine through a C export: with memory running out inside an export,
// the host gets the export's failure answer and the engine stays usable.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "ovmapctrl/map.h"
#include "ovmapctrl/server.h"
#include "ovmapctrl/source.h"
#include "platform/win.h"

namespace {

std::atomic<bool> g_outOfMemory{false};

void* Allocate(std::size_t n) {
    if (g_outOfMemory.load()) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

// Memory runs out while it lives.
struct OutOfMemory {
    OutOfMemory() { g_outOfMemory = true; }
    ~OutOfMemory() { g_outOfMemory = false; }
};

}  // namespace

// The address sanitizer keeps allocations of its own, which the libraries of the process share:
// the failing allocator replaces them only in builds without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCanFailAllocations = false;
#else
constexpr bool kCanFailAllocations = true;
void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

TEST(ExportGuard, ExportsAnswerFailureWhenMemoryRunsOut) {
    if (!kCanFailAllocations) GTEST_SKIP() << "allocations cannot be made to fail under the sanitizer";
    // Paths too long for a string without memory of its own.
    const std::string path = "C:\\" + std::string(120, 'D');
    const std::string url = "https://127.0.0.1/" + std::string(120, 'u');
    int setPath = -1, checkPath = -1, setUrl = -1;
    {
        OutOfMemory oom;
        setPath = OVMapSetPath(path.c_str());
        checkPath = OVMapCheckPath(path.c_str());
        setUrl = OVMapSetServerURL(url.c_str());
    }
    EXPECT_EQ(setPath, 0);
    EXPECT_EQ(checkPath, 0);
    EXPECT_EQ(setUrl, 0);

    // A map made without memory fails, and one made afterwards works.
    plat::WNDCLASS wc;
    wc.lpfnWndProc = [](plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
        return plat::DefWindowProc(h, m, w, l);
    };
    wc.lpszClassName = "ExportGuardHost";
    plat::RegisterClass(wc);
    plat::HWND window = plat::CreateWindow("ExportGuardHost", "", plat::WS_VISIBLE, 0, 0, 64, 48,
                                           nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    int id = -2;
    {
        OutOfMemory oom;
        id = OVMapSetWindow(window);
    }
    EXPECT_LE(id, 0);
    id = OVMapSetWindow(window);
    ASSERT_GT(id, 0);
    int refresh = -1, download = -1;
    {
        OutOfMemory oom;
        refresh = OVMapRefresh(id);
        download = OVMapStartDownload(id, window, 0x1403, 0);
    }
    EXPECT_EQ(download, 0);
    EXPECT_TRUE(refresh == 0 || refresh == 1);
    EXPECT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(OVMapDeleteLayer(id), 1);
    plat::DestroyWindow(window);
}

}  // namespace
