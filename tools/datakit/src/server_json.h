// Pieces of the loopback test server's JSON configuration that the server answer writers share.
#pragma once

#include <string>
#include <string_view>

namespace datakit::server_json {

// A JSON string literal (quotes included); bytes outside printable ASCII as \u00XX.
std::string jsonString(std::string_view s);

// Lower-case hexadecimal digits of the bytes, for "body_hex".
std::string hex(std::string_view data);

}  // namespace datakit::server_json
