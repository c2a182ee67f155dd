// One request of the address client: a session of its own, the rewritten URL, Basic
// authentication, the status header, and the body read in chunks until the answer ends.
#include <cstring>
#include <memory>

#include "adr_srvr.h"

namespace {

// Each name carries its colon and blank, so a longer or shorter header name cannot match by its
// beginning alone.
constexpr const char* kStatusNames[] = {"OVAdrSrchCgi-Status: ", "OVAdrSrch-Status: "};

// In AdrSrvrRequest the request handle is declared after the session handle and is therefore
// closed before it on each return path.
struct InetCloser {
    void operator()(plat::InternetHandle* h) const { plat::InternetCloseHandle(h); }
};
using InetHandle = std::unique_ptr<plat::InternetHandle, InetCloser>;

}  // namespace

AdrSrvrHandle::~AdrSrvrHandle() {
    SrvrWipe(password.data(), password.size());
    SrvrWipe(userId.data(), userId.size());
}

// The outer loop runs over lines, so the first line with either name decides. If its value holds
// no number, the result is false and later lines are not consulted.
bool AdrSrvrAnswerStatus(const char* headers, std::int32_t* status) {
    std::string_view rest(headers);
    while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        const std::string line(rest.substr(0, lf));
        for (const char* name : kStatusNames) {
            if (strncasecmp(line.c_str(), name, std::strlen(name)) == 0)
                return SrvrParseStatusHeader(line.c_str(), name, status) != 0;
        }
        if (lf == std::string_view::npos) break;
        rest.remove_prefix(lf + 1);
    }
    return false;
}

bool AdrSrvrRequest(AdrSrvrHandle& h, const std::string& baseUrl, const std::string& query,
                    std::string* body) {
    if (baseUrl.empty()) return false;
    // The query is joined with "&", so baseUrl must already hold its "?", as in ".../adr?RCM=00".
    const std::string full = baseUrl + "&" + query;
    // A NUL inside the text would end the C string early and send a shorter query than the caller
    // built.
    if (full.size() > kAdrSrvrRequestUrlChars || full.find('\0') != std::string::npos) return false;
    char url[kAdrSrvrRequestUrlChars + 1] = {};
    std::memcpy(url, full.data(), full.size());
    // An address that already starts with "https:" does not contain "http:" and stays as it is.
    if (!SrvrReplaceText(url, sizeof url, "http:", "https:")) return false;
    if (kSrvrHostAliasFrom[0] != '\0' &&
        !SrvrReplaceText(url, sizeof url, std::string("//") + kSrvrHostAliasFrom,
                         std::string("//") + kSrvrHostAliasTo))
        return false;
    if (std::strncmp(url, "https://", 8) != 0) return false;  // only HTTPS leaves the client

    InetHandle session(SrvrOpenInternet(h.proxyUsed, h.proxyName));
    if (!session) return false;
    if (h.timeoutMs != 0)
        plat::InternetSetOption(session.get(), plat::INTERNET_OPTION_RECEIVE_TIMEOUT, &h.timeoutMs,
                                sizeof h.timeoutMs);
    char extra[kSrvrAuthHeaderBytes];
    SrvrAuthHeaders(h.userId, h.password, extra);
    InetHandle request(plat::InternetOpenUrl(session.get(), url, extra[0] != '\0' ? extra : nullptr,
                                             plat::INTERNET_HEADERS_NUL_TERMINATED, 0, 0));
    // Wiped before the result is checked, so the credentials do not stay on the stack when opening
    // fails.
    SrvrWipe(extra, sizeof extra);
    if (!request) return false;

    auto headers = std::make_unique<char[]>(kAdrSrvrChunkBytes);
    std::uint32_t size = kAdrSrvrChunkBytes;
    if (!plat::HttpQueryInfo(request.get(), plat::HTTP_QUERY_RAW_HEADERS_CRLF, headers.get(), &size,
                             nullptr))
        return false;
    std::int32_t status = 0;
    // A missing status, one without a number and a nonzero one all fail here, before the body is
    // read.
    if (!AdrSrvrAnswerStatus(headers.get(), &status) || status != 0) return false;

    // The body, chunk by chunk until a read gives nothing; bounded like every server answer.
    std::string answer;
    auto chunk = std::make_unique<char[]>(kAdrSrvrChunkBytes);
    while (true) {
        std::uint32_t got = 0;
        if (!plat::InternetReadFile(request.get(), chunk.get(), kAdrSrvrChunkBytes, &got))
            return false;
        if (got == 0) break;
        // Checked before the append, so the collected answer stays within kSrvrMaxBody.
        if (answer.size() + got > kSrvrMaxBody) return false;
        answer.append(chunk.get(), got);
    }
    *body = std::move(answer);
    // *body is assigned only once the whole answer is in; every earlier return leaves the caller's
    // text untouched.
    return true;
}
