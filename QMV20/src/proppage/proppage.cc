// The property pages: their resources, the exchange of item values with the edited objects'
// properties, and page 202's picture list.
#include "proppage.h"

#include <charconv>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "../core/dialog_builder.h"
#include "../print/filedialog.h"
#include "platform/dc.h"
#include "platform/file.h"
#include "platform/pictobj.h"
#include "platform/proppage.h"
#include "platform/text.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

using namespace plat;

namespace {

// Shared by the static texts, which are never looked up by id.
constexpr int kLabel = -1;

// The box flips its own check mark on a click, so OnCommand only has to mark the page as modified.
void CheckItem(DialogBuilder& d, int id, const char* label, int y) {
    d.Item(id, kButtonClass, label, BS_AUTOCHECKBOX | WS_TABSTOP, 15, y, 250, 20);
}

void EditItem(DialogBuilder& d, int id, const char* label, int y) {
    d.Item(kLabel, kStaticClass, label, 0, 15, y + 2, 130, 20);
    d.Item(id, kEditClass, "", WS_TABSTOP, 150, y, 200, 22);
}

DialogBuilder Page(int id) { return DialogBuilder::Child(id, kPGothicFont, 375, 180); }

// The pages' list windows and the page each belongs to.
std::map<HWND, CQMPage3*>& Lists() {
    // The window procedure receives only a window handle, so this map is how ListProc gets back to
    // its page. OnInitDialog adds the entry; the destructor or WM_NCDESTROY removes it.
    static std::map<HWND, CQMPage3*> m;
    return m;
}

// The texts are UTF-8 and callers convert them with Sjis before showing them. An unknown id gives
// an empty caption.
const char* CaptionText(int id) {
    switch (id) {
        case kPropPage1: return "動作設定";
        case kPropPage2: return "値設定";
        case kPropPage3: return "ﾋﾟﾝﾏｰｸ";
        default: return "";
    }
}

// A whole decimal integer of 32 bits, optionally signed, with blanks around it.
std::optional<std::int32_t> ParseInteger(const std::string& text) {
    std::size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
    if (b == std::string::npos) return std::nullopt;
    const char* first = text.data() + b;
    const char* last = text.data() + e + 1;
    // from_chars accepts a minus sign but not a plus, so the plus is stepped over here: " +12 "
    // gives 12.
    if (*first == '+') ++first;
    std::int32_t v = 0;
    auto [p, ec] = std::from_chars(first, last, v);
    // Requiring p to reach last refuses trailing text such as "12a". A number too large for 32
    // bits comes back as an error in ec, and a lone "+" leaves nothing to parse.
    if (ec != std::errc() || p != last || first == last) return std::nullopt;
    return v;
}

// Takes UTF-8 and converts it. Text that is already in the system's encoding must go to MessageBox
// directly.
void Warn(HWND owner, const char* utf8, const char* captionUtf8) {
    MessageBox(owner, Sjis(utf8), Sjis(captionUtf8), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// Called from the page constructor and from PageSize, because the frame can ask for the size
// before any page dialog exists. The once flag makes repeated calls harmless.
void AddPropPageResources() {
    static std::once_flag once;
    std::call_once(once, [] {
        DialogBuilder p1 = Page(kPropPage1);
        const char* checks[] = {"ホーム位置可視", "方位ウインドウ可視", "縮尺ウインドウ可視",
                                "マクロマップボタン", "Ｆｉｎｄボタン", "地図設定ボタン",
                                "地図印刷ボタン"};
        // Ids run from 252 in the order of the texts and must agree with CQMV20PropPage::Bindings:
        // the fourth text gets 255, which is bound to MacroMapEnabled. The last box ends at 8 + 6
        // * 23 + 20 = 166, within the page height of 180.
        for (int i = 0; i < 7; ++i) CheckItem(p1, 252 + i, checks[i], 8 + i * 23);
        p1.Add();

        DialogBuilder p2 = Page(kPropPage2);
        const char* edits[] = {"中心位置Ｘ座標", "中心位置Ｙ座標", "ﾎｰﾑ位置Ｘ座標",
                               "ﾎｰﾑ位置Ｙ座標", "ｽｸﾛｰﾙ幅"};
        // Ids 259 to 263, in the same order as the table in CQMPage2::Bindings.
        for (int i = 0; i < 5; ++i) EditItem(p2, 259 + i, edits[i], 8 + i * 30);
        p2.Add();

        DialogBuilder p3 = Page(kPropPage3);
        p3.Item(kLabel, kStaticClass, "イメージ", 0, 15, 8, 100, 20);
        // ListProc and PaintList take the side of a picture cell from the list's client height, so
        // changing the height here also resizes the pictures.
        p3.Item(kIdPictureList, kListBoxClass, "", LBS_NOTIFY | WS_TABSTOP, 15, 30, 345, 36);
        EditItem(p3, kIdPinIconId, "ピンアイコン ＩＤ", 80);
        EditItem(p3, kIdPictureCount, "イメージ数", 110);
        p3.Item(kIdInsertPicture, kButtonClass, "ピクチャの挿入", BS_PUSHBUTTON | WS_TABSTOP, 15,
                145, 120, 25);
        p3.Item(kIdDeletePicture, kButtonClass, "ピクチャの削除", BS_PUSHBUTTON | WS_TABSTOP, 145,
                145, 120, 25);
        p3.Add();
    });
}

// ---- Pages bound by name ---------------------------------------------------------------------

C_PropPage::C_PropPage(int dialogId, int captionId) : Dialog(dialogId), captionId_(captionId) {
    AddPropPageResources();
}

C_PropPage::~C_PropPage() = default;

std::string C_PropPage::Caption() const { return Sjis(CaptionText(captionId_)); }

// Must run before the dialog is created, because OnInitDialog loads the items from these objects.
// Nulls are dropped, so Load and Apply can use each entry without a check.
void C_PropPage::SetObjects(const std::vector<IDispatch*>& objects) {
    objects_.clear();
    for (IDispatch* d : objects)
        if (d != nullptr) objects_.emplace_back(d);
}

// A page that does not override this binds nothing: Load and Apply then have no items to go
// through, and OnCommand passes everything on.
const std::vector<C_PropPage::Binding>& C_PropPage::Bindings() const {
    static const std::vector<Binding> none;
    return none;
}

// Apply writes the properties in the order of this table.
const std::vector<C_PropPage::Binding>& CQMV20PropPage::Bindings() const {
    static const std::vector<Binding> b = {
        {252, "HomeVisible", Kind::kCheck},   {253, "DirVisible", Kind::kCheck},
        {254, "ScaleVisible", Kind::kCheck},  {255, "MacroMapEnabled", Kind::kCheck},
        {256, "FindEnabled", Kind::kCheck},   {257, "SetEnabled", Kind::kCheck},
        {258, "PrintEnabled", Kind::kCheck},
    };
    return b;
}

// ScrollWidth is the one number here and must parse before it is put; the positions go to the
// object as typed.
const std::vector<C_PropPage::Binding>& CQMPage2::Bindings() const {
    static const std::vector<Binding> b = {
        {259, "CenterX", Kind::kText}, {260, "CenterY", Kind::kText}, {261, "HomeX", Kind::kText},
        {262, "HomeY", Kind::kText},   {263, "ScrollWidth", Kind::kInteger},
    };
    return b;
}

bool C_PropPage::OnInitDialog() {
    Load();
    return true;
}

// The items take the first object's values.
void C_PropPage::Load() {
    if (objects_.empty()) return;
    // Setting an edit's text raises EN_CHANGE, which comes back through OnCommand. The flag keeps
    // that from marking a freshly loaded page as modified.
    loading_ = true;
    DispatchDriver first = DispatchDriver::Borrowing(objects_.front().get());
    for (const Binding& b : Bindings()) {
        std::optional<Variant> v;
        try {
            v = first.GetByName(b.property);
        } catch (const AutomationError&) {
            // A property the object cannot give leaves its item as it was, and the remaining items
            // still load.
            v.reset();
        }
        if (!v) continue;
        if (b.kind == Kind::kCheck) {
            if (auto* button = ItemControl<Button>(b.item)) button->SetChecked(v->ToBool().value_or(false));
        } else if (auto* edit = ItemControl<Edit>(b.item)) {
            edit->SetText(v->ToText().value_or(std::string()));
        }
    }
    loading_ = false;
}

// A bound item's notifications are all consumed here, including codes that change nothing; only
// unbound ids reach the base class.
bool C_PropPage::OnCommand(int id, int code, HWND control) {
    for (const Binding& b : Bindings()) {
        if (b.item != id) continue;
        if ((b.kind == Kind::kCheck && code == BN_CLICKED) || (b.kind != Kind::kCheck && code == EN_CHANGE)) {
            if (!loading_) SetPageModified();
        }
        return true;
    }
    return Dialog::OnCommand(id, code, control);
}

// Puts each item's value into every edited object, though Load showed only the first object's
// values. It stops at the first failure: values put before that stay in the objects, the page
// stays modified, and the focus goes to the failing item.
bool C_PropPage::Apply() {
    for (const Binding& b : Bindings()) {
        Variant value;
        if (b.kind == Kind::kCheck) {
            auto* button = ItemControl<Button>(b.item);
            if (button == nullptr) continue;
            value = Variant::Bool(button->Checked());
        } else {
            auto* edit = ItemControl<Edit>(b.item);
            if (edit == nullptr) continue;
            if (b.kind == Kind::kText) {
                value = Variant::Text(edit->Text());
            } else {
                // Parsed before any object is touched, so a bad number is not put into some of the
                // objects and left out of others.
                std::optional<std::int32_t> n = ParseInteger(edit->Text());
                if (!n) {
                    Warn(hwnd(), "整数を入力してください。", "");
                    SetFocus(Item(b.item));
                    return false;
                }
                value = Variant::I4(*n);
            }
        }
        for (const ComPtr<IDispatch>& o : objects_) {
            try {
                DispatchDriver::Borrowing(o.get()).PutByName(b.property, {value});
            } catch (const AutomationError& e) {
                MessageBox(hwnd(), e.what(), "", MB_OK | MB_ICONEXCLAMATION);
                SetFocus(Item(b.item));
                return false;
            }
        }
    }
    // Reached only when every value was accepted.
    SetPageModified(false);
    return true;
}

// ---- Page classes --------------------------------------------------------------------------------

namespace {

// A page class over one of the dialogs: made when the frame activates it, over the objects the
// frame gave.
template <class T, int kIndex>
class PageObject final : public PropertyPage {
public:
    // Gives null when memory runs out. The cast through IDispatch settles which base the IUnknown
    // pointer comes from.
    static IUnknown* CreateInstance() { return static_cast<IDispatch*>(new (std::nothrow) PageObject); }

protected:
    // Makes a temporary page object only to read its dialog id; no window is created.
    std::string PageTitle() const override { return Sjis(CaptionText(T().DialogId())); }
    Size PageSize() const override {
        AddPropPageResources();
        // Relies on the three page ids being consecutive: the page with index 2 uses kPropPage1 +
        // 2.
        const DialogResource* d = FindDialogResource(kPropPage1 + kIndex);
        return d != nullptr ? Size{d->cx, d->cy} : Size{};
    }
    // The objects are handed over before Create, since creation runs OnInitDialog. If creation
    // fails the dialog is dropped, so PageWindow and PageItem answer null.
    bool CreatePageWindow(HWND parent) override {
        dialog_ = std::make_unique<T>();
        std::vector<IDispatch*> objects;
        for (const ComPtr<IDispatch>& o : Objects()) objects.push_back(o.get());
        dialog_->SetObjects(objects);
        if (dialog_->Create(parent)) return true;
        dialog_.reset();
        return false;
    }
    void DestroyPageWindow() override { dialog_.reset(); }
    HWND PageWindow() const override { return dialog_ ? dialog_->hwnd() : nullptr; }
    HWND PageItem(int id) const override { return dialog_ ? dialog_->Item(id) : nullptr; }
    bool PageDirty() const override { return dialog_ && dialog_->IsPageModified(); }
    // With no dialog there is nothing to write, which counts as success.
    bool ApplyPage() override { return !dialog_ || dialog_->Apply(); }

private:
    std::unique_ptr<T> dialog_;
};

// The index selects both the CLSID and the ProgID, so the two tables must keep the same order.
ClassDef PageClass(int index, const char* typeName, IUnknown* (*create)()) {
    ClassDef c;
    c.clsid = kPropPageClsids[index];
    c.progId = kPropPageProgIds[index];
    c.typeName = typeName;
    c.create = create;
    return c;
}

}  // namespace

// The number given to PageClass and the one in the template argument must agree; otherwise a class
// would be registered under one page's id and report another page's size.
std::vector<ClassDef> PropPageClasses() {
    return {PageClass(0, "QMV20 Property Page", &PageObject<CQMV20PropPage, 0>::CreateInstance),
            PageClass(1, "CQMPage2", &PageObject<CQMPage2, 1>::CreateInstance),
            PageClass(2, "CQMPage3", &PageObject<CQMPage3, 2>::CreateInstance)};
}

std::vector<CLSID> PropPageClassIds() { return {std::begin(kPropPageClsids), std::end(kPropPageClsids)}; }

// ---- Page 202 ----------------------------------------------------------------------------------

CQMPage3::~CQMPage3() {
    // Puts the list's own procedure back while the window still exists, so no later message
    // reaches ListProc on behalf of a destroyed page. If WM_NCDESTROY came first, the entry is
    // already gone and the loop finds nothing.
    for (auto it = Lists().begin(); it != Lists().end();) {
        if (it->second == this) {
            if (IsWindow(it->first) && listProc_ != nullptr)
                SetWindowLongPtr(it->first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listProc_));
            it = Lists().erase(it);
        } else {
            ++it;
        }
    }
}

ListBox* CQMPage3::List() const { return ItemControl<ListBox>(kIdPictureList); }

bool CQMPage3::OnInitDialog() {
    // The control: the first edited object that answers "CtrlPtr", when that object is a map
    // view control whose own CtrlPtr it is. Nothing else is taken for a control.
    ctrl_ = nullptr;
    for (const ComPtr<IDispatch>& o : Objects()) {
        std::optional<Variant> v;
        try {
            v = DispatchDriver::Borrowing(o.get()).GetByName("CtrlPtr");
        } catch (const AutomationError&) {
            continue;
        }
        if (!v) continue;
        // The type comes from the object itself; the number read from CtrlPtr is only compared,
        // never turned into a pointer. When either test fails ctrl_ stays null: the list starts
        // empty, and inserting and deleting do nothing.
        auto* c = dynamic_cast<CQMV20Ctrl*>(o.get());
        const std::optional<std::int32_t> handle = v->ToI4();
        if (c != nullptr && handle && c->GetCtrlPtr() == *handle) ctrl_ = c;
        break;
    }
    ListBox* list = List();
    if (list == nullptr) return false;
    HWND h = list->hwnd();
    // The old procedure and the map entry must be in place before the switch, because ListProc
    // needs both from its first message on.
    listProc_ = reinterpret_cast<WNDPROC>(GetWindowLongPtr(h, GWLP_WNDPROC));
    Lists()[h] = this;
    SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CQMPage3::ListProc));
    if (ctrl_ != nullptr) {
        // The rows carry no text. They only provide the count and the selection; row i stands for
        // the control's picture i, which PaintList fetches when drawing.
        for (std::size_t i = 0; i < ctrl_->UserPictures().size(); ++i) list->Add("");
    }
    ShowCounts();
    return true;
}

