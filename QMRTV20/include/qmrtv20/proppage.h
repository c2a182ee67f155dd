// The route control's property page "General": a registered class whose page holds no fields,
// so that it shows its caption and changes nothing.
#pragma once

#include <string>

#include "platform/dispatch.h"
#include "platform/dlg.h"

namespace qmrt {

inline constexpr int kPropPageDialog = 200;
inline constexpr plat::IID kIidPropPage = plat::Guid("{9C4E2B17-5A7D-4F31-8E62-1B3D7A0C5E20}");

class CQMRT20PropPage final : public plat::DispatchObject {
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

private:
    CQMRT20PropPage();
    ~CQMRT20PropPage() override;
    plat::Dialog page_;
};

}  // namespace qmrt
