// The common file dialog: the name chosen and its checks.
#include "filedialog.h"

#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"

namespace qmv20 {

using namespace plat;

std::string C_FileDialog::Title() const {
    return Sjis(mode_ == kOpen ? "ファイルを開く" : "名前を付けて保存");
}

// A dot counts as an extension only after the last separator: with "pex" as the default,
// "C:\a.b\mesh" becomes "C:\a.b\mesh.pex", while "mesh.txt" and even "mesh." stay as typed.
std::string C_FileDialog::PathName() const {
    if (defaultExt_.empty() || fileName.empty()) return fileName;
    const std::size_t slash = LastSeparator(fileName);
    const std::size_t dot = fileName.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return fileName;
    return fileName + "." + defaultExt_;
}

bool C_FileDialog::OnOK() {
    if (fileName.empty()) return false;
    const std::string path = PathName();
    // Existence is tested by opening for reading, on the path with its extension added, so the
    // messages below name the same path that the caller then gets from PathName().
    File f = File::Open(path, FileAccess::Read);
    const bool exists = f.IsOpen();
    f.Close();
    if (mode_ == kOpen) {
        if (!exists) {
            MessageBox(nullptr, path + Sjis("\nファイルが見つかりません。"), Title(),
                       MB_OK | MB_ICONEXCLAMATION);
        }
        return exists;
    }
    if (!exists) return true;
    return MessageBox(nullptr, path + Sjis(" は既に存在します。\n上書きしますか?"), Title(),
                      MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

}  // namespace qmv20
