// The address server's answers and their configuration for the loopback test server.
#include "datakit/address_server.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "datakit/search_folder.h"
#include "platform/text.h"
#include "server_json.h"

namespace datakit {

namespace {

// Degrees, minutes, seconds and thousandths of a second, rounded to the thousandth.
std::string dmsText(double degrees, int lo, int hi, const char* format, const char* what) {
    // Written as a negated test so that NaN, which fails every comparison, is rejected too. `hi`
    // is the largest whole degree: 100 and 179 accept 100 <= degrees < 180.
    if (!(degrees >= lo && degrees < hi + 1))
        throw std::invalid_argument(std::string(what) + " out of range");
    // The whole angle is rounded once, before it is split, so a carry runs through all fields:
    // 139.99999999 becomes 504000000 thousandths and prints as 140,00,00.000, not with 60 in the
    // seconds.
    const long long ms = std::llround(degrees * 3600000.0);
    // For 139.5125 the total is 502245000: 139 degrees, 8370 % 60 = 30 minutes, 502245 % 60 = 45
    // seconds and 0 thousandths.
    const long long d = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, t = ms % 1000;
    char buf[32];
    std::snprintf(buf, sizeof buf, format, static_cast<int>(d), static_cast<int>(m),
                  static_cast<int>(s), static_cast<int>(t));
    return buf;
}

// Reads "<deg>,<mm>,<ss>.<ttt>" with `degDigits` degree digits exactly.
struct Dms {
    int d, m, s, t;
};

// Takes the text apart by fixed positions, the inverse of the layout dmsText prints. The degree
// width must match exactly, 3 for longitudes and 2 for latitudes, or the separators are not found
// where they are expected.
Dms parseServerText(std::string_view text, std::size_t degDigits) {
    // The part after the degrees, ",mm,ss.ttt", is ten characters long, so a longitude has 13 and
    // a latitude 12.
    const std::size_t n = degDigits + 10;
    // Indexes without a bounds check of its own, so it may run only after the length test below
    // has passed.
    auto digit = [&](std::size_t i) {
        if (text[i] < '0' || text[i] > '9')
            throw std::invalid_argument("malformed server position text");
        return text[i] - '0';
    };
    // The length comparison has to stay first: short-circuiting then keeps the separator tests
    // from indexing beyond a text that is too short.
    if (text.size() != n || text[degDigits] != ',' || text[degDigits + 3] != ',' ||
        text[degDigits + 6] != '.')
        throw std::invalid_argument("malformed server position text: " + std::string(text));
    Dms r{};
    for (std::size_t i = 0; i < degDigits; ++i) r.d = r.d * 10 + digit(i);
    r.m = digit(degDigits + 1) * 10 + digit(degDigits + 2);
    r.s = digit(degDigits + 4) * 10 + digit(degDigits + 5);
    r.t = digit(degDigits + 7) * 100 + digit(degDigits + 8) * 10 + digit(degDigits + 9);
    return r;
}

using server_json::hex;
using server_json::jsonString;

// Longitude comes first. Both halves go through the range checks of dmsText, so a point outside
// 100..180 degrees east or 10..90 north throws instead of giving a text.
std::string pointText(const AdrPoint& p) {
    return adrLongitudeText(p.longitude) + "," + adrLatitudeText(p.latitude);
}

// Puts line ends between the lines, and after the last one only if `lastLineEnd` is set. With two
// further lines and the option off, the result is first, end, line, end, line; with no further
// lines it is `first` alone.
std::string lines(const std::string& first, const std::vector<std::string>& rest,
                  const AdrListOptions& o) {
    std::string out = first;
    if (!rest.empty() || o.lastLineEnd) out += o.lineEnd;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        out += rest[i];
        if (i + 1 < rest.size() || o.lastLineEnd) out += o.lineEnd;
    }
    return out;
}

}  // namespace

// The view refers to a string literal, so it stays valid after the return. adrRouteJson uses this
// value together with the query number to match a request.
std::string_view adrRcm(AdrQuery query) {
    return query == AdrQuery::Search || query == AdrQuery::Lower ? "02" : "00";
}

// The zero-padded widths give exactly the 13 characters that adrBearingOfLongitude parses, so the
// two have to change together.
std::string adrLongitudeText(double degrees) {
    return dmsText(degrees, 100, 179, "%03d,%02d,%02d.%03d", "longitude");
}

