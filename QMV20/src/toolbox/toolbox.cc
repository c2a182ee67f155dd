// The toolbox dialog: its resources, arrow pictures, layout, placement and the messages of its
// buttons and scale list.
#include "toolbox.h"

#include <mutex>

#include "../core/dialog_builder.h"
#include "ovmapctrl/map.h"
#include "platform/dispatch.h"
#include "platform/text.h"
#include "qmv20/qmv20ctrl.h"
#include "toolbox_images.h"

namespace qmv20 {
namespace {

using namespace plat;

// Ties a button's id to its place in the dialog, its three pictures and the direction number given
// to ScrollMove.
struct Arrow {
    int id;
    int x, y;
    int bitmaps[3];  // normal, pressed, disabled
    int direction;
};
// Directions run clockwise from 0 at the top: 202 is up (0), 205 right (2), 207 down (4), 204 left
// (6). The places 20, 49 and 78 lie one side length of 29 apart, so the buttons touch and leave
// the middle square at (49, 39) free.
constexpr Arrow kArrows[] = {
    {201, 20, 10, {222, 223, 224}, 7}, {202, 49, 10, {205, 206, 207}, 0},
    {203, 78, 10, {218, 219, 221}, 1}, {204, 20, 39, {215, 216, 217}, 6},
    {205, 78, 39, {211, 212, 214}, 2}, {206, 20, 68, {228, 229, 230}, 5},
    {207, 49, 68, {208, 209, 210}, 4}, {208, 78, 68, {225, 226, 227}, 3},
};
// Also the width and height of the letter pictures, so a row in kToolboxImages needs at least 29
// letters and a picture 29 rows.
constexpr int kArrowSide = 29;

// The position of a text is the engine's scale step. "1/5万" stands at index 8, so choosing it
// calls SetMapScale(8). Reordering the texts would select wrong scales.
const char* const kScaleTexts[kScaleSteps] = {
    "1/1280万", "1/640万", "1/320万", "1/160万", "1/80万", "1/40万", "1/20万", "1/10万",
    "1/5万", "1/2万5千", "1/1万2千5百", "1/6千2百", "1/3千", "1/2千5百", "1/2千", "1/1千5百",
    "1/1千"};

}  // namespace

void AddToolboxResources() {
    static std::once_flag once;
    // Runs once per process, so several controls don't register the dialog and the menu again.
    std::call_once(once, [] {
        DialogBuilder d = DialogBuilder::Modal(kToolboxDialog, "ﾂｰﾙﾎﾞｯｸｽ", kPGothicFont, 270, 150);
        d.ExStyle(WS_EX_TOOLWINDOW);
        for (const Arrow& a : kArrows)
            d.Item(a.id, kButtonClass, "", BS_OWNERDRAW, a.x, a.y, kArrowSide, kArrowSide);
        d.Item(kIdScaleList, kComboBoxClass, "", CBS_DROPDOWNLIST | WS_TABSTOP, 10, 100, 107, 175);
        const char* names[] = {"ﾏｸﾛﾏｯﾌﾟ", "FIND", "ｶﾗｰ設定", "印刷"};
        // The ids count up from kIdMacroMap in the order of the names, so the other button ids
        // must follow that order. The buttons all start at 0, 0 and get their places in
        // OnInitDialog and LayoutToolBox.
        for (int i = 0; i < 4; ++i)
            d.Item(kIdMacroMap + i, kButtonClass, names[i], BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 60,
                   23);
        d.Add();

        // Menu 245: its first submenu's first submenu holds the scale steps.
        MenuItem steps{0, Sjis("縮尺"), {}};
        // OnInitDialog fills the scale list from this submenu, so the order here becomes the order
        // of the list.
        for (int i = 0; i < kScaleSteps; ++i) {
            steps.submenu.push_back(MenuItem{0x8000 + i, Sjis(kScaleTexts[i]), {}});
        }
        MenuResource m;
        m.id = kScaleMenu;
        m.items.push_back(MenuItem{0, Sjis("表示"), {std::move(steps)}});
        AddMenuResource(std::move(m));
    });
}

// Turns rows of letters into a picture, one letter per pixel. The rows aren't checked, so each
// must hold at least width letters. If the picture can't be created, the empty one is returned.
Dib LetterPicture(const char* const* rows, int width, int height) {
    Dib d = Dib::Create(width, height);
    if (!d) return d;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Light grey for any letter not listed below.
            std::uint32_t px = 0xC0C0C0;
            switch (rows[y][x]) {
                case 'W': px = 0xFFFFFF; break;
                case 'D': px = 0x404040; break;
                case 'P': px = 0xA0A0A0; break;
                case 'K': px = 0x000000; break;
                case 'G': px = 0x808080; break;
                default: break;
            }
            d.SetPixel(x, y, px);
        }
    }
    return d;
}

