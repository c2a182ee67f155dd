// Modal user interface: message boxes and modal dialogs.
//
// Nothing is shown on this headless platform: every message box and modal dialog goes to the
// process's modal hook, which a test or a host installs to answer it (and to record it). The
// hook receives the request and returns the button or dialog result. A dialog's logic lives in
// a model (ModalDialog) that the hook may drive before it answers.
//
// Without a hook, a message box answers its default button and a dialog is cancelled, as if the
// user had pressed Enter on the box and closed the dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#ifndef PLAT_VISIBLE
#define PLAT_VISIBLE [[gnu::visibility("default")]]
#endif

namespace PLAT_VISIBLE plat {

using HWND = struct HWND__*;

// Message box buttons (low nibble), icons and default button.
inline constexpr std::uint32_t MB_OK = 0x0;
inline constexpr std::uint32_t MB_OKCANCEL = 0x1;
inline constexpr std::uint32_t MB_ABORTRETRYIGNORE = 0x2;
inline constexpr std::uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr std::uint32_t MB_YESNO = 0x4;
inline constexpr std::uint32_t MB_RETRYCANCEL = 0x5;
inline constexpr std::uint32_t MB_ICONHAND = 0x10;
inline constexpr std::uint32_t MB_ICONQUESTION = 0x20;
inline constexpr std::uint32_t MB_ICONEXCLAMATION = 0x30;
inline constexpr std::uint32_t MB_ICONASTERISK = 0x40;
inline constexpr std::uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr std::uint32_t MB_DEFBUTTON3 = 0x200;

// Results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The buttons of a message box style, in order, and the one it answers by default.
std::vector<int> MessageBoxButtons(std::uint32_t style);
int MessageBoxDefault(std::uint32_t style);

// The logic of a modal dialog. The hook sees the model (and may fill its fields) and answers
// IDOK or IDCANCEL; an IDOK that OnOK refuses leaves the dialog open and the hook is asked again.
class ModalDialog {
public:
    virtual ~ModalDialog();
    virtual int DialogId() const = 0;      // the dialog resource
    virtual std::string Title() const = 0;  // CP932
    // Before the dialog is shown; false ends it at once with IDCANCEL.
    virtual bool OnInitDialog() { return true; }
    // The OK button: false refuses (the dialog stays open).
    virtual bool OnOK() { return true; }
    virtual void OnCancel() {}
};

enum class ModalKind { MessageBox, Dialog };

struct ModalRequest {
    ModalKind kind = ModalKind::MessageBox;
    HWND owner = nullptr;
    // Message box: the text, the caption and the style (MB_*), all CP932.
    std::string text;
    std::string caption;
    std::uint32_t style = 0;
    // Dialog: the model, and how many times the hook was asked for this dialog before.
    ModalDialog* dialog = nullptr;
    int attempt = 0;
};

using ModalHook = std::function<int(ModalRequest&)>;

// Installs the process's hook (an empty function removes it); returns the previous one.
ModalHook SetModalHook(ModalHook hook);

// A message box. The caption defaults to the process's application name when empty. Returns
// the hook's answer when it is one of the style's buttons, else the default button.
int MessageBox(HWND owner, std::string_view text, std::string_view caption, std::uint32_t style);
// The caption of message boxes that give none (CP932); initially empty.
void SetApplicationName(std::string name);
std::string ApplicationName();

// Runs a modal dialog: OnInitDialog, then the hook until it answers IDCANCEL (OnCancel) or IDOK
// with OnOK accepting. A hook that keeps answering IDOK while OnOK refuses is taken as cancelling
// after kMaxDialogAttempts answers. Returns IDOK or IDCANCEL.
inline constexpr int kMaxDialogAttempts = 64;
int RunModalDialog(HWND owner, ModalDialog& dialog);

// A scripted hook for tests and hosts: answers from a queue (a fixed result, or a function that
// may drive the dialog model) and records every request. Installed while it lives.
class ModalScript {
public:
    struct Record {
        ModalKind kind;
        std::string text;
        std::string caption;
        std::uint32_t style;
        int dialogId;
        std::string title;
        int answer;
    };
    using AnswerFn = std::function<int(ModalRequest&)>;

    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // Queues the answer to the next request.
    void Answer(int result);
    void Answer(AnswerFn fn);
    // When the queue is empty: answer as if no hook were installed (the default), or fail the
    // request loudly (records it with answer 0 and counts it in unexpected()).
    void SetStrict(bool strict) { strict_ = strict; }

    const std::vector<Record>& records() const { return records_; }
    int unexpected() const { return unexpected_; }
    std::size_t pending() const { return answers_.size(); }

private:
    int Handle(ModalRequest& r);
    std::vector<AnswerFn> answers_;
    std::vector<Record> records_;
    bool strict_ = false;
    int unexpected_ = 0;
    ModalHook previous_;
};

}  // namespace plat
