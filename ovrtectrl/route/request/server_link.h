// The four calls of the route server library, through a table that tests can replace.
#pragma once

#include <cstdint>

namespace rte {

struct ServerApi {
    int (*calculation)(void* request, void** buffer, std::uint32_t* size,
                       std::uint32_t* sectionNumber);
    void (*freeResult)(void* buffer);
    int (*setUserId)(const char* userId);
    int (*setPassword)(const char* password);
};

// The table in use: the route server library's own functions unless replaced.
const ServerApi& Server();
// Replaces the table (null restores the library's functions).
void SetServerApi(const ServerApi* api);

}  // namespace rte
