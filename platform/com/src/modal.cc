// The modal hook, message boxes, modal dialogs and the scripted hook.
#include "platform/modal.h"

#include <algorithm>
#include <mutex>

namespace PLAT_VISIBLE plat {

namespace {
// Guards both the hook and the application name. It is held only while one of them is copied or
// swapped, not while a hook runs, so a hook may itself call MessageBox or SetModalHook without
// deadlock.
std::mutex g_mutex;
// Built on first use, so it is ready even for a caller in another file's static initialisation. It
// does not lock; the caller must already hold g_mutex.
ModalHook& Hook() {
    static ModalHook hook;
    return hook;
}
std::string& AppName() {
    static std::string name;
    return name;
}
// Returns a copy, so the hook can run after the lock is released and stays alive if another thread
// replaces it meanwhile.
ModalHook CurrentHook() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return Hook();
}
}  // namespace

ModalDialog::~ModalDialog() = default;

// The low four bits of style pick the set. MessageBoxDefault indexes the list, so the order
// matters, and the fallback to a lone OK keeps it from being empty.
std::vector<int> MessageBoxButtons(std::uint32_t style) {
    switch (style & 0xF) {
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        default: return {IDOK};
    }
}

int MessageBoxDefault(std::uint32_t style) {
    std::vector<int> b = MessageBoxButtons(style);
    std::size_t i = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
    // The index is held within the list: MB_YESNO with MB_DEFBUTTON3 asks for index 2, which
    // becomes 1 and gives IDNO.
    return b[std::min(i, b.size() - 1)];
}

// Hands the old hook back so that the caller can put it in place again later, as ModalScript does.
ModalHook SetModalHook(ModalHook hook) {
    std::lock_guard<std::mutex> lock(g_mutex);
    ModalHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

void SetApplicationName(std::string name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    AppName() = std::move(name);
}

std::string ApplicationName() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return AppName();
}

int MessageBox(HWND owner, std::string_view text, std::string_view caption, std::uint32_t style) {
    ModalRequest r;
    r.kind = ModalKind::MessageBox;
    r.owner = owner;
    r.text = std::string(text);
    r.caption = caption.empty() ? ApplicationName() : std::string(caption);
    r.style = style;
    int def = MessageBoxDefault(style);
    ModalHook hook = CurrentHook();
    if (!hook) return def;
    int answer = hook(r);
    std::vector<int> buttons = MessageBoxButtons(style);
    // An answer that is not one of the box's buttons is replaced by the default, such as the 0 a
    // strict ModalScript gives when nothing is queued.
    return std::find(buttons.begin(), buttons.end(), answer) != buttons.end() ? answer : def;
}

int RunModalDialog(HWND owner, ModalDialog& dialog) {
    if (!dialog.OnInitDialog()) return IDCANCEL;
    ModalHook hook = CurrentHook();
    // A refused OnOK asks the hook again with a higher attempt number, until kMaxDialogAttempts is
    // reached. Without a hook the loop does not run and the dialog is cancelled.
    for (int attempt = 0; hook && attempt < kMaxDialogAttempts; ++attempt) {
        ModalRequest r;
        r.kind = ModalKind::Dialog;
        r.owner = owner;
        r.dialog = &dialog;
        r.attempt = attempt;
        int answer = hook(r);
        if (answer != IDOK) break;
        if (dialog.OnOK()) return IDOK;
    }
    dialog.OnCancel();
    return IDCANCEL;
}

// ---- ModalScript --------------------------------------------------------------------------

ModalScript::ModalScript() {
    // The hook captures this, so the script must keep its address until its destructor puts the
    // previous hook back. Nested scripts have to end in reverse order.
    previous_ = SetModalHook([this](ModalRequest& r) { return Handle(r); });
}

ModalScript::~ModalScript() { SetModalHook(std::move(previous_)); }

void ModalScript::Answer(int result) {
    answers_.push_back([result](ModalRequest&) { return result; });
}

void ModalScript::Answer(AnswerFn fn) { answers_.push_back(std::move(fn)); }

int ModalScript::Handle(ModalRequest& r) {
    Record rec{r.kind, r.text, r.caption, r.style, 0, {}, 0};
    if (r.dialog) {
        rec.dialogId = r.dialog->DialogId();
        rec.title = r.dialog->Title();
    }
    int answer;
    if (!answers_.empty()) {
        // Taken out of the queue before it runs, so the function can queue more answers without
        // disturbing the one being called.
        AnswerFn fn = std::move(answers_.front());
        answers_.erase(answers_.begin());
        answer = fn(r);
    } else if (strict_) {
        // The 0 is not IDOK, so a dialog that gets it is cancelled.
        ++unexpected_;
        answer = 0;
    } else {
        answer = r.kind == ModalKind::MessageBox ? MessageBoxDefault(r.style) : IDCANCEL;
    }
    rec.answer = answer;
    // Stored only after the answer is known, so requests made from inside an answer function are
    // recorded before the outer one.
    records_.push_back(std::move(rec));
    return answer;
}

}  // namespace plat