// The list shows one row of square cells as high as the list; a click picks the cell under it.
LRESULT CQMPage3::ListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto it = Lists().find(h);
    if (it == Lists().end()) return DefWindowProc(h, msg, wp, lp);
    CQMPage3* page = it->second;
    // Copied out now because the WM_NCDESTROY case erases the map entry before it calls the old
    // procedure.
    WNDPROC original = page->listProc_;
    switch (msg) {
        case WM_PAINT:
            page->PaintList();
            return 0;
        case WM_LBUTTONDOWN: {
            if (!IsWindowEnabled(h)) return 0;
            SetFocus(h);
            Rect rc{};
            GetClientRect(h, &rc);
            // At least 1, so the divisions below cannot divide by zero. With a client height of
            // 36, a click at x = 80 falls in cell 2.
            const int cell = std::max(rc.Height(), 1);
            const int x = GET_X_LPARAM(lp);
            ListBox* list = page->List();
            // The test for x >= 0 is needed because a small negative x divided by the cell size
            // rounds to 0 and would pick the first cell. Clicking the selected cell again sends
            // nothing.
            if (list != nullptr && x >= 0 && x / cell < list->Count() && x / cell != list->Selection()) {
                list->Select(x / cell);
                // The notification arrives in OnCommand, which calls ShowCounts to update the icon
                // id and repaint the list.
                list->Notify(LBN_SELCHANGE);
            }
            return 0;
        }
        case WM_NCDESTROY:
            // This is the last message a window receives. Dropping the entry keeps a later window
            // that reuses the handle from being matched to this page.
            Lists().erase(it);
            return original != nullptr ? original(h, msg, wp, lp) : 0;
        default:
            return original != nullptr ? original(h, msg, wp, lp) : DefWindowProc(h, msg, wp, lp);
    }
}

