// The address client's inside: the handle, the one request of a query, and the readers of the
// server's answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ovadrsrvr/ovadrsrvr.h"
#include "srvr/request.h"

// The longest request URL, and the longest base URL that SetServerURL takes.
inline constexpr std::size_t kAdrSrvrRequestUrlChars = 511;
inline constexpr std::size_t kAdrSrvrBaseUrlChars = 252;
// Longest name of a list slot.
inline constexpr std::size_t kAdrSrvrNameChars = 511;
// Size of the raw header text and of each chunk of an answer.
inline constexpr std::size_t kAdrSrvrChunkBytes = 10240;

// A point of a polygon: a longitude and a latitude text.
struct AdrSrvrPoint {
    char longitude[32];
    char latitude[32];
};

struct AdrSrvrHandle {
    bool registryUrl = false;  // the address came from the registry
    std::string queryUrl;      // base + "?RCM=00"
    std::string listUrl;       // base + "?RCM=02"
    int max = 100;
    std::vector<AdrSrvrPoint> polygon;
    std::vector<std::string> list;
    // The request work area.
    std::uint32_t timeoutMs = 0;  // 0: the session's default receive time-out
    bool proxyUsed = false;
    std::string proxyName;
    std::string userId;
    std::string password;

    ~AdrSrvrHandle();
};

// One GET of base URL + "&" + query: true and the answer's body when the server's status header
// carried 0. Nothing is logged.
bool AdrSrvrRequest(AdrSrvrHandle& h, const std::string& baseUrl, const std::string& query,
                    std::string* body);

// The status of an answer: the number after the first header line that begins (case-blind)
// with "OVAdrSrchCgi-Status: " or "OVAdrSrch-Status: "; false when there is none.
bool AdrSrvrAnswerStatus(const char* headers, std::int32_t* status);

// Position texts. A server longitude "139,45,35.129" becomes "E139.453512", a latitude
// "35,40,12.300" becomes "N35.401230" (in `out`, kAdrSrvrBearingBytes); false when the text
// does not read as one or is no position (a sign, 60 minutes or seconds, more than 180 degrees
// of longitude or 90 of latitude).
bool AdrSrvrToBearing(std::string_view server, bool longitude, char* out);
// The inverse, from a longitude or latitude text to the server's form.
bool AdrSrvrFromBearing(const char* bearing, bool longitude, std::string* out);

// The readers of the answers. Each is false for an answer that does not hold what it says.
// A text answer: the text from offset 6.
bool AdrSrvrReadText(std::string_view body, std::string* text);
// A position answer: the longitude and the latitude texts.
bool AdrSrvrReadPosition(std::string_view body, char* longitude, char* latitude);
// A list answer: its names.
bool AdrSrvrReadList(std::string_view body, std::vector<std::string>* names);
// A polygon answer: its points (point lines end at LF or CR LF).
bool AdrSrvrReadPolygon(std::string_view body, std::vector<AdrSrvrPoint>* points);

// The 47 prefectures in code order, CP932.
const std::vector<std::string>& AdrSrvrPrefectures();
