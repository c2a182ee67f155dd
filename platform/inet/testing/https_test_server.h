// Test fixture: a loopback HTTPS server (https_test_server.py) with a certificate made at test
// time by the openssl command line from a throwaway CA, which it trusts for this process
// through ORVANDEL_CA_FILE.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ovtest {

// One request as the server received it.
struct LoggedRequest {
    std::string line;                      // "GET /path?query HTTP/1.1"
    std::vector<std::string> headers;      // raw header lines
    std::string target() const;            // "/path?query"
    bool HasHeaderLine(std::string_view exact) const;
    bool HasHeader(std::string_view name) const;  // any line whose name matches, case-blind
};

struct HttpsServerOptions {
    std::string subjectAltName = "IP:127.0.0.1,DNS:localhost";
    bool proxy = false;       // a CONNECT proxy on plain TCP instead of an HTTPS server
    bool trustCa = true;      // set ORVANDEL_CA_FILE to this server's CA
    int lifetimeSeconds = 120;
};

class HttpsTestServer {
public:
    HttpsTestServer();
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    // Makes the certificates, writes the configuration (JSON, see the script) and starts the
    // server; false when something of that failed.
    bool Start(const std::string& configJson, const HttpsServerOptions& options = {});
    void Stop();

    // Replaces the configuration; the next request reads it.
    void SetConfig(const std::string& configJson);

    int port() const { return port_; }
    std::string BaseUrl() const;              // "https://127.0.0.1:<port>"
    const std::string& dir() const { return dir_; }  // a folder of the test's own
    std::string CaFile() const { return dir_ + "/ca.pem"; }

    // The requests received so far, oldest first.
    std::vector<LoggedRequest> Requests() const;
    // The number of requests whose target contains `part`.
    int CountRequests(std::string_view part) const;
    // Waits until at least `n` requests whose target contains `part` have arrived: false when
    // they have not within `timeoutMs` (by default a bound that only a hang reaches).
    bool WaitForRequests(std::string_view part, int n, int timeoutMs = 60000) const;

private:
    std::string dir_;
    int pid_ = -1;
    int port_ = 0;
    std::string name_;
};

// Runs a program with arguments and waits for it; true when it exited with 0.
bool RunProgram(const std::vector<std::string>& argv);

// Writes a file whole; false on failure.
bool WriteWholeFile(const std::string& path, std::string_view data);

// A file's whole content; "<missing>" when it cannot be opened.
std::string FileText(const std::string& path);

// A JSON string literal of `text` (quotes included).
std::string JsonString(std::string_view text);

// Lower-case hexadecimal digits of `data`, for "body_hex".
std::string Hex(std::string_view data);

// A route of the configuration: requests for `path` get `response` (a JSON object).
std::string Route(std::string_view path, std::string_view response);

// A configuration of these routes and nothing else.
std::string Routes(const std::vector<std::string>& routes);

}  // namespace ovtest
