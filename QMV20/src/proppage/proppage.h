// The property pages of the map view control: page 200 (behaviour switches), page 201 (centre,
// home and scroll width) and page 202 (the user pictures), and the page classes through which a
// container's property frame shows them. Pages 200 and 201 bind their items to properties of the
// edited objects by name; page 202 edits the control's picture list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/dispatch.h"
#include "platform/dlg.h"
#include "platform/server.h"

namespace qmv20 {

class CQMV20Ctrl;

// Dialog resources and caption strings.
inline constexpr int kPropPage1 = 200;
inline constexpr int kPropPage2 = 201;
inline constexpr int kPropPage3 = 202;
// Page 202's items.
inline constexpr int kIdPictureList = 265;
inline constexpr int kIdPinIconId = 259;
inline constexpr int kIdPictureCount = 260;
inline constexpr int kIdInsertPicture = 249;
inline constexpr int kIdDeletePicture = 250;
// The insert button is offered while fewer pictures than this are listed.
inline constexpr int kMaxListedPictures = 248;
// The first pin icon id of the user pictures.
inline constexpr int kFirstUserPinIcon = 8;

// The pages the control offers, in order: their ProgIDs.
inline constexpr const char* kPropPageProgIds[3] = {"QMV20.QMV20PropPage.1", "QMV20.CQMPage2",
                                                    "QM.CQMPage3"};

// The page classes that a container creates by these class ids (or the ProgIDs above), in
// the same order; each holds its dialog over the objects the container gives it.
inline constexpr plat::CLSID kPropPageClsids[3] = {plat::Guid("{B967AE8E-587D-4974-AD3C-1873E453EB0A}"),
                                                   plat::Guid("{B967AE8F-587D-4974-AD3C-1873E453EB0A}"),
                                                   plat::Guid("{B967AE90-587D-4974-AD3C-1873E453EB0A}")};
// The three page classes for the library's class table.
std::vector<plat::ClassDef> PropPageClasses();
// The pages the control offers, for its coclass.
std::vector<plat::CLSID> PropPageClassIds();

// Adds dialogs 200, 201 and 202 to the process's resources (once).
void AddPropPageResources();

// A property page: a dialog over the objects it edits (references held while it lives).
class C_PropPage : public plat::Dialog {
public:
    C_PropPage(int dialogId, int captionId);
    ~C_PropPage() override;
    // The caption from the string table (CP932).
    std::string Caption() const;
    // The objects the page edits; call before Create.
    void SetObjects(const std::vector<plat::IDispatch*>& objects);
    bool IsPageModified() const { return modified_; }
    // Writes the page's values to every object; false (the page stays modified) when a value
    // cannot be read from its item or an object refuses it, which a message box reports.
    bool Apply();

    bool OnInitDialog() override;
    bool OnCommand(int id, int code, plat::HWND control) override;

protected:
    enum class Kind { kCheck, kText, kInteger };
    struct Binding {
        int item;
        const char* property;
        Kind kind;
    };
    virtual const std::vector<Binding>& Bindings() const;
    void SetPageModified(bool m = true) { modified_ = m; }
    const std::vector<plat::ComPtr<plat::IDispatch>>& Objects() const { return objects_; }

private:
    void Load();
    int captionId_;
    std::vector<plat::ComPtr<plat::IDispatch>> objects_;
    bool modified_ = false;
    bool loading_ = false;
};

class CQMV20PropPage final : public C_PropPage {
public:
    CQMV20PropPage() : C_PropPage(kPropPage1, kPropPage1) {}

protected:
    const std::vector<Binding>& Bindings() const override;
};

class CQMPage2 final : public C_PropPage {
public:
    CQMPage2() : C_PropPage(kPropPage2, kPropPage2) {}

protected:
    const std::vector<Binding>& Bindings() const override;
};

class CQMPage3 final : public C_PropPage {
public:
    CQMPage3() : C_PropPage(kPropPage3, kPropPage3) {}
    ~CQMPage3() override;

    bool OnInitDialog() override;
    bool OnCommand(int id, int code, plat::HWND control) override;
    // The control the page edits: null when no edited object is a live map view control.
    CQMV20Ctrl* Control() const { return ctrl_; }
    void InsertPicture();
    void DeletePicture();

private:
    static plat::LRESULT ListProc(plat::HWND h, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);
    void ShowCounts();
    void PaintList();
    plat::ListBox* List() const;
    CQMV20Ctrl* ctrl_ = nullptr;
    plat::WNDPROC listProc_ = nullptr;
};

}  // namespace qmv20
