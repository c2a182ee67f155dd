// The find dialog and its detail dialog.
#include "find_dlg.h"

#include <mutex>

#include "../core/dialog_builder.h"
#include "../core/find_mark_image.h"
#include "../toolbox/toolbox.h"
#include "find_preview_image.h"
#include "ovgdi32.h"
#include "ovmapctrl/map.h"
#include "platform/dc.h"
#include "platform/gdi_objects.h"
#include "platform/modal.h"
#include "platform/picture.h"
#include "platform/text.h"
#include "platform/win.h"

namespace qmv20 {

using namespace plat;

namespace {

// The index is the browser's row number and also the offset from kIdFindKanaRow0, so the order
// must stay in step with the rows that KanaRowFilter knows.
const char* const kKanaCaptions[kKanaRows] = {"あ行", "か行", "さ行", "た行", "な行", "は行",
                                              "ま行", "や行", "ら行", "わ行", "ＡＬＬ"};

// A library that has nothing: every query fails.
class NoFindLibrary : public FindLibrary {
public:
    void SetPath(const std::string&) override {}
    std::optional<std::vector<std::uint8_t>> GetInfo(const std::string&, int*, bool) override {
        return std::nullopt;
    }
    bool ChangeBearing(const std::array<std::uint16_t, 4>&, std::string*, std::string*) override {
        return false;
    }
    std::optional<std::vector<std::uint8_t>> GetDetail(const std::string&) override { return std::nullopt; }
};

FindLibrary& LibraryOf(const FindParams& p) {
    static NoFindLibrary none;
    return p.library != nullptr ? *p.library : none;
}

// The list box's own procedure, and the one in front of it that tells the dialog of a double
// click (after the click's selection) with the list box notification LBN_DBLCLK.
WNDPROC listProc = nullptr;

LRESULT FindListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_LBUTTONDBLCLK) return listProc(h, msg, wp, lp);
    // The double click is passed on as a plain button press, so the selection is settled before
    // the parent hears of it. That press can run dialog code, hence the test that the list box
    // still exists.
    listProc(h, WM_LBUTTONDOWN, wp, lp);
    if (IsWindow(h))
        SendMessage(GetParent(h), WM_COMMAND, MAKEWPARAM(kIdFindList, kLbnDblClk), reinterpret_cast<LPARAM>(h));
    return 0;
}

}  // namespace

void AddFindResources() {
    AddToolboxResources();  // menu 245 with the scale steps
    static std::once_flag once;
    std::call_once(once, [] {
        DialogBuilder d = DialogBuilder::Modal(kFindDialog, "FIND BOX", kGothicFont, 714, 470);
        const UINT button = BS_PUSHBUTTON | WS_TABSTOP;
        d.Item(-1, kStaticClass, "検索項目 ：", 0, 10, 12, 100, 20);
        d.Item(kIdFindGenre, kComboBoxClass, "", CBS_DROPDOWNLIST | WS_TABSTOP, 110, 10, 240, 300);
        d.Item(-1, kStaticClass, "選択項目 ：", 0, 10, 42, 100, 20);
        d.Item(kIdFindLevelLabel, kStaticClass, "", 0, 110, 42, 240, 20);
        // Row r gets id kIdFindKanaRow0 + r and sits 26 units below the one before: row 0 at 80,
        // row 10 at 340. BS_CHECKBOX does not toggle itself, so SelectRowButton() sets the marks.
        for (int r = 0; r < kKanaRows; ++r)
            d.Item(kIdFindKanaRow0 + r, kButtonClass, kKanaCaptions[r], BS_CHECKBOX | WS_TABSTOP,
                   10, 80 + r * 26, 86, 22);
        d.Item(kIdFindList, kListBoxClass, "", LBS_NOTIFY | WS_TABSTOP, 106, 110, 236, 246);
        d.Item(kIdFindScale, kComboBoxClass, "", CBS_DROPDOWNLIST | WS_TABSTOP, 106, 370, 140, 300);
        d.Item(kIdFindPreviewCheck, kButtonClass, "地図ﾌﾟﾚﾋﾞｭｰ", BS_AUTOCHECKBOX | WS_TABSTOP, 256,
               370, 110, 20);
        d.Item(kIdFindPreview, kStaticClass, "", 0, 380, 10, 320, 400);
        d.Item(kIdFindBack, kButtonClass, "＜＜", button, 10, 420, 60, 26);
        d.Item(kIdFindForward, kButtonClass, "＞＞", button, 76, 420, 60, 26);
        d.Item(IDOK, kButtonClass, "位置検索", BS_DEFPUSHBUTTON | WS_TABSTOP, 142, 420, 80, 26);
        d.Item(IDCANCEL, kButtonClass, "ｷｬﾝｾﾙ", button, 228, 420, 60, 26);
        d.Item(kIdFindInfo, kButtonClass, "情報", button, 294, 420, 60, 26);
        d.Add();

        DialogBuilder::Modal(kFindDetailDialog, "詳細情報", kGothicFont, 404, 250)
            .Item(-1, kStaticClass, "選択項目：", 0, 10, 12, 90, 20)
            .Item(kIdDetailLabel, kStaticClass, "", 0, 100, 12, 290, 20)
            .Item(kIdDetailText, kEditClass, "", ES_MULTILINE | ES_READONLY, 10, 40, 384, 150)
            .Item(kIdFindBack, kButtonClass, "＜＜", button, 10, 210, 60, 26)
            .Item(IDOK, kButtonClass, "位置検索", BS_DEFPUSHBUTTON | WS_TABSTOP, 230, 210, 80, 26)
            .Item(IDCANCEL, kButtonClass, "ｷｬﾝｾﾙ", button, 316, 210, 78, 26)
            .Add();
    });
}