void CQMPage3::PaintList() {
    ListBox* list = List();
    if (list == nullptr) return;
    HWND h = list->hwnd();
    PAINTSTRUCT ps{};
    Dc* dc = BeginPaint(h, &ps);
    if (dc == nullptr) return;
    Rect rc{};
    GetClientRect(h, &rc);
    const int cell = rc.Height();
    dc->FillRect(rc, Brush::Solid(Rgb(255, 255, 255)));
    // Stops at the right edge; there is no scrolling, so cells beyond it are not drawn.
    for (int i = 0; i < list->Count() && i * cell < rc.right; ++i) {
        const Rect box{i * cell, 0, (i + 1) * cell, cell};
        // The selected cell gets a black frame. The others get a white one, which does not show
        // against the white background.
        dc->FrameRect(box, Brush::Solid(i == list->Selection() ? Rgb(0, 0, 0) : Rgb(255, 255, 255)));
        if (ctrl_ == nullptr) continue;
        ComPtr<IDispatch> pict = ctrl_->GetBitMapHolder(i);
        const PictureObject* p = PictureObject::FromDispatch(pict.get());
        // Two pixels are kept free on each side, so a cell of 4 or less has no room for a picture.
        // A cell of 36 shows it at 32 by 32, stretched without regard to its proportions.
        if (p == nullptr || cell <= 4) continue;
        const int x = box.left + 2, y = box.top + 2, side = cell - 4;
        if (p->GetType() == PICTYPE_BITMAP && p->Bitmap().Width() > 0) {
            dc->StretchDib(x, y, side, side, p->Bitmap(), 0, 0, p->Bitmap().Width(),
                           p->Bitmap().Height(), Rop::SrcCopy);
        } else if (p->GetType() == PICTYPE_ICON) {
            dc->DrawIcon(x, y, p->IconImage(), side, side);
        }
    }
    EndPaint(h, &ps);
}

