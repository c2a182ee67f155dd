// The address server's answers, as the loopback test server serves them.
//
// A query is an HTTPS GET of the server's base URL with "?RCM=00" (or "?RCM=02" for the list
// queries RC=4 and RC=6), "&RC=<n>" and its values, every byte outside the unreserved characters
// percent-encoded. The answer's status travels in the header "OVAdrSrchCgi-Status: <n>" (0 for
// success); the body is plain CP932 text:
//
//   text answers (RC=1 reading, RC=5 upper name, RC=7 name at a position, RC=10 normalised name):
//       "&KANA=" (RC=1) or "&NAME=" (the others), then the text; no line end
//   position (RC=2):
//       "&POINT=" longitude "," latitude, e.g. "&POINT=139,45,35.129,35,40,12.300"
//   list (RC=4, RC=6):
//       "COUNT=<n>" LF, then line k = 1..n: "&PLACE<k>=" name LF
//   polygon (RC=3):
//       "&COUNT=<n>" LF, then line k = 1..n: "&VERTEX<k>=" longitude "," latitude LF
//   check (RC=8, RC=9):
//       the status alone; the body is "&RESULT=0"
//   error:
//       the status header with the error's number, the body "&ERROR=<n>"
//
// Server position texts: longitude "ddd,mm,ss.sss" (13 characters), latitude "dd,mm,ss.sss" (12),
// seconds to the thousandth.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace datakit {

inline constexpr std::string_view kAdrStatusHeader = "OVAdrSrchCgi-Status";
inline constexpr std::string_view kAdrStatusHeaderShort = "OVAdrSrch-Status";

// The query kinds (the RC value).
enum class AdrQuery : int {
    Kana = 1,
    Bearing = 2,
    Polygon = 3,
    Search = 4,
    Upper = 5,
    Lower = 6,
    NameAt = 7,
    Check = 8,
    CheckLower = 9,
    Justify = 10,
};

// "00", or "02" for the list queries.
std::string_view adrRcm(AdrQuery query);

// Server position texts of a position in degrees, rounded to the thousandth of a second.
// Throws std::invalid_argument outside 100..179 (longitude) or 10..89 (latitude) degrees.
std::string adrLongitudeText(double degrees);  // 139.759758 -> "139,45,35.129"
std::string adrLatitudeText(double degrees);   // 35.670083 -> "35,40,12.300"

// The BearingText a client makes of a server position text: "E%3d.%02d%02d%02d" and
// "N%2d.%02d%02d%02d", the seconds' thousandths / 10 truncated ("139,45,35.129" ->
// "E139.453512"). Throws std::invalid_argument for a malformed text.
std::string adrBearingOfLongitude(std::string_view serverText);
std::string adrBearingOfLatitude(std::string_view serverText);

// Percent-encoding of a query value (upper-case hex digits; A-Z a-z 0-9 - . _ ~ stay).
std::string adrPercentEncode(std::string_view bytes);

// Bodies (CP932 texts in, CP932 text out).
std::string adrTextAnswer(AdrQuery query, std::string_view text);
std::string adrPointAnswer(double longitude, double latitude);

struct AdrListOptions {
    std::optional<int> declaredCount;  // the count on the first line (default: the real one)
    std::string lineEnd = "\n";        // "\r\n" for CR LF line ends
    bool lastLineEnd = true;           // false: the last line without its line end
};

std::string adrListAnswer(const std::vector<std::string>& names,
                          const AdrListOptions& options = {});

struct AdrPoint {
    double longitude = 0;  // degrees
    double latitude = 0;
};

std::string adrPolygonAnswer(const std::vector<AdrPoint>& points,
                             const AdrListOptions& options = {});

std::string adrCheckAnswer();
std::string adrErrorAnswer(int status);

// One HTTP answer of the server.
struct AdrResponse {
    int httpStatus = 200;  // the HTTP status of the response (the client does not look at it)
    std::string reason = "OK";
    int status = 0;            // the value of the status header
    bool statusHeader = true;  // false: no status header at all
    std::string headerName = std::string(kAdrStatusHeader);
    std::string body;
    bool contentLength = true;             // false: no Content-Length, closed after
    std::optional<std::size_t> sendBytes;  // send only this many body bytes, then close
};

AdrResponse adrOk(std::string body);
AdrResponse adrError(int status);
// An error page of the web server in front of the address server: `httpStatus` with an HTML
// body and no status header.
AdrResponse adrErrorPage(int httpStatus, std::string_view reason);

// The "response" object of the loopback server's configuration for an answer.
std::string adrResponseJson(const AdrResponse& response);

// A route of the loopback server's configuration that answers every query of this kind on
// its RCM (optionally only on `path`).
std::string adrRouteJson(AdrQuery query, const AdrResponse& response, std::string_view path = {});

// A whole configuration of these routes (anything else gets a 404 without status header).
std::string adrConfigJson(const std::vector<std::string>& routes);

// The 47 prefecture names (CP932) in JIS X 0401 order, "北海道" to "沖縄県".
std::vector<std::string> adrPrefectureNames();

// Answers of a sample server about 千代田区 (東京都千代田区, JIS X 0402 13101), one route per
// query kind: reading, position of the ward office, a polygon, search and lower lists of its
// districts, upper name, name at a position, checks and the normalised name.
std::string adrSampleConfigJson(std::string_view path = {});

}  // namespace datakit
