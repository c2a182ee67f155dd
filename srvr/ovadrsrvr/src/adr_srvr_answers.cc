// The readers of the address server's answers, the position texts of the queries, and the
// prefecture list.
#include <cstdio>
#include <cstring>

#include "adr_srvr.h"
#include "platform/text.h"

namespace {

// The number of decimal digits of k (k >= 1).
std::size_t Digits(std::size_t k) {
    std::size_t n = 1;
    while (k >= 10) {
        k /= 10;
        ++n;
    }
    return n;
}

// The unsigned decimal number at the start of `text`: false when no digit is there. Values
// above 2^31 - 1 stop there.
bool ReadCount(std::string_view text, std::size_t* count) {
    std::size_t v = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min<std::size_t>(v * 10 + (text[i] - '0'), INT32_MAX);
    if (i == 0) return false;
    *count = v;
    return true;
}

// `text` cut to at most `max` bytes, never inside a double-byte character.
std::string Cut(std::string_view text, std::size_t max) {
    return std::string(text.substr(0, plat::Cp932CutLength(text, max)));
}

// The line of `body` that begins at *pos, up to its LF, without its CR characters; *pos moves
// past the LF (or to the end).
std::string NextLine(std::string_view body, std::size_t* pos) {
    const std::size_t lf = body.find('\n', *pos);
    const std::size_t end = lf == std::string_view::npos ? body.size() : lf;
    std::string line;
    for (std::size_t i = *pos; i < end; ++i)
        if (body[i] != '\r') line += body[i];
    *pos = lf == std::string_view::npos ? body.size() : lf + 1;
    return line;
}

}  // namespace

bool AdrSrvrToBearing(std::string_view server, bool longitude, char* out) {
    const std::string text(server.substr(0, longitude ? 13 : 12));  // sscanf stops at a NUL
    int degrees = 0, minutes = 0, seconds = 0, thousandths = 0;
    if (std::sscanf(text.c_str(), longitude ? "%3d,%2d,%2d.%3d" : "%2d,%2d,%2d.%3d", &degrees,
                    &minutes, &seconds, &thousandths) != 4)
        return false;
    // Only a position on the globe becomes a bearing text: no signs (the hemisphere letters
    // are fixed), minutes and seconds below 60, and at most 180 or 90 degrees in all.
    const int maxDegrees = longitude ? 180 : 90;
    if (text.find_first_of("+-") != std::string::npos || degrees < 0 || degrees > maxDegrees ||
        minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 || thousandths < 0 ||
        thousandths > 999 || (degrees == maxDegrees && (minutes | seconds | thousandths) != 0))
        return false;
    std::snprintf(out, kAdrSrvrBearingBytes, longitude ? "E%3d.%02d%02d%02d" : "N%2d.%02d%02d%02d",
                  degrees, minutes, seconds, thousandths / 10);
    return true;
}

bool AdrSrvrFromBearing(const char* bearing, bool longitude, std::string* out) {
    if (bearing == nullptr) return false;
    const std::string text(bearing, strnlen(bearing, 31));
    int degrees = 0, minutes = 0, seconds = 0, hundredths = 0;
    if (std::sscanf(text.c_str(), longitude ? "E%3d.%2d%2d%2d" : "N%2d.%2d%2d%2d", &degrees,
                    &minutes, &seconds, &hundredths) != 4)
        return false;
    char server[48];
    std::snprintf(server, sizeof server, longitude ? "%3d,%02d,%02d.%03d" : "%2d,%02d,%02d.%03d",
                  degrees, minutes, seconds, hundredths * 10);
    *out = server;
    return true;
}

bool AdrSrvrReadText(std::string_view body, std::string* text) {
    if (body.size() < 6) return false;
    *text = std::string(body.substr(6));
    return true;
}

