// The progress window and its thread, and the route control's side of it: start with its
// handshake, texts, the cancel flag and the bounded close.
#include "qmrtv20/progress.h"

#include <mutex>
#include <new>

#include "platform/modal.h"
#include "platform/text.h"
#include "platform/time.h"
#include "qmrtv20/dlgunits.h"
#include "qmrtv20/qmrtctrl.h"

namespace qmrt {

using namespace plat;

namespace {

constexpr UINT_PTR kTimerId = 1;

}  // namespace

void AddProgressResources() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A pop-up without caption at the screen's top-left corner, 194 x 79 dialog units.
        DialogBuilder d = DialogBuilder::Popup(kProgressDialog, kPGothicFont, DuX(194), DuY(79));
        DuItem(d, kIdProgressText, kStaticClass, "", 0, 15, 15, 164, 13);
        DuItem(d, kIdProgressBar, kProgressClass, "", 0, 15, 31, 164, 13);
        DuItem(d, kIdProgressCancel, kButtonClass, "キャンセル", BS_PUSHBUTTON | WS_TABSTOP, 66, 51, 58, 15);
        d.Add();
    });
}

// ---- The dialog ---------------------------------------------------------------------------

CProgDlg::CProgDlg(CancelFlag cancel) : Dialog(kProgressDialog), cancel_(std::move(cancel)) {
    AddProgressResources();
}

bool CProgDlg::OnInitDialog() {
    if (auto* text = ItemControl<Static>(kIdProgressText)) text->SetText("");
    ProgressBar* bar = Bar();
    if (!bar) return false;
    bar->SetRange(0, kProgressSteps);
    bar->SetStep(1);
    timer_ = SetTimer(hwnd(), kTimerId, kProgressTimerMs, nullptr);
    ShowWindow(hwnd(), SW_SHOW);
    return true;
}

void CProgDlg::KillProgressTimer() {
    if (timer_ != 0) KillTimer(hwnd(), timer_);
    timer_ = 0;
}

bool CProgDlg::OnCommand(int id, int code, HWND control) {
    if (id == kIdProgressCancel) {
        if (code == BN_CLICKED) {
            // The window stays until the calculation has ended and closes it.
            KillProgressTimer();
            cancel_->store(1);
        }
        return true;
    }
    if (id == IDCANCEL && control == nullptr) {
        // WM_CLOSE: the dialog layer hands it on as a cancel command.
        OnClose();
        return true;
    }
    // There is no OK button; nothing else ends the dialog.
    return id == IDOK || id == IDCANCEL || Dialog::OnCommand(id, code, control);
}

LRESULT CProgDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER && wp == kTimerId) {
        if (ProgressBar* bar = Bar(); bar && bar->Pos() < kProgressSteps) bar->StepIt();
        return 0;
    }
    if (msg == kMsgProgressText) {
        const char* block = reinterpret_cast<const char*>(wp);
        if (block) {
            if (auto* text = ItemControl<Static>(kIdProgressText)) text->SetText(std::string(block));
            delete[] block;
        }
        if (ProgressBar* bar = Bar()) bar->DeltaPos(static_cast<int>(lp));
        return 0;
    }
    return Dialog::OnMessage(msg, wp, lp);
}

void CProgDlg::OnClose() {
    KillProgressTimer();
    if (cancel_->load() == 0) {
        // The calculation went through: the bar runs to its end before the window goes.
        if (ProgressBar* bar = Bar()) {
            while (bar->Pos() < kProgressSteps) {
                bar->StepIt();
                UpdateWindow(bar->hwnd());
                Sleep(kProgressFillStepMs);
            }
        }
    }
    Destroy();
    PostQuitMessage(1);
}

// ---- The thread ---------------------------------------------------------------------------

struct CProgThread::Shared {
    CancelFlag cancel;
    HANDLE startEvent = nullptr;
    std::atomic<HWND> dialog{nullptr};
};

CProgThread::CProgThread() : shared_(std::make_shared<Shared>()) {}

CProgThread::~CProgThread() {
    if (thread_) CloseHandle(thread_);
}

DWORD CProgThread::Run(void* param) {
    // The thread keeps its own share: the control may forget it after a closing that ran out
    // of time.
    std::shared_ptr<Shared> s;
    {
        auto* p = static_cast<std::shared_ptr<Shared>*>(param);
        s = std::move(*p);
        delete p;
    }
    CProgDlg dlg(s->cancel);
    const bool made = dlg.Create(nullptr);
    if (made) s->dialog = dlg.hwnd();
    SetEvent(s->startEvent);
    if (!made) return 0;
    MSG m{};
    int r = 0;
    while ((r = GetMessage(&m, nullptr, 0, 0)) > 0) DispatchMessage(&m);
    dlg.Destroy();
    return r == 0 ? static_cast<DWORD>(m.wParam) : 0;
}

bool CProgThread::Start(CancelFlag cancel) {
    if (thread_) return false;
    shared_->cancel = std::move(cancel);
    HANDLE event = CreateEvent(nullptr, 1, 0, nullptr);
    if (!event) return false;
    shared_->startEvent = event;
    auto* param = new (std::nothrow) std::shared_ptr<Shared>(shared_);
    if (param) {
        thread_ = CreateThread(nullptr, 0, &CProgThread::Run, param, 0, nullptr);
        if (!thread_) delete param;
    }
    // The thread sets the event whether its dialog was made or not, and then never touches it.
    if (thread_) WaitForSingleObject(event, INFINITE);
    CloseHandle(event);
    return thread_ && MainWindow() != nullptr;
}

HWND CProgThread::MainWindow() const { return shared_->dialog.load(); }

bool CProgThread::Close(DWORD timeoutMs) {
    if (!thread_) return true;
    if (HWND dlg = MainWindow()) PostMessage(dlg, WM_CLOSE, 0, 0);
    DWORD code = 0;
    if (GetExitCodeThread(thread_, &code) && code != STILL_ACTIVE) {
        CloseHandle(thread_);
        thread_ = nullptr;
        return true;
    }
    if (!JoinThread(thread_, timeoutMs)) return false;  // the handle stays: closed when forgotten
    thread_ = nullptr;
    return true;
}

// ---- The control's side -------------------------------------------------------------------

bool CQMRT20Ctrl::StartProgress() {
    if (!progressVisible_) return true;
    CloseProgress();
    std::unique_ptr<CProgThread> t(new (std::nothrow) CProgThread);
    if (!t) return false;
    cancel_->store(0);
    if (!t->Start(cancel_)) {
        // Without its dialog the thread ends at once.
        t->Close(kProgressCloseBoundMs);
        return false;
    }
    progress_ = std::move(t);
    return true;
}

void CQMRT20Ctrl::ShowProgressText(const std::string& text, int delta) {
    if (!progress_) return;
    char* block = new (std::nothrow) char[kProgressTextBlock]();
    if (!block) return;
    Cp932Copy(block, kProgressTextBlock, text);
    // The dialog frees the block; a post that fails leaves it here.
    if (!PostMessage(progress_->MainWindow(), kMsgProgressText, reinterpret_cast<WPARAM>(block), delta))
        delete[] block;
}

bool CQMRT20Ctrl::IsCancelled() const { return progress_ && cancel_->load() != 0; }

void CQMRT20Ctrl::CloseProgress() {
    if (!progress_) return;
    progress_->Close(kProgressCloseBoundMs);
    progress_.reset();
}

HWND CQMRT20Ctrl::ProgressWindow() const {
    HWND h = progress_ ? progress_->MainWindow() : nullptr;
    return h && IsWindow(h) ? h : nullptr;
}

}  // namespace qmrt
