// The clipboard store: opening by one window at a time, blocks owned once placed, freed when
// emptied or replaced.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/clipboard.h"

using namespace plat;

namespace {

HWND Fake(std::uintptr_t v) { return reinterpret_cast<HWND>(v); }

HGLOBAL Text(const char* s) {
    HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, std::strlen(s) + 1);
    std::memcpy(GlobalLock(m), s, std::strlen(s) + 1);
    GlobalUnlock(m);
    return m;
}

std::string Read(HGLOBAL m) {
    std::string s(static_cast<const char*>(GlobalLock(m)));
    GlobalUnlock(m);
    return s;
}

}  // namespace

TEST(Clipboard, OneWindowAtATime) {
    const HWND a = Fake(0x1000), b = Fake(0x2000);
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_TRUE(OpenClipboard(a));  // again by the same window
    EXPECT_EQ(GetOpenClipboardWindow(), a);
    EXPECT_FALSE(OpenClipboard(b));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
    EXPECT_TRUE(OpenClipboard(b));
    EXPECT_TRUE(CloseClipboard());
}

// Placed blocks belong to the clipboard: replacing a format or emptying frees them (their
// handles go stale); what a reader gets stays there after the clipboard is closed.
TEST(Clipboard, BlocksAreOwnedAndFreed) {
    const HWND a = Fake(0x1000);
    HGLOBAL first = Text("first");
    EXPECT_EQ(SetClipboardData(CF_DIB, first), nullptr);  // not open: still the caller's
    EXPECT_GT(GlobalSize(first), 0u);

    ASSERT_TRUE(OpenClipboard(a));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_DIB, first), first);
    HGLOBAL unformatted = Text("x");
    EXPECT_EQ(SetClipboardData(0, unformatted), nullptr);
    GlobalFree(unformatted);
    HGLOBAL text = Text("text");
    EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
    HGLOBAL second = Text("second");
    EXPECT_EQ(SetClipboardData(CF_DIB, second), second);
    EXPECT_EQ(GlobalSize(first), 0u);  // freed
    ASSERT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_EQ(Read(GetClipboardData(CF_DIB)), "second");
    EXPECT_EQ(Read(GetClipboardData(CF_TEXT)), "text");
    EXPECT_EQ(GetClipboardData(2), nullptr);

    EXPECT_FALSE(EmptyClipboard());  // not open
    ASSERT_TRUE(OpenClipboard(a));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GlobalSize(second), 0u);
    EXPECT_EQ(GlobalSize(text), 0u);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_EQ(SetClipboardData(CF_DIB, second), nullptr);  // a stale handle
    EXPECT_TRUE(CloseClipboard());
}
