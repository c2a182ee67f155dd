// Device contexts over the windows' pixel buffers.
#include "platform/dib.h"
#include "win_internal.h"

namespace plat {

using namespace win_detail;

Dc* GetDC(HWND h) {
    std::shared_ptr<PixelBuffer> pixels;
    {
        auto& reg = Reg();
        std::lock_guard lk(reg.m);
        auto w = FindLocked(h);
        if (!w) return nullptr;
        // The shared pointer keeps this buffer alive once the lock is released. If MoveWindow
        // gives the window a new buffer meanwhile, the context still draws into the old one.
        pixels = w->pixels;
    }
    // A window with a zero side has no pixels to wrap, so it gets no context.
    if (pixels->width <= 0 || pixels->height <= 0) return nullptr;
    Dib target = Dib::Wrap(pixels->words.data(), pixels->width, pixels->height,
                           pixels->width * 4);
    if (!target) return nullptr;
    std::unique_ptr<Dc> dc = Dc::CreateOnDib(target);
    if (!dc) return nullptr;
    Dc* raw = dc.get();
    auto& reg = Reg();
    std::lock_guard lk(reg.m);
    reg.dcs.emplace(raw, DcRecord{h, std::move(pixels), std::move(dc)});
    return raw;
}

int ReleaseDC(HWND h, Dc* dc) {
    DcRecord record;
    {
        auto& reg = Reg();
        std::lock_guard lk(reg.m);
        auto it = reg.dcs.find(dc);
        if (it == reg.dcs.end() || it->second.hwnd != h) return 0;
        // Moving the record out means the context and pixels are destroyed on return, after the
        // lock is released, rather than inside the erase.
        record = std::move(it->second);
        reg.dcs.erase(it);
    }
    return 1;  // the context goes first, then (unless the window still has them) its pixels
}

Dc* BeginPaint(HWND h, PAINTSTRUCT* ps) {
    if (ps == nullptr || !IsWindow(h)) return nullptr;
    *ps = PAINTSTRUCT{};
    GetUpdateRect(h, &ps->rcPaint, false);
    ps->fErase = false;
    // The update rectangle has to be read before this call, because validating the whole window
    // clears it.
    ValidateRect(h, nullptr);
    ps->hdc = GetDC(h);
    if (ps->hdc && !ps->rcPaint.IsEmpty()) ps->hdc->IntersectClipRect(ps->rcPaint);
    return ps->hdc;
}

bool EndPaint(HWND h, const PAINTSTRUCT* ps) {
    if (ps == nullptr || ps->hdc == nullptr) return false;
    return ReleaseDC(h, ps->hdc) != 0;
}

}  // namespace plat
