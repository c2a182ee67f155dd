// The route control's progress window: a modeless dialog with a text, a bar that advances by
// time and a Cancel button, run by a user-interface thread of its own while a calculation
// blocks the caller's thread. The two threads meet only through the start event, posted
// messages, the thread's end and the cancel flag.
#pragma once

#include <atomic>
#include <memory>

#include "platform/dlg.h"
#include "platform/sync.h"

namespace qmrt {

inline constexpr int kProgressDialog = 102;
inline constexpr int kIdProgressText = 203;
inline constexpr int kIdProgressBar = 201;
inline constexpr int kIdProgressCancel = 202;
// A text for the dialog: wParam a 256-byte zero-filled block that the dialog frees, lParam the
// bar's move.
inline constexpr plat::UINT kMsgProgressText = plat::WM_USER + 1;
inline constexpr int kProgressSteps = 180;          // the bar's end: one step a second
inline constexpr plat::UINT kProgressTimerMs = 1000;
inline constexpr plat::DWORD kProgressFillStepMs = 5;  // the closing fill's pause after each step
inline constexpr std::size_t kProgressTextBlock = 256;
// How long closing waits for the progress thread: the closing fill takes under a second.
inline constexpr plat::DWORD kProgressCloseBoundMs = 10000;

using CancelFlag = std::shared_ptr<std::atomic<int>>;

// Adds the dialog resource once per process.
void AddProgressResources();

class CProgDlg final : public plat::Dialog {
public:
    explicit CProgDlg(CancelFlag cancel);

    bool OnInitDialog() override;
    bool OnCommand(int id, int code, plat::HWND control) override;
    plat::LRESULT OnMessage(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;

private:
    plat::ProgressBar* Bar() const { return ItemControl<plat::ProgressBar>(kIdProgressBar); }
    void KillProgressTimer();
    void OnClose();

    CancelFlag cancel_;
    plat::UINT_PTR timer_ = 0;
};

// One progress thread: started once, closed once.
class CProgThread {
public:
    CProgThread();
    // Forgets a thread still running (it ends by itself once its window is closed).
    ~CProgThread();
    CProgThread(const CProgThread&) = delete;
    CProgThread& operator=(const CProgThread&) = delete;

    // Starts the thread and waits until its dialog exists or failed; true when it exists.
    bool Start(CancelFlag cancel);
    // The dialog, none when its creation failed.
    plat::HWND MainWindow() const;
    // Posts WM_CLOSE to the dialog and waits at most timeoutMs for the thread to end; true when
    // it ended (or never ran).
    bool Close(plat::DWORD timeoutMs);

private:
    struct Shared;
    static plat::DWORD Run(void* param);

    std::shared_ptr<Shared> shared_;
    plat::HANDLE thread_ = nullptr;
};

}  // namespace qmrt
