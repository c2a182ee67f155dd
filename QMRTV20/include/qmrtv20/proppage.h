// The route control's property page "General": a registered class whose page holds no fields,
// so that a container's property frame shows its caption and it changes nothing.
#pragma once

#include <string>

#include "platform/dispatch.h"
#include "platform/dlg.h"
#include "platform/proppage.h"

namespace qmrt {

// The page's dialog resource (the process's resource table is shared by every control library).
inline constexpr int kPropPageDialog = 4200;
inline constexpr plat::IID kIidPropPage = plat::Guid("{9C4E2B17-5A7D-4F31-8E62-1B3D7A0C5E20}");

class CQMRT20PropPage final : public plat::PropertyPage {
public:
    static plat::IUnknown* CreateInstance();
    static const plat::DispatchTable& Table();

    // The caption from the string table (CP932).
    std::string Caption() const;
    // The page's window, a child of parent; false when it cannot be made.
    bool Create(plat::HWND parent) { return page_.Create(parent); }
    void Destroy() { page_.Destroy(); }
    plat::HWND hwnd() const { return page_.hwnd(); }

protected:
    const plat::DispatchTable& DispTable() const override { return Table(); }
    std::string PageTitle() const override { return Caption(); }
    plat::Size PageSize() const override;
    bool CreatePageWindow(plat::HWND parent) override { return Create(parent); }
    void DestroyPageWindow() override { Destroy(); }
    plat::HWND PageWindow() const override { return hwnd(); }
    plat::HWND PageItem(int id) const override { return page_.Item(id); }

private:
    CQMRT20PropPage();
    ~CQMRT20PropPage() override;
    plat::Dialog page_;
};

}  // namespace qmrt