// ---- The preview ----------------------------------------------------------------------------

void C_FindMapWnd::DrawMap(Dc& dc) {
    // The base draws the map first so that the mark lies on top of it. When the found point cannot
    // be turned into window coordinates, the map stays without a mark.
    CSubMapBase::DrawMap(dc);
    std::int32_t x = 0, y = 0;
    if (!OVMapBearingToWin(map_, foundX_.c_str(), foundY_.c_str(), &x, &y)) return;
    static const Icon icon = ReadIcon({kFindMarkIcon, sizeof kFindMarkIcon});
    // The icon's upper left corner goes 16 pixels left of and above the point: a point at (100,
    // 80) draws it from (84, 64).
    dc.DrawIcon(x - 16, y - 16, icon);
}

void C_FindMapWnd::OnPaint() {
    // Dragging follows the preview flag at each paint, so the still picture cannot be dragged.
    dragEnabled_ = preview_;
    if (preview_) {
        CSubMapBase::OnPaint();
        return;
    }
    // Without the preview the base's painting is bypassed, so this branch needs its own BeginPaint
    // and EndPaint pair. Leaving out EndPaint would break the paint cycle, which is why a failed
    // picture load still runs down to it.
    PAINTSTRUCT ps{};
    Dc* dc = BeginPaint(hwnd(), &ps);
    if (dc == nullptr) return;
    Rect rc{};
    GetClientRect(hwnd(), &rc);
    // Bitmap 15001 stretched over the area.
    if (HGLOBAL face = OvgdiLoadResourceDIB(kFindPreviewBitmap, sizeof kFindPreviewBitmap)) {
        OvgdiBitmapInfoHeader header{};
        // A DIB stored top-down has a negative biHeight, but the source height must be a plain row
        // count: -400 is passed as 400.
        if (OvgdiGetDIBInfoHeader(face, &header))
            OvgdiStretchDIBits(dc, 0, 0, rc.right, rc.bottom, face, 0, 0, header.biWidth,
                               header.biHeight < 0 ? -header.biHeight : header.biHeight);
        GlobalFree(face);
    }
    EndPaint(hwnd(), &ps);
}

// ---- The find dialog ------------------------------------------------------------------------

C_FindDlg::C_FindDlg(FindParams& params)
    : Dialog(kFindDialog),
      params_(params),
      lib_(LibraryOf(params)),
      browser_(lib_, params.dataDir, params.prefList) {}