// An id that isn't in the table gives an empty picture.
Dib ToolboxBitmap(int resourceId) {
    for (const ToolboxImage& img : kToolboxImages) {
        if (img.resourceId == resourceId) return LetterPicture(img.rows, kArrowSide, kArrowSide);
    }
    return Dib();
}

// Item 206 gives 5, for example. An id that is no arrow comes back unchanged.
std::int32_t ToolBoxDlg::Direction(int item) {
    for (const Arrow& a : kArrows)
        if (a.id == item) return a.direction;
    return item;
}

bool ToolBoxDlg::OnInitDialog() {
    Rect r{};
    GetWindowRect(hwnd(), &r);
    MoveWindow(hwnd(), r.left, r.top, 270, 150, true);
    for (const Arrow& a : kArrows) {
        auto* b = ItemControl<Button>(a.id);
        if (b == nullptr) return false;
        // The third picture is left empty; the disabled one goes in fourth place.
        b->SetImages(ToolboxBitmap(a.bitmaps[0]), ToolboxBitmap(a.bitmaps[1]), Dib(),
                     ToolboxBitmap(a.bitmaps[2]));
        b->SetAutoRepeat(kScrollRepeatMs);
        MoveWindow(Item(a.id), a.x, a.y, kArrowSide, kArrowSide, true);
    }
    auto* list = ItemControl<ComboBox>(kIdScaleList);
    const MenuResource* menu = FindMenuResource(kScaleMenu);
    // Each level is checked before it is indexed, since the loop below reads the first submenu of
    // the first item.
    if (list == nullptr || menu == nullptr || menu->items.empty() ||
        menu->items[0].submenu.empty()) {
        return false;
    }
    for (const MenuItem& it : menu->items[0].submenu[0].submenu) {
        list->Add(it.text.substr(0, 256));
    }
    MoveWindow(Item(kIdScaleList), 10, 100, 107, 175, true);
    MoveWindow(Item(kIdMacroMap), 120, 23, 60, 23, true);
    MoveWindow(Item(kIdFind), 190, 23, 60, 23, true);
    MoveWindow(Item(kIdSetMap), 120, 60, 60, 23, true);
    MoveWindow(Item(kIdPrint), 190, 60, 60, 23, true);
    return true;
}

// Brings the toolbox in line with the map's scale and the four switches: it hides all buttons,
// places the enabled ones by their number, shows them and fits the width. Before the window exists
// it does nothing.
void ToolBoxDlg::LayoutToolBox() {
    if (hwnd() == nullptr) return;
    SelectScale(OVMapGetScale(ctrl_.MapId()));
    const auto& p = ctrl_.props();
    // In the order the layout takes them.
    struct Slot {
        int id;
        bool on;
    } order[] = {{kIdMacroMap, p.macroMapEnabled}, {kIdFind, p.findEnabled},
                 {kIdPrint, p.printEnabled}, {kIdSetMap, p.setEnabled}};
    int n = 0;
    for (const Slot& s : order) {
        // All are hidden first and shown only after they are placed, so none is seen moving.
        ShowWindow(Item(s.id), SW_HIDE);
        n += s.on;
    }
    auto place = [&](int id, int x, int y) { MoveWindow(Item(id), x, y, 60, 23, true); };
    std::vector<int> on;
    for (const Slot& s : order)
        if (s.on) on.push_back(s.id);
    if (n == 1) {
        place(on[0], 120, 40);
    } else if (n == 2) {
        // Two buttons stand one above the other in the order of the slots. With print and settings
        // enabled, print is at y 23 and settings at y 60.
        place(on[0], 120, 23);
        place(on[1], 120, 60);
    } else if (n == 3 && p.macroMapEnabled) {
        place(kIdMacroMap, 120, 13);
        // With the macro map on top, find comes second when enabled, else print, and the one left
        // over goes last. With find off, the column is macro map, print, settings.
        int second = p.findEnabled ? kIdFind : kIdPrint;
        place(second, 120, 42);
        for (int id : on)
            if (id != kIdMacroMap && id != second) place(id, 120, 71);
    } else if (n == 3) {
        // Three without the macro map can only be these three, so their places are fixed.
        place(kIdPrint, 120, 13);
        place(kIdSetMap, 120, 42);
        place(kIdFind, 120, 71);
    } else if (n == 4) {
        place(kIdMacroMap, 120, 23);
        place(kIdFind, 190, 23);
        place(kIdSetMap, 120, 60);
        place(kIdPrint, 190, 60);
    }
    for (int id : on) ShowWindow(Item(id), SW_SHOW);
    Rect r{};
    GetWindowRect(hwnd(), &r);
    // The arrows end at x 107, so 132 is enough without buttons. One column ends at 180 and gets
    // 195; the two columns of four buttons end at 250 and get 270.
    MoveWindow(hwnd(), r.left, r.top, n == 0 ? 132 : n == 4 ? 270 : 195, 150, true);
}

