// Pieces of the loopback test server's JSON configuration.
#include "server_json.h"

#include <cstdio>

namespace datakit::server_json {

// Turns raw bytes into JSON-ready text, either as an escaped string literal or as hex digits.
std::string jsonString(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            // Bytes are escaped singly, not decoded as UTF-8, so a two-byte character becomes two
            // escapes. Six characters and the NUL fit the buffer.
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string hex(std::string_view data) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : data) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace datakit::server_json