bool C_FindDlg::OnInitDialog() {
    // The control's view and fonts are copied into the preview before AttachSubMap() ties it to
    // its window. A failed attach ends the set-up before any list is read.
    map_.scale_ = params_.scale;
    map_.centerX_ = params_.centerX;
    map_.centerY_ = params_.centerY;
    map_.direction_ = params_.direction;
    map_.shadow_ = params_.shadow;
    map_.sourceMap_ = params_.sourceMap;
    map_.textFont_ = params_.textFont;
    map_.pinFont_ = params_.pinFont;
    map_.addressFont_ = params_.addressFont;
    if (!map_.AttachSubMap(Item(kIdFindPreview))) return false;
    Rect whole{}, area{};
    GetWindowRect(hwnd(), &whole);
    GetWindowRect(Item(kIdFindPreview), &area);
    fullWidth_ = whole.right - whole.left;
    previewLeft_ = area.left;
    if (HWND list = Item(kIdFindList)) {
        const auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(list, GWLP_WNDPROC));
        // If FindListProc were saved as its own predecessor, it would call itself without end. The
        // old procedure is stored before the swap because messages are forwarded through listProc
        // from then on.
        if (proc != nullptr && proc != &FindListProc) {
            listProc = proc;
            SetWindowLongPtr(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FindListProc));
        }
    }

    auto* scale = ItemControl<ComboBox>(kIdFindScale);
    const MenuResource* menu = FindMenuResource(kScaleMenu);
    if (scale != nullptr && menu != nullptr && !menu->items.empty() && !menu->items[0].submenu.empty()) {
        // The combo entries are the scale menu's own texts, added in menu order, so the combo
        // index serves directly as the scale step, both for the selection here and for SetScale()
        // later.
        for (const MenuItem& it : menu->items[0].submenu[0].submenu) scale->Add(it.text.substr(0, 256));
        scale->Select(map_.scale_);
    }

    const bool listed = browser_.Open(params_.genre);
    if (auto* genres = ItemControl<ComboBox>(kIdFindGenre)) {
        for (const std::string& g : browser_.Genres()) genres->Add(g);
        genres->Select(browser_.GenreIndex());
    }
    // Open() starts on the "ＡＬＬ" row, and the button is set here to agree with it.
    SelectRowButton(kKanaRowAll);
    // Without genres there is nothing to list: the list stays empty without a message.
    if (!listed && !browser_.Genres().empty()) Failed();
    FillList();
    Update();
    return true;
}

void C_FindDlg::Failed() { MessageBox(hwnd(), Sjis("検索に失敗しました。"), Sjis("エラー"), MB_OK | MB_ICONHAND); }

// Rebuilds the list box from the browser, which has already chosen the entry. Selected() is then
// called directly, as this selection comes from the program and not from a click.
void C_FindDlg::FillList() {
    auto* list = ItemControl<ListBox>(kIdFindList);
    if (list == nullptr) return;
    list->Clear();
    for (const std::string& n : browser_.Items()) list->Add(n);
    list->Select(browser_.Selected());
    Selected();
}

void C_FindDlg::Selected() {
    // The preview moves only for a selected place with a found point. On a list of levels it keeps
    // its centre and is merely repainted.
    if (browser_.CanFind() && !browser_.FoundX().empty()) {
        map_.foundX_ = browser_.FoundX();
        map_.foundY_ = browser_.FoundY();
        map_.SetCenter(browser_.FoundX(), browser_.FoundY());
    }
    PreviewChanged();
}

// The preview flag again and the area repainted; where the user dragged the preview stays.
void C_FindDlg::PreviewChanged() {
    // Both conditions are read afresh: the current list must hold places and the box must be
    // checked. OnPaint() then picks the map or the still picture from this flag.
    map_.preview_ = browser_.Kind() == kFndKindPlace && ItemControl<Button>(kIdFindPreviewCheck) != nullptr &&
                    ItemControl<Button>(kIdFindPreviewCheck)->Checked();
    InvalidateRect(map_.hwnd(), nullptr, true);
    // UpdateWindow paints at once instead of waiting for the message queue to run dry.
    UpdateWindow(map_.hwnd());
}

void C_FindDlg::SelectRowButton(int row) {
    // Every button is set, not just the new one, so exactly the given row ends up checked.
    for (int r = 0; r < kKanaRows; ++r)
        if (auto* b = ItemControl<Button>(kIdFindKanaRow0 + r)) b->SetChecked(r == row);
}

void C_FindDlg::SetLabel() {
    // Shows the innermost opened level, and an empty text at a genre's first level.
    if (auto* label = ItemControl<Static>(kIdFindLevelLabel))
        label->SetText(browser_.Path().empty() ? std::string() : browser_.Path().back().name);
}

void C_FindDlg::Update() {
    EnableWindow(Item(kIdFindBack), browser_.CanBack());
    EnableWindow(Item(kIdFindForward), browser_.CanForward());
    EnableWindow(Item(IDOK), browser_.CanFind());
    EnableWindow(Item(kIdFindInfo), browser_.CanFind());
    Rect whole{};
    GetWindowRect(hwnd(), &whole);
    const int width = browser_.Kind() == kFndKindPlace ? fullWidth_ : previewLeft_;
    // The window is moved only when its width differs, so going from entry to entry within one
    // kind of list does not resize it.
    if (width > 0 && whole.right - whole.left != width)
        MoveWindow(hwnd(), whole.left, whole.top, width, whole.bottom - whole.top, true);
}

