// The control's dialog resources are made by the dialog layer's builder; its names are the
// control's own here.
#pragma once

#include "platform/dialog_builder.h"

namespace qmv20 {

using plat::DialogBuilder;
using plat::kGothicFont;
using plat::kPGothicFont;

}  // namespace qmv20
