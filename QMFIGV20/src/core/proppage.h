// The figure control's property page "General": a registered class whose page holds no
// settings, so that a container's property frame shows its caption and it changes nothing.
#pragma once

#include <string>

#include "platform/proppage.h"
#include "platform/server.h"

namespace qmfig {

inline constexpr const char* kProgIdPropPage = "QMFIG.QMFIGPropPage.1";
inline constexpr plat::CLSID kClsidPropPage = plat::Guid("{6B1F3A24-8C4D-4E57-9A31-2D7E5C0B4F10}");
// The page's size in pixels (250 x 62 dialog units of the 9-point page font).
inline constexpr plat::Size kPropPageSize{375, 101};

class CQMFIGPropPage final : public plat::PropertyPage {
public:
    static plat::IUnknown* CreateInstance();
    // The page class for the library's class table.
    static plat::ClassDef Class();

protected:
    std::string PageTitle() const override;
    plat::Size PageSize() const override { return kPropPageSize; }
    bool CreatePageWindow(plat::HWND parent) override;
    void DestroyPageWindow() override;
    plat::HWND PageWindow() const override { return window_; }
    plat::HWND PageItem(int) const override { return nullptr; }  // no settings

private:
    CQMFIGPropPage() = default;
    ~CQMFIGPropPage() override;
    plat::HWND window_ = nullptr;
};

}  // namespace qmfig