void ToolBoxDlg::SelectScale(std::int32_t step) {
    // The step is used directly as the list position.
    if (auto* list = ItemControl<ComboBox>(kIdScaleList)) list->Select(step);
}

void ToolBoxDlg::Show(bool show) {
    if (hwnd() == nullptr) return;
    if (!show) {
        ShowWindow(hwnd(), SW_HIDE);
        return;
    }
    // A toolbox already on screen isn't placed again, so it stays where the user dragged it.
    if (IsWindowVisible(hwnd())) return;
    Rect r{};
    GetWindowRect(hwnd(), &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const Rect& a = kWorkArea;
    int x = 0, y = 0;
    switch (ctrl_.props().toolboxPoint) {
        // Point 0 centres, 1 is top left, 2 bottom left, 3 top right and 4 bottom right. A 270 x
        // 150 toolbox centred in an area from (0, 0) to (1920, 1040) lands at (825, 445).
        case 0: x = (a.left + a.right - w) / 2; y = (a.top + a.bottom - h) / 2; break;
        case 1: x = a.left; y = a.top; break;
        case 2: x = a.left; y = a.bottom - h; break;
        case 3: x = a.right - w; y = a.top; break;
        case 4: x = a.right - w; y = a.bottom - h; break;
        default: break;
    }
    MoveWindow(hwnd(), x, y, w, h, true);
    ShowWindow(hwnd(), SW_SHOW);
    // Posted, so the enabled state is matched to the control's window only after this call has
    // returned to the message loop.
    PostMessage(hwnd(), WM_TOOLBOX_ENABLESYNC, 0, 0);
}

void ToolBoxDlg::Report(const std::exception& e) {
    MessageBox(hwnd(), e.what(), "", MB_OK | MB_ICONEXCLAMATION);
}

bool ToolBoxDlg::OnCommand(int id, int code, HWND control) {
    HWND self = hwnd();
    if (id >= kIdArrowFirst && id <= kIdArrowLast) {
        if (code == BN_PUSHED) SendMessage(self, WM_SCROLLBTN_START, static_cast<WPARAM>(id), 0);
        else if (code == BN_REPEAT) SendMessage(self, WM_SCROLLBTN_STEP, static_cast<WPARAM>(id), 0);
        else if (code == BN_UNPUSHED) {
            // Takes the focus off the arrow once it is released.
            SetFocus(self);
            SendMessage(self, WM_SCROLLBTN_END, static_cast<WPARAM>(id), 0);
        }
        return true;
    }
    try {
        if (id == kIdPrint && code == BN_CLICKED) {
            ctrl_.PrintMap();  // a failure stays in the last-error record
            return true;
        }
        if (id == kIdMacroMap && code == BN_CLICKED) {
            ctrl_.ShowMacroMap();
            return true;
        }
        if (id == kIdFind && code == BN_CLICKED) {
            ctrl_.ShowFind(Sjis("駅"));
            return true;
        }
        if (id == kIdSetMap && code == BN_CLICKED) {
            ctrl_.ShowSetMap();
            return true;
        }
        if (id == kIdScaleList && code == CBN_SELCHANGE) {
            auto* list = ItemControl<ComboBox>(kIdScaleList);
            // The selection is negative when nothing is chosen, which is no valid step.
            if (list != nullptr && list->Selection() >= 0) {
                ctrl_.SetMapScale(list->Selection());
                ctrl_.InvalidateControl();
            }
            return true;
        }
    } catch (const AutomationError& e) {
        // The error is shown here and the command counts as handled, so the exception doesn't
        // leave the message handler.
        Report(e);
        return true;
    }
    if (id == IDOK || id == IDCANCEL) return true;  // Enter and Esc leave the toolbox open
    return Dialog::OnCommand(id, code, control);
}

// A press alone moves nothing; each repeat scrolls one step, and the release redraws the control.
LRESULT ToolBoxDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_SCROLLBTN_START:
            return 0;
        case WM_SCROLLBTN_STEP:
            ctrl_.ScrollMove(Direction(static_cast<int>(wp)));
            return 0;
        case WM_SCROLLBTN_END:
            ctrl_.InvalidateControl();
            return 0;
        case WM_TOOLBOX_ENABLESYNC:
            EnableWindow(hwnd(), IsWindowEnabled(ctrl_.Window()));
            return 0;
        case WM_CLOSE:
            // Closing only hides the window, so Show can bring the same dialog back.
            // GetToolboxVisible notices the hidden window later.
            ShowWindow(hwnd(), SW_HIDE);
            return 0;
        default:
            return Dialog::OnMessage(msg, wp, lp);
    }
}

}  // namespace qmv20