// Brings the buttons, both edits and the drawing in line with the list; run it after any change to
// the rows or the selection. If nothing is selected and rows exist, the first becomes selected.
void CQMPage3::ShowCounts() {
    ListBox* list = List();
    if (list == nullptr) return;
    const int n = list->Count();
    if (list->Selection() < 0 && n > 0) list->Select(0);
    EnableWindow(Item(kIdInsertPicture), n < kMaxListedPictures);
    EnableWindow(Item(kIdDeletePicture), n >= 1);
    // User icon ids start at kFirstUserPinIcon, so row 0 shows that number and row 2 shows it plus
    // 2. An empty list shows no id.
    if (auto* id = ItemControl<Edit>(kIdPinIconId))
        id->SetText(n == 0 ? std::string() : std::to_string(list->Selection() + kFirstUserPinIcon));
    if (auto* count = ItemControl<Edit>(kIdPictureCount)) count->SetText(std::to_string(n));
    list->Repaint();
}

bool CQMPage3::OnCommand(int id, int code, HWND control) {
    if (id == kIdPictureList) {
        if (code == LBN_SELCHANGE) ShowCounts();
        return true;
    }
    if (id == kIdInsertPicture && code == BN_CLICKED) {
        InsertPicture();
        return true;
    }
    if (id == kIdDeletePicture && code == BN_CLICKED) {
        DeletePicture();
        return true;
    }
    return C_PropPage::OnCommand(id, code, control);
}

