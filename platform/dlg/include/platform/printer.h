// The printer: the user's printer setting, the default printer and the print dialog.
//
// A printer here is a PDF file: a print job on a printer context (platform/dc.h) writes one PDF
// page per printed page to the file its settings name, replacing that file when the job ends
// (an abandoned job or one without pages writes nothing). Every printer has A4 paper with 5 mm
// margins on each side at 600 pixels per inch, so its printable area is 200 x 287 mm.
//
// The user's printer setting is the REG_SZ value "Output" of the key "Printer" under
// HKEY_CURRENT_USER: a system path (platform/path.h) naming the PDF file. Without it (or with an
// empty or unusable path) there is no printer, and printing fails.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dc.h"
#include "platform/modal.h"

namespace PLAT_VISIBLE plat {

inline constexpr char kPrinterKey[] = "Printer";
inline constexpr char kPrinterOutputValue[] = "Output";

// The default printer from the user's setting (the output path made native); nullopt when
// there is none.
std::optional<PrinterSettings> DefaultPrinter();
// Stores the user's printer setting (a system path; empty removes the setting). False when the
// registry cannot be written.
bool SetDefaultPrinter(std::string_view outputPath);
// A printer context of the default printer, taken without a dialog; null when there is none.
std::unique_ptr<Dc> CreateDefaultPrinterDc();

// The print dialog (dialog 1538, caption "印刷"). It offers the printer only: all pages are
// printed, there are no page numbers, no selection and no print-to-file, and copies are the
// printer's business. The hook may replace `printer` (another output file) before it answers
// IDOK.
class PrintDialog : public ModalDialog {
public:
    static constexpr int kDialogId = 1538;
    explicit PrintDialog(PrinterSettings initial) : printer(std::move(initial)) {}
    int DialogId() const override { return kDialogId; }
    std::string Title() const override;
    // Refuses a printer whose output path is empty.
    bool OnOK() override;

    PrinterSettings printer;
};

enum class PrintDialogResult {
    Ok,         // *chosen holds the printer picked
    Cancelled,  // the user closed the dialog
    NoPrinter,  // there is no default printer: no dialog was shown
};

// Shows the print dialog over `owner` with the default printer preselected.
PrintDialogResult ShowPrintDialog(HWND owner, PrinterSettings* chosen);

}  // namespace plat