// ---- The control's toolbox properties -----------------------------------------------------

namespace qmv20 {

using namespace plat;

// The toolbox shows only once it has an owner, the control's window.
bool CQMV20Ctrl::GetToolboxVisible() {
    // The user can close the toolbox without the property being told, so a hidden window turns it
    // off at the next read. Outside user mode or without an owner, hidden is normal and the stored
    // value stands.
    if (AmbientUserMode() && toolbox_ && GetOwner(toolbox_->hwnd()) != nullptr &&
        !IsWindowVisible(toolbox_->hwnd())) {
        p_.toolboxVisible = false;
    }
    return p_.toolboxVisible;
}

void CQMV20Ctrl::SetToolboxVisible(bool v) {
    // There is no early return for an equal value: after the user has closed the toolbox the
    // stored value may still be true, and setting true must show it again.
    p_.toolboxVisible = v;
    if (AmbientUserMode() && toolbox_ && GetOwner(toolbox_->hwnd()) != nullptr) toolbox_->Show(v);
    SetModifiedFlag();
}

void CQMV20Ctrl::SetToolboxPoint(std::int32_t v) {
    // A new point moves nothing at once; Show uses it the next time the hidden toolbox appears.
    if (v == p_.toolboxPoint) return;
    if (v < 0 || v > 4) ThrowAutomationError(kScInvalidPropertyValue);
    p_.toolboxPoint = v;
    SetModifiedFlag();
}

void CQMV20Ctrl::SetToolboxSwitch(bool& field, bool v) {
    if (field == v) return;
    // The field belongs to p_, which LayoutToolBox reads, so it must be set before the layout
    // runs.
    field = v;
    if (toolbox_) toolbox_->LayoutToolBox();
    SetModifiedFlag();
}

void CQMV20Ctrl::SetMacroMapEnabled(bool v) { SetToolboxSwitch(p_.macroMapEnabled, v); }
void CQMV20Ctrl::SetFindEnabled(bool v) { SetToolboxSwitch(p_.findEnabled, v); }
void CQMV20Ctrl::SetPrintEnabled(bool v) { SetToolboxSwitch(p_.printEnabled, v); }
void CQMV20Ctrl::SetSetEnabled(bool v) { SetToolboxSwitch(p_.setEnabled, v); }

void CQMV20Ctrl::OnAmbientPropertyChange(DISPID id) {
    if (id == DISPID_AMBIENT_USERMODE && toolbox_) {
        // Reads the stored value, not GetToolboxVisible: on entering user mode the toolbox is
        // still hidden, and the getter would take that for closed and turn the property off.
        // Leaving user mode hides the toolbox but keeps the value.
        toolbox_->Show(AmbientUserMode() && GetOwner(toolbox_->hwnd()) != nullptr &&
                       p_.toolboxVisible);
    }
    Control::OnAmbientPropertyChange(id);
}

}  // namespace qmv20
