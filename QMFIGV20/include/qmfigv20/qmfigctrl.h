// The figure control: an ordered list of figures (index 0 the bottom one) that it shows in every
// map view linked to it, and the server module of libQMFIGV20.so.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/control.h"
#include "platform/server.h"
#include "qmfigv20/figures.h"
#include "qmfigv20/linkdriver.h"

namespace qmfig {

inline constexpr const char* kProgId = "QMFIG.QMFIGVCtrl.1";
inline constexpr plat::CLSID kClsidQMFIG = plat::Guid("{6B1F3A20-8C4D-4E57-9A31-2D7E5C0B4F10}");
inline constexpr plat::GUID kLibidQMFIG = plat::Guid("{6B1F3A21-8C4D-4E57-9A31-2D7E5C0B4F10}");
inline constexpr plat::IID kIidDQMFIG = plat::Guid("{6B1F3A22-8C4D-4E57-9A31-2D7E5C0B4F10}");
inline constexpr plat::IID kIidDQMFIGEvents = plat::Guid("{6B1F3A23-8C4D-4E57-9A31-2D7E5C0B4F10}");
inline constexpr std::uint32_t kMiscStatus = 0x20591;

inline constexpr const char* kTextFigure = "図形オブジェクトの値が不正です。";
inline constexpr const char* kTextRegistered = "指定した値は既に登録されています。";

// Event ids.
inline constexpr plat::DISPID kEventFigClick = 1;
inline constexpr plat::DISPID kEventFigDblClick = 2;
inline constexpr plat::DISPID kEventFigClickR = 3;
inline constexpr plat::DISPID kEventFigDblClickR = 4;

class CQMFIGCtrl : public plat::Control {
public:
    CQMFIGCtrl();
    static plat::IUnknown* CreateInstance() { return plat::CreateControl<CQMFIGCtrl>(); }
    static const plat::DispatchTable& Table();
    static const plat::EventTable& EventTableOf();

    // ---- _DQMFIG ----
    bool GetInMapActionEnabled() { return inMapActionEnabled_; }
    void SetInMapActionEnabled(bool v);
    bool GetInMapVisible() { return inMapVisible_; }
    void SetInMapVisible(bool v);
    plat::Variant GetLinkMap();
    void SetLinkMap(plat::IDispatch* map);
    std::int32_t AddFigure(plat::IDispatch* fig);
    bool CheckFigure(plat::IDispatch* src, plat::IDispatch* dest);
    std::int32_t HitCheckFigure(const plat::Bstr& x, const plat::Bstr& y);
    void ClearFigure();
    void DeleteLinkMap(plat::IDispatch* map);
    bool FigClickL(std::int32_t figId, const plat::Bstr& x, const plat::Bstr& y);
    bool FigClickR(std::int32_t figId, const plat::Bstr& x, const plat::Bstr& y);
    bool FigDblClickL(std::int32_t figId, const plat::Bstr& x, const plat::Bstr& y);
    bool FigDblClickR(std::int32_t figId, const plat::Bstr& x, const plat::Bstr& y);
    std::int32_t GetFigureCount() { return static_cast<std::int32_t>(figures_.size()); }
    void GetIconSize(std::int32_t* x, std::int32_t* y);
    void MoveFigure(std::int32_t index, std::int32_t prevIndex);
    void MoveFigureBottom(std::int32_t index);
    void MoveFigureTop(std::int32_t index);
    void RemoveFigure(std::int32_t index);
    void SetIconSize(std::int32_t x, std::int32_t y);
    bool SetLayerID(plat::IDispatch* map, std::int32_t layer);
    bool DetailMove(std::int32_t figId, std::int32_t x, std::int32_t y);
    void AboutBox();
    // Figure files; a message box and false when the file cannot be opened, read or written.
    bool LoadVkitFigureFile(const plat::PathText& fileName);
    bool LoadFigureFile(const plat::PathText& fileName);
    bool SaveFigureFile(const plat::PathText& fileName);
    plat::Variant GetFigList(std::int32_t index);
    void SetFigList(std::int32_t index, plat::Variant v);

    // ---- What the figures use ----
    // Puts a figure at the top and sends it to every map; its new index.
    std::int32_t AttachFigure(C_Fig* fig, bool redraw);
    // Sends a changed figure to every map with that redraw mode.
    void ResendFigure(std::int32_t mode, C_Fig* fig);
    void RedrawLinkedMaps();
    std::int32_t IconCx() const { return iconCx_; }
    std::int32_t IconCy() const { return iconCy_; }
    const std::vector<std::shared_ptr<CLinkMapDriver>>& Links() const { return links_; }

protected:
    ~CQMFIGCtrl() override;
    const plat::DispatchTable& DispTable() const override { return Table(); }
    const plat::EventTable& Events() const override { return EventTableOf(); }
    const plat::TypeInfo* ClassInfo() const override;
    std::uint32_t MiscStatus() const override { return kMiscStatus; }
    void DoPropExchange(plat::PropExchange& px) override;
    bool OnSetExtent(plat::Size& size) override;
    // At design time: the control's emblem at the top-left corner; nothing at run time.
    void OnDraw(plat::Dc& dc, const plat::Rect& bounds, const plat::Rect& invalid) override;

private:
    std::size_t At(std::int32_t index) const;
    CLinkMapDriver* FindLink(plat::IDispatch* map) const;
    bool Linked(const CLinkMapDriver* l) const;
    // The index of the figure with that id; -1 when none.
    std::int32_t IndexOfId(std::int32_t figId) const;
    bool Click(plat::DISPID event, std::int32_t figId, const plat::Bstr& x, const plat::Bstr& y);
    // Sends a block on every link.
    template <class F>
    void ForLinks(F f);
    // Takes a figure out of the list: owner and id cleared, the list's reference released.
    void Detach(plat::ComPtr<C_Fig> fig);

    std::vector<std::shared_ptr<CLinkMapDriver>> links_;
    std::int32_t iconCx_ = 16;
    std::int32_t iconCy_ = 16;
    std::int32_t lastId_ = 0;
    std::vector<plat::ComPtr<C_Fig>> figures_;
    bool inMapActionEnabled_ = false;
    bool inMapVisible_ = true;
};

const plat::TypeLibInfo& TypeLib();
const plat::ServerModule& Module();

}  // namespace qmfig