bool AdrSrvrReadPosition(std::string_view body, char* longitude, char* latitude) {
    if (body.size() < 33) return false;
    char lon[kAdrSrvrBearingBytes], lat[kAdrSrvrBearingBytes];
    if (!AdrSrvrToBearing(body.substr(7, 13), true, lon) ||
        !AdrSrvrToBearing(body.substr(21, 12), false, lat))
        return false;
    std::memcpy(longitude, lon, sizeof lon);
    std::memcpy(latitude, lat, sizeof lat);
    return true;
}

bool AdrSrvrReadList(std::string_view body, std::vector<std::string>* names) {
    // The first line: the count at its offset 6.
    std::size_t pos = body.find_first_of("\r\n");
    const std::string_view first = body.substr(0, pos);
    std::size_t count = 0;
    if (first.size() <= 6 || !ReadCount(first.substr(6), &count)) return false;
    if (pos == std::string_view::npos)
        pos = body.size();
    else if (body[pos++] == '\r' && pos < body.size() && body[pos] == '\n')
        ++pos;

    std::vector<std::string> taken;
    while (taken.size() < count && pos < body.size()) {
        const std::string line = NextLine(body, &pos);
        const std::size_t at = Digits(taken.size() + 1) + 7;
        taken.push_back(line.size() > at ? Cut(std::string_view(line).substr(at), kAdrSrvrNameChars)
                                         : std::string());
    }
    // A count that promises more names than the answer holds: the answer is not whole.
    if (taken.size() < count) return false;
    *names = std::move(taken);
    return true;
}

bool AdrSrvrReadPolygon(std::string_view body, std::vector<AdrSrvrPoint>* points) {
    // The first line runs from offset 1; the count begins at offset 7.
    std::size_t pos = body.size() > 1 ? body.find_first_of("\r\n", 1) : std::string_view::npos;
    const std::size_t firstEnd = pos == std::string_view::npos ? body.size() : pos;
    std::size_t count = 0;
    if (firstEnd <= 7 || !ReadCount(body.substr(7, firstEnd - 7), &count)) return false;
    if (pos == std::string_view::npos)
        pos = body.size();
    else if (body[pos++] == '\r' && pos < body.size() && body[pos] == '\n')
        ++pos;

    // Point lines end at LF; CR characters are skipped, so that CR LF answers read whole as
    // the list answers do.
    std::vector<AdrSrvrPoint> taken;
    while (taken.size() < count && pos < body.size()) {
        const std::string line = NextLine(body, &pos);
        const std::size_t n = Digits(taken.size() + 1);
        AdrSrvrPoint p{};
        if (line.size() < n + 34 ||
            !AdrSrvrToBearing(std::string_view(line).substr(n + 8, 13), true, p.longitude) ||
            !AdrSrvrToBearing(std::string_view(line).substr(n + 22, 12), false, p.latitude))
            return false;
        taken.push_back(p);
    }
    if (taken.size() < count) return false;
    *points = std::move(taken);
    return true;
}

const std::vector<std::string>& AdrSrvrPrefectures() {
    static const std::vector<std::string> kNames = [] {
        static constexpr const char* kUtf8[] = {
            "北海道", "青森県", "岩手県", "宮城県", "秋田県", "山形県",   "福島県", "茨城県",
            "栃木県", "群馬県", "埼玉県", "千葉県", "東京都", "神奈川県", "新潟県", "富山県",
            "石川県", "福井県", "山梨県", "長野県", "岐阜県", "静岡県",   "愛知県", "三重県",
            "滋賀県", "京都府", "大阪府", "兵庫県", "奈良県", "和歌山県", "鳥取県", "島根県",
            "岡山県", "広島県", "山口県", "徳島県", "香川県", "愛媛県",   "高知県", "福岡県",
            "佐賀県", "長崎県", "熊本県", "大分県", "宮崎県", "鹿児島県", "沖縄県"};
        std::vector<std::string> names;
        for (const char* n : kUtf8) names.push_back(plat::Sjis(n));
        return names;
    }();
    return kNames;
}
