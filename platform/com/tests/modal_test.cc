// Message boxes and dialogs through the modal hook and the modal script.
#include "platform/modal.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

// Checks how message boxes and modal dialogs are answered by code instead of a user. Each request
// goes to one process-wide hook if there is one, and otherwise gets a default answer. A
// ModalScript installs itself as that hook, hands out queued answers in order and records each
// request. The hook is shared state, so every test has to leave it as it found it, or this first
// test, which counts on having none, would depend on the order of running.
TEST(MessageBox, AnswersTheDefaultButtonWithoutAHook) {
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OK), IDOK);
    // The default button is counted by position: the second button of Yes/No is No.
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONQUESTION), IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OKCANCEL | MB_DEFBUTTON3), IDCANCEL);  // clamped to the last
}

TEST(MessageBox, TheScriptAnswersAndRecords) {
    // The application name stands in for an empty caption, as the first record shows.
    SetApplicationName("App");
    ModalScript script;
    script.Answer(IDNO);
    script.Answer(IDYES);  // not a button of MB_OKCANCEL: the default is taken
    EXPECT_EQ(MessageBox(nullptr, "question", "", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "again", "Title", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, "third", "T", MB_OK), IDOK);  // queue empty: default
    ASSERT_EQ(script.records().size(), 3u);
    EXPECT_EQ(script.records()[0].text, "question");
    EXPECT_EQ(script.records()[0].caption, "App");
    EXPECT_EQ(script.records()[0].style, MB_YESNO);
    EXPECT_EQ(script.records()[1].caption, "Title");
    // The record keeps the scripted answer, IDYES, although the caller received IDCANCEL because
    // that box has no Yes button.
    EXPECT_EQ(script.records()[1].answer, IDYES);
    // The third box found the queue empty, yet nothing is counted, since strict mode is off.
    EXPECT_EQ(script.unexpected(), 0);
}

TEST(ModalScript, StrictCountsUnexpectedRequestsAndRestoresThePreviousHook) {
    int outer = 0;
    SetModalHook([&](ModalRequest&) {
        ++outer;
        return IDOK;
    });
    {
        // The script replaces the outer hook and does not pass requests on to it. Its destructor
        // puts the outer hook back, so the inner scope matters.
        ModalScript script;
        script.SetStrict(true);
        EXPECT_EQ(MessageBox(nullptr, "x", "c", MB_YESNO), IDYES);
        EXPECT_EQ(script.unexpected(), 1);
        EXPECT_EQ(outer, 0);
    }
    MessageBox(nullptr, "y", "c", MB_OK);
    EXPECT_EQ(outer, 1);
    // The hook refers to a local counter, so it must be removed before the test returns.
    SetModalHook({});
}

// A dialog model without a window. It refuses OK while the name is empty and counts its callbacks.
class NameDialog : public ModalDialog {
public:
    int DialogId() const override { return 247; }
    std::string Title() const override { return "Name"; }
    bool OnInitDialog() override {
        ++inits;
        return init;
    }
    bool OnOK() override {
        ++oks;
        return !name.empty();
    }
    void OnCancel() override { ++cancels; }
    std::string name;
    bool init = true;
    int inits = 0, oks = 0, cancels = 0;
};

TEST(ModalDialog, TheHookDrivesTheModel) {
    NameDialog dlg;
    EXPECT_EQ(RunModalDialog(nullptr, dlg), IDCANCEL);  // no hook: closed
    EXPECT_EQ(dlg.cancels, 1);

    ModalScript script;
    script.Answer(IDOK);  // refused: the name is empty
    // An answer may be a function, which can edit the model before pressing a button. Attempts
    // count from 0, so this second round sees 1.
    script.Answer([](ModalRequest& r) {
        EXPECT_EQ(r.attempt, 1);
        static_cast<NameDialog*>(r.dialog)->name = "filled";
        return IDOK;
    });
    EXPECT_EQ(RunModalDialog(nullptr, dlg), IDOK);
    EXPECT_EQ(dlg.name, "filled");
    EXPECT_EQ(dlg.oks, 2);
    // One run of the dialog leaves two records, one for each time the hook was asked.
    ASSERT_EQ(script.records().size(), 2u);
    EXPECT_EQ(script.records()[0].kind, ModalKind::Dialog);
    EXPECT_EQ(script.records()[0].dialogId, 247);
    EXPECT_EQ(script.records()[0].title, "Name");

    // A dialog that refuses to open never reaches the hook.
    dlg.init = false;
    EXPECT_EQ(RunModalDialog(nullptr, dlg), IDCANCEL);
    EXPECT_EQ(script.records().size(), 2u);

    // A script that keeps pressing OK on a refused dialog ends as cancelled.
    NameDialog stubborn;
    // Five answers more than the limit are queued, so it is the attempt limit that ends the loop
    // and not an empty queue.
    for (int i = 0; i < kMaxDialogAttempts + 5; ++i) script.Answer(IDOK);
    EXPECT_EQ(RunModalDialog(nullptr, stubborn), IDCANCEL);
    EXPECT_EQ(stubborn.oks, kMaxDialogAttempts);
    EXPECT_EQ(stubborn.cancels, 1);
}

}  // namespace
}  // namespace plat