// Two degree digits here, giving the 12 characters that adrBearingOfLatitude expects.
std::string adrLatitudeText(double degrees) {
    return dmsText(degrees, 10, 89, "%02d,%02d,%02d.%03d", "latitude");
}

// Turns "139,30,45.678" into "E139.304567". The last thousandths digit is cut off rather than
// rounded, so no carry can reach the seconds.
std::string adrBearingOfLongitude(std::string_view serverText) {
    const Dms v = parseServerText(serverText, 3);
    char buf[32];
    std::snprintf(buf, sizeof buf, "E%3d.%02d%02d%02d", v.d, v.m, v.s, v.t / 10);
    return buf;
}

// Works as for longitude but with two degree digits: "35,40,05.129" becomes "N35.400512".
std::string adrBearingOfLatitude(std::string_view serverText) {
    const Dms v = parseServerText(serverText, 2);
    char buf[32];
    std::snprintf(buf, sizeof buf, "N%2d.%02d%02d%02d", v.d, v.m, v.s, v.t / 10);
    return buf;
}

// Works byte by byte, so a multi-byte character becomes several %XX groups in whatever encoding
// the caller passed. A space becomes %20 and a plus sign %2B.
std::string adrPercentEncode(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: with a signed char, a byte from 0x80 up would be negative and c
    // >> 4 would index before the digit table.
    for (unsigned char c : bytes) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string adrTextAnswer(AdrQuery query, std::string_view text) {
    return (query == AdrQuery::Kana ? "&KANA=" : "&NAME=") + std::string(text);
}

std::string adrPointAnswer(double longitude, double latitude) {
    return "&POINT=" + pointText({longitude, latitude});
}

// Entries are numbered from 1 in the order given, and the names are inserted as they are, without
// percent-encoding.
std::string adrListAnswer(const std::vector<std::string>& names, const AdrListOptions& options) {
    std::vector<std::string> rest;
    for (std::size_t k = 1; k <= names.size(); ++k)
        rest.push_back("&PLACE" + std::to_string(k) + "=" + names[k - 1]);
    // A declared count replaces only the number in the COUNT line; the entries stay as given, so
    // an answer can announce more or fewer than it holds.
    const int count = options.declaredCount.value_or(static_cast<int>(names.size()));
    return lines("COUNT=" + std::to_string(count), rest, options);
}

// Built like the list answer, with the points written in the order given; no closing vertex is
// added or removed.
std::string adrPolygonAnswer(const std::vector<AdrPoint>& points, const AdrListOptions& options) {
    std::vector<std::string> rest;
    for (std::size_t k = 1; k <= points.size(); ++k)
        rest.push_back("&VERTEX" + std::to_string(k) + "=" + pointText(points[k - 1]));
    const int count = options.declaredCount.value_or(static_cast<int>(points.size()));
    // Unlike the COUNT line of adrListAnswer, this one starts with an ampersand.
    return lines("&COUNT=" + std::to_string(count), rest, options);
}

std::string adrCheckAnswer() { return "&RESULT=0"; }

std::string adrErrorAnswer(int status) { return "&ERROR=" + std::to_string(status); }

// Sets only the body; the HTTP status, headers and length handling keep the defaults of
// AdrResponse.
AdrResponse adrOk(std::string body) {
    AdrResponse r;
    r.body = std::move(body);
    return r;
}

// The status goes into both the field that adrResponseJson writes as a header and the body text,
// so the two agree.
AdrResponse adrError(int status) {
    AdrResponse r;
    r.status = status;
    r.body = adrErrorAnswer(status);
    return r;
}

// A failure at the HTTP level: with `statusHeader` off, adrResponseJson writes an empty header
// list, and the body is an HTML page instead of a field answer.
AdrResponse adrErrorPage(int httpStatus, std::string_view reason) {
    AdrResponse r;
    r.httpStatus = httpStatus;
    r.reason = std::string(reason);
    r.statusHeader = false;
    const std::string title = std::to_string(httpStatus) + " " + r.reason;
    r.body = "<html><head><title>" + title + "</title></head><body><h1>" + title +
             "</h1></body></html>\n";
    return r;
}

std::string adrResponseJson(const AdrResponse& response) {
    std::string out;
    // Status and reason are written only when they differ from 200 OK, and then always as a pair.
    if (response.httpStatus != 200 || response.reason != "OK")
        out += "\"status\": " + std::to_string(response.httpStatus) +
               ", \"reason\": " + jsonString(response.reason) + ", ";
    out = "{" + out + "\"headers\": [";
    if (response.statusHeader)
        out += "[" + jsonString(response.headerName) + ", " +
               jsonString(std::to_string(response.status)) + "]";
    // The body travels as hexadecimal so that bytes which are not valid JSON text, such as those
    // of another character encoding, pass unchanged.
    out += "], \"body_hex\": " + jsonString(hex(response.body));
    out += ", \"content_length\": ";
    out += response.contentLength ? "\"auto\"" : "null";
    if (response.sendBytes) out += ", \"send_bytes\": " + std::to_string(*response.sendBytes);
    return out + "}";
}

// A route matches on RCM and on the numeric value of the query, so renumbering AdrQuery changes
// the requests that are matched. An empty path leaves the "path" key out altogether.
std::string adrRouteJson(AdrQuery query, const AdrResponse& response, std::string_view path) {
    std::string out = "{\"match\": {\"RCM\": " + jsonString(adrRcm(query)) +
                      ", \"RC\": " + jsonString(std::to_string(static_cast<int>(query))) + "}";
    if (!path.empty()) out += ", \"path\": " + jsonString(path);
    return out + ", \"response\": " + adrResponseJson(response) + "}";
}

// The routes must already be JSON objects, as adrRouteJson returns them; they are joined without
// quoting. An empty list gives {"routes": []}.
std::string adrConfigJson(const std::vector<std::string>& routes) {
    std::string out = "{\"routes\": [";
    for (std::size_t i = 0; i < routes.size(); ++i) out += (i ? ", " : "") + routes[i];
    return out + "]}";
}

std::vector<std::string> adrPrefectureNames() {
    std::vector<std::string> out;
    for (const auto* p : sampleSearchData().level(PlaceLevel::Prefecture)) out.push_back(p->name);
    return out;
}

// Builds one route per query listed, all from the same sample ward and its surroundings. The place
// codes looked up here must exist in the sample data, because the results of find are dereferenced
// directly.
std::string adrSampleConfigJson(std::string_view path) {
    const SearchData& d = sampleSearchData();
    const SearchPlace& ward = *d.find("13101000000");
    std::vector<AdrPoint> outline;
    // Outline coordinates are stored in ten-thousandths of a degree, so 1397500 becomes 139.75.
    // Only the outer ring of the first outline is used, and at(0) throws if there is none.
    for (const auto& pt : ward.outline.at(0).outer)
        outline.push_back({pt.x / 10000.0, pt.y / 10000.0});
    std::vector<std::string> districts;
    // The prefix lookup can return places of other levels, so only districts are kept for the
    // Lower answer.
    for (const auto* p : d.under("13101"))
        if (p->level == PlaceLevel::District) districts.push_back(p->name);
    const std::string wardName = ward.fullName;
    std::vector<std::string> routes = {
        adrRouteJson(AdrQuery::Kana, adrOk(adrTextAnswer(AdrQuery::Kana, ward.reading)), path),
        adrRouteJson(AdrQuery::Bearing, adrOk(adrPointAnswer(ward.longitude, ward.latitude)), path),
        adrRouteJson(AdrQuery::Polygon, adrOk(adrPolygonAnswer(outline)), path),
        adrRouteJson(AdrQuery::Search,
                     adrOk(adrListAnswer({wardName, d.find("13101001000")->fullName})), path),
        adrRouteJson(AdrQuery::Upper,
                     adrOk(adrTextAnswer(AdrQuery::Upper, d.find("13000000000")->name)), path),
        adrRouteJson(AdrQuery::Lower, adrOk(adrListAnswer(districts)), path),
        adrRouteJson(AdrQuery::NameAt,
                     adrOk(adrTextAnswer(AdrQuery::NameAt, d.find("13101004001")->fullName)), path),
        adrRouteJson(AdrQuery::Check, adrOk(adrCheckAnswer()), path),
        adrRouteJson(AdrQuery::CheckLower, adrOk(adrCheckAnswer()), path),
        adrRouteJson(AdrQuery::Justify, adrOk(adrTextAnswer(AdrQuery::Justify, wardName)), path),
    };
    return adrConfigJson(routes);
}

}  // namespace datakit
