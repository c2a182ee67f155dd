// The user's printer setting in the registry store, the default printer and the print dialog.
#include "platform/printer.h"

#include <cstring>
#include <vector>

#include "platform/error.h"
#include "platform/path.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace plat {

namespace {

// The setting's text; empty when there is none.
std::string OutputSetting() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kPrinterKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return {};
    }
    DWORD type = 0, size = 0;
    std::string text;
    // The first query has no buffer and just yields the type and size; empty values and types
    // other than REG_SZ stop here.
    if (RegQueryValueEx(key, kPrinterOutputValue, nullptr, &type, nullptr, &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ && size > 0) {
        std::vector<BYTE> buf(size);
        // The value can change between the two queries, so the type is checked again. If it has
        // grown past the buffer, this query fails and the text stays empty.
        if (RegQueryValueEx(key, kPrinterOutputValue, nullptr, &type, buf.data(), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ) {
            // Registry strings may lack their terminator, so the length stops at the first NUL or
            // at the end of the buffer.
            text.assign(reinterpret_cast<const char*>(buf.data()), strnlen(
                reinterpret_cast<const char*>(buf.data()), buf.size()));
        }
    }
    RegCloseKey(key);
    return text;
}

}  // namespace

std::optional<PrinterSettings> DefaultPrinter() {
    std::string setting = OutputSetting();
    if (setting.empty()) return std::nullopt;
    std::optional<std::string> native = NativePath(setting);
    // A setting that gives no native path counts as having no printer.
    if (!native || native->empty()) return std::nullopt;
    PrinterSettings s;
    s.outputPath = *native;
    return s;
}

bool SetDefaultPrinter(std::string_view outputPath) {
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kPrinterKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                       KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    LONG r;
    if (outputPath.empty()) {
        r = RegDeleteValue(key, kPrinterOutputValue);
        // Clearing a setting that isn't there has the wanted result, so it succeeds.
        if (r == ERROR_FILE_NOT_FOUND) r = ERROR_SUCCESS;
    } else {
        // A string_view need not end in NUL, hence the copy. The stored size counts the
        // terminator: "a.ps" takes 5 bytes.
        std::string text(outputPath);
        r = RegSetValueEx(key, kPrinterOutputValue, 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
    }
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

std::unique_ptr<Dc> CreateDefaultPrinterDc() {
    std::optional<PrinterSettings> printer = DefaultPrinter();
    if (!printer) return nullptr;
    return Dc::CreatePrinter(*printer);
}

std::string PrintDialog::Title() const { return Sjis("印刷"); }

// Refuses OK while there is no output path.
bool PrintDialog::OnOK() { return !printer.outputPath.empty(); }

PrintDialogResult ShowPrintDialog(HWND owner, PrinterSettings* chosen) {
    std::optional<PrinterSettings> printer = DefaultPrinter();
    if (!printer) return PrintDialogResult::NoPrinter;
    PrintDialog dialog(*printer);
    if (RunModalDialog(owner, dialog) != IDOK) return PrintDialogResult::Cancelled;
    // The choice goes to the caller and not to the registry. chosen may be null, and is left
    // untouched unless the result is Ok.
    if (chosen) *chosen = dialog.printer;
    return PrintDialogResult::Ok;
}

}  // namespace plat
