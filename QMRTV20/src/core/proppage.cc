// The property page: its dialog resource (a page without fields), its caption and the object a
// container creates by the page's class.
#include "qmrtv20/proppage.h"

#include <mutex>
#include <new>

#include "platform/dialog_builder.h"
#include "qmrtv20/strings.h"

namespace qmrt {

using namespace plat;

namespace {

void AddPropPageResource() {
    static std::once_flag once;
    std::call_once(once, [] {
        // 250 x 62 dialog units of the 9-point page font.
        DialogBuilder::Child(kPropPageDialog, kPGothicFont, 375, 101).Add();
    });
}

}  // namespace

CQMRT20PropPage::CQMRT20PropPage() : page_(kPropPageDialog) { AddPropPageResource(); }

CQMRT20PropPage::~CQMRT20PropPage() = default;

IUnknown* CQMRT20PropPage::CreateInstance() {
    return static_cast<IDispatch*>(new (std::nothrow) CQMRT20PropPage);
}

const DispatchTable& CQMRT20PropPage::Table() {
    static const DispatchTable t("QMRT20PropPage", kIidPropPage, {});
    return t;
}

std::string CQMRT20PropPage::Caption() const { return LoadText(kIdsPropPageCaption); }

Size CQMRT20PropPage::PageSize() const {
    const DialogResource* d = FindDialogResource(kPropPageDialog);
    return d != nullptr ? Size{d->cx, d->cy} : Size{};
}

}  // namespace qmrt
