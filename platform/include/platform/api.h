// Visibility of the platform library's interface.
//
// Every deliverable is built with hidden visibility; the platform library is shared by all of
// them, so its namespace is marked visible in every header that opens it.
#pragma once

#define PLAT_VISIBLE [[gnu::visibility("default")]]