// Commands that load another list set `ok` and run on to the shared refresh at the end. The others
// do their own smaller update and return early.
bool C_FindDlg::OnCommand(int id, int code, HWND control) {
    bool ok = true;
    if (id == kIdFindGenre && code == CBN_SELCHANGE) {
        auto* genres = ItemControl<ComboBox>(kIdFindGenre);
        ok = genres != nullptr && browser_.SelectGenre(genres->Selection());
        // The combo has already changed to the user's choice by now, so after a failed query it is
        // set back to the genre the browser still holds.
        if (!ok && genres != nullptr) genres->Select(browser_.GenreIndex());
    } else if (id >= kIdFindKanaRow0 && id < kIdFindKanaRow0 + kKanaRows && code == BN_CLICKED) {
        // The id gives the row directly: 5205 - 5202 is row 3.
        ok = browser_.SelectRow(id - kIdFindKanaRow0);
    } else if (id == kIdFindForward && code == BN_CLICKED) {
        ok = browser_.Forward();
    } else if (id == kIdFindBack && code == BN_CLICKED) {
        ok = browser_.Back();
    } else if (id == kIdFindList && code == LBN_SELCHANGE) {
        // The browser takes the selection first, since Selected() and Update() read the kind,
        // found point and enabled states from it. The list box is not refilled, as its entries
        // have not changed.
        if (auto* list = ItemControl<ListBox>(kIdFindList)) browser_.Select(list->Selection());
        Selected();
        Update();
        return true;
    } else if (id == kIdFindList && code == kLbnDblClk) {
        // "＞＞" on a list of levels, "位置検索" on places, each only while its button is on.
        const int button = browser_.Kind() == kFndKindList ? kIdFindForward : browser_.Kind() == kFndKindPlace ? IDOK : 0;
        // The double click is replayed as a press of the button, so both ways run the same code.
        // The enabled state set by Update() decides whether anything happens.
        if (button != 0 && IsWindowEnabled(Item(button)))
            SendMessage(hwnd(), WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(Item(button)));
        return true;
    } else if (id == kIdFindScale && code == CBN_SELCHANGE) {
        if (auto* scale = ItemControl<ComboBox>(kIdFindScale)) map_.SetScale(scale->Selection());
        PreviewChanged();
        return true;
    } else if (id == kIdFindPreviewCheck && code == BN_CLICKED) {
        PreviewChanged();
        return true;
    } else if (id == kIdFindInfo && code == BN_CLICKED) {
        if (browser_.CanFind()) ShowDetail();
        return true;
    } else {
        return Dialog::OnCommand(id, code, control);
    }
    // The refresh runs after a failure too. The browser has then restored its old row and levels,
    // and redrawing from it brings a clicked kana button and the label back in line with the list
    // shown.
    if (!ok) Failed();
    SelectRowButton(browser_.Row());
    SetLabel();
    FillList();
    Update();
    return true;
}

void C_FindDlg::ShowDetail() {
    // Name and text are handed over as finished strings, so the detail dialog needs no access to
    // the browser.
    C_FindDetailDlg detail(browser_.SelectedName(), browser_.DetailText());
    const int r = detail.DoModal(hwnd());
    // There are three ways out: OK is passed on as this dialog's own OK, "＜＜" returns to the lists
    // with nothing sent, and any other ending cancels the find dialog as well.
    if (r == IDOK) {
        SendMessage(hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    } else if (!detail.Back()) {
        SendMessage(hwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
}

bool C_FindDlg::OnOK() {
    // Without a selected place the answer is false and params_ stays untouched.
    if (!browser_.CanFind()) return false;
    params_.firstLevel = browser_.FirstLevel();
    params_.genreShown = browser_.Genre();
    params_.placeName = browser_.SelectedName();
    // The point comes from the preview's centre and not from FoundX() and FoundY(), so a map
    // dragged after the selection hands back the dragged position.
    params_.x = map_.CenterX();
    params_.y = map_.CenterY();
    return true;
}

// ---- The detail dialog ----------------------------------------------------------------------

C_FindDetailDlg::C_FindDetailDlg(std::string name, std::string text)
    : Dialog(kFindDetailDialog), name_(std::move(name)), text_(std::move(text)) {}

bool C_FindDetailDlg::OnInitDialog() {
    if (auto* label = ItemControl<Static>(kIdDetailLabel)) label->SetText(name_);
    if (auto* edit = ItemControl<Edit>(kIdDetailText)) edit->SetText(text_);
    return true;
}

bool C_FindDetailDlg::OnCommand(int id, int code, HWND control) {
    if (id == kIdFindBack && code == BN_CLICKED) {
        // "＜＜" and a plain cancel both end with IDCANCEL, and only this flag tells them apart. It
        // is set before the message is sent, because ShowDetail() reads it once DoModal() has
        // returned.
        back_ = true;
        SendMessage(hwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return true;
    }
    return Dialog::OnCommand(id, code, control);
}

}  // namespace qmv20
