// The printer: the user's setting names the PDF file; without it there is no printer and no
// dialog; the print dialog through the modal hook.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/error.h"
#include "platform/modal.h"
#include "platform/printer.h"
#include "platform/registry.h"
#include "platform/text.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

class Printer : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "printer-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        dir = tmpl;
        fs::create_directories(dir / "c" / "out");
        ::setenv("ORVANDEL_REGISTRY", (dir / "registry").c_str(), 1);
        ::setenv("ORVANDEL_DRIVES", ("C=" + (dir / "c").string() + ":fixed").c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

}  // namespace

TEST_F(Printer, NoSettingNoPrinterNoDialog) {
    ModalScript script;
    script.SetStrict(true);
    EXPECT_FALSE(DefaultPrinter());
    EXPECT_EQ(CreateDefaultPrinterDc(), nullptr);
    PrinterSettings chosen;
    EXPECT_EQ(ShowPrintDialog(nullptr, &chosen), PrintDialogResult::NoPrinter);
    EXPECT_TRUE(script.records().empty());
    // An empty setting is none either.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Printer", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, "Output", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_FALSE(DefaultPrinter());
}

// The setting is a system path: a drive letter goes through the drive table. A job on the
// default printer writes its pages there, each job replacing the file.
TEST_F(Printer, SettingNamesThePdfFile) {
    ASSERT_TRUE(SetDefaultPrinter("C:\\out\\map.pdf"));
    auto printer = DefaultPrinter();
    ASSERT_TRUE(printer);
    EXPECT_EQ(printer->outputPath, (dir / "c" / "out" / "map.pdf").string());
    for (int pages : {2, 1}) {
        auto dc = CreateDefaultPrinterDc();
        ASSERT_TRUE(dc);
        EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::HorzSize), 200);
        EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::VertSize), 287);
        ASSERT_TRUE(dc->StartDoc("job"));
        for (int i = 0; i < pages; ++i) {
            ASSERT_TRUE(dc->StartPage());
            ASSERT_TRUE(dc->EndPage());
        }
        ASSERT_TRUE(dc->EndDoc());
        EXPECT_EQ(dc->PagesPrinted(), pages);
    }
    EXPECT_TRUE(fs::exists(dir / "c" / "out" / "map.pdf"));
    ASSERT_TRUE(SetDefaultPrinter(""));
    EXPECT_FALSE(DefaultPrinter());
    EXPECT_TRUE(SetDefaultPrinter(""));
}

TEST_F(Printer, DialogChoosesOrCancels) {
    ASSERT_TRUE(SetDefaultPrinter("C:\\out\\map.pdf"));
    ModalScript script;
    script.SetStrict(true);
    script.Answer(IDCANCEL);
    PrinterSettings chosen;
    EXPECT_EQ(ShowPrintDialog(nullptr, &chosen), PrintDialogResult::Cancelled);
    EXPECT_TRUE(chosen.outputPath.empty());

    // The hook picks another file; an empty one is refused and the dialog asked again.
    const std::string other = (dir / "other.pdf").string();
    script.Answer([](ModalRequest& r) {
        static_cast<PrintDialog*>(r.dialog)->printer.outputPath.clear();
        return IDOK;
    });
    script.Answer([&](ModalRequest& r) {
        auto* d = static_cast<PrintDialog*>(r.dialog);
        EXPECT_EQ(r.attempt, 1);
        d->printer.outputPath = other;
        return IDOK;
    });
    EXPECT_EQ(ShowPrintDialog(nullptr, &chosen), PrintDialogResult::Ok);
    EXPECT_EQ(chosen.outputPath, other);
    ASSERT_EQ(script.records().size(), 3u);
    EXPECT_EQ(script.records()[0].dialogId, 1538);
    EXPECT_EQ(script.records()[0].title, Sjis("印刷"));
    EXPECT_EQ(script.unexpected(), 0);
}