void CQMPage3::InsertPicture() {
    ListBox* list = List();
    // The limit is tested here as well as through the disabled button, so the rule does not depend
    // on the button's state.
    if (ctrl_ == nullptr || list == nullptr || list->Count() >= kMaxListedPictures) return;
    C_FileDialog dlg(C_FileDialog::kOpen, "",
                     Sjis("ピクチャ (*.bmp;*.ico;*.cur)|*.bmp;*.ico;*.cur|"));
    if (RunModalDialog(hwnd(), dlg) != IDOK) return;
    const std::string path = dlg.PathName();
    // Opened only to see whether it can be read, so that an unreadable file and a file that is not
    // a picture give different messages.
    if (!File::Open(path, FileAccess::Read)) {
        Warn(hwnd(), "ピクチャ ファイルを開けません。", "ピクチャ エラー");
        return;
    }
    ComPtr<IDispatch> picture = ctrl_->CreatePinIconPictureDisp(path);
    if (!picture) {
        Warn(hwnd(), "ファイルをピクチャとして読み込めません。", "ピクチャ エラー");
        return;
    }
    // The control takes the picture first and the row is added only if it accepts, which keeps
    // rows and pictures equal in number.
    if (!ctrl_->AddPicture(picture.get())) return;
    list->Select(list->Add(""));
    ShowCounts();
    // The picture is already in the control, without waiting for Apply, so the control is marked
    // as changed along with the page.
    ctrl_->SetModifiedFlag();
    SetPageModified();
}

void CQMPage3::DeletePicture() {
    ListBox* list = List();
    if (ctrl_ == nullptr || list == nullptr) return;
    const int sel = list->Selection();
    if (sel < 0 || !ctrl_->DelPicture(sel)) return;
    // Counted before Clear empties the list. The rows are all alike, so the list is simply
    // refilled with one fewer.
    const int n = list->Count() - 1;
    list->Clear();
    for (int i = 0; i < n; ++i) list->Add("");
    // The selection keeps its index, or moves back one when the last row was deleted: with 3 rows
    // and row 2 deleted, min(2, 1) selects row 1. An emptied list gets -1, no selection.
    list->Select(n == 0 ? -1 : std::min(sel, n - 1));
    ShowCounts();
    ctrl_->SetModifiedFlag();
    SetPageModified();
}

}  // namespace qmv20
