// The loopback HTTPS server's fixture: certificates made by the openssl command line, the
// server process, its configuration and its request log.
#include "https_test_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace ovtest {

namespace {

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int Spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The tools' chatter would only clutter the test output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

bool MakeCertificates(const std::string& dir, const std::string& san) {
    const std::string ext = dir + "/server.ext";
    if (!WriteWholeFile(ext, "subjectAltName=" + san +
                                 "\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
                                 "extendedKeyUsage=serverAuth\n"))
        return false;
    return RunProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                       "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", dir + "/ca.key", "-out",
                       dir + "/ca.pem", "-days", "2", "-subj", "/CN=Throwaway Test CA", "-addext",
                       "basicConstraints=critical,CA:TRUE", "-addext",
                       "keyUsage=critical,keyCertSign,cRLSign"}) &&
           RunProgram({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-keyout", dir + "/server.key", "-out", dir + "/server.csr", "-subj",
                       "/CN=loopback test server"}) &&
           RunProgram({"openssl", "x509", "-req", "-in", dir + "/server.csr", "-CA", dir + "/ca.pem",
                       "-CAkey", dir + "/ca.key", "-CAcreateserial", "-out", dir + "/server.pem", "-days",
                       "2", "-extfile", ext});
}

}  // namespace

std::string LoggedRequest::target() const {
    std::size_t a = line.find(' ');
    std::size_t b = line.rfind(' ');
    if (a == std::string::npos || b <= a) return {};
    return line.substr(a + 1, b - a - 1);
}

bool LoggedRequest::HasHeaderLine(std::string_view exact) const {
    for (const auto& h : headers)
        if (h == exact) return true;
    return false;
}

bool LoggedRequest::HasHeader(std::string_view name) const {
    for (const auto& h : headers) {
        if (h.size() <= name.size() || h[name.size()] != ':') continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(h[i])) ==
                   std::tolower(static_cast<unsigned char>(name[i]));
        if (same) return true;
    }
    return false;
}

bool RunProgram(const std::vector<std::string>& argv) {
    int pid = Spawn(argv);
    if (pid < 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool WriteWholeFile(const std::string& path, std::string_view data) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        if (!out) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

std::string FileText(const std::string& path) {
    if (!std::ifstream(path, std::ios::binary)) return "<missing>";
    return ReadWholeFile(path);
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Hex(std::string_view data) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char c : data) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

std::string Route(std::string_view path, std::string_view response) {
    return "{\"path\": " + JsonString(path) + ", \"response\": " + std::string(response) + "}";
}

std::string Routes(const std::vector<std::string>& routes) {
    std::string out = "{\"routes\": [";
    for (std::size_t i = 0; i < routes.size(); ++i) out += (i == 0 ? "" : ", ") + routes[i];
    return out + "]}";
}

HttpsTestServer::HttpsTestServer() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/ovhttps.XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
}

HttpsTestServer::~HttpsTestServer() {
    Stop();
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

bool HttpsTestServer::Start(const std::string& configJson, const HttpsServerOptions& options) {
    if (dir_.empty() || pid_ > 0) return false;
    if (!options.proxy && !MakeCertificates(dir_, options.subjectAltName)) return false;
    SetConfig(configJson);
    const std::string portFile = dir_ + "/port";
    std::vector<std::string> argv = {"python3", OV_HTTPS_TEST_SERVER, "--config", dir_ + "/config.json",
                                     "--port-file", portFile, "--log", dir_ + "/requests.log",
                                     "--lifetime", std::to_string(options.lifetimeSeconds)};
    if (options.proxy) {
        argv.push_back("--proxy");
    } else {
        argv.insert(argv.end(), {"--cert", dir_ + "/server.pem", "--key", dir_ + "/server.key"});
    }
    pid_ = Spawn(argv);
    if (pid_ < 0) return false;
    // The server writes its port (whole, by a rename) once it listens. The bound on its start is
    // one that only a hang reaches: on a loaded machine the interpreter may be slow to come up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (port_ == 0) {
        std::string text = ReadWholeFile(portFile);
        if (!text.empty()) port_ = std::atoi(text.c_str());
        if (port_ != 0 || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (port_ == 0) {
        Stop();
        return false;
    }
    if (!options.proxy && options.trustCa) setenv("ORVANDEL_CA_FILE", CaFile().c_str(), 1);
    return true;
}

void HttpsTestServer::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
        ended = waitpid(pid_, &status, WNOHANG) == pid_;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

void HttpsTestServer::SetConfig(const std::string& configJson) {
    WriteWholeFile(dir_ + "/config.json", configJson);
}

std::string HttpsTestServer::BaseUrl() const {
    return "https://127.0.0.1:" + std::to_string(port_);
}

std::vector<LoggedRequest> HttpsTestServer::Requests() const {
    std::vector<LoggedRequest> out;
    std::istringstream in(ReadWholeFile(dir_ + "/requests.log"));
    std::string line;
    LoggedRequest cur;
    while (std::getline(in, line)) {
        if (line.empty()) {
            if (!cur.line.empty()) out.push_back(std::move(cur));
            cur = LoggedRequest{};
        } else if (cur.line.empty()) {
            cur.line = line;
        } else {
            cur.headers.push_back(line);
        }
    }
    return out;
}

int HttpsTestServer::CountRequests(std::string_view part) const {
    int n = 0;
    for (const auto& r : Requests())
        if (r.target().find(part) != std::string::npos) ++n;
    return n;
}

bool HttpsTestServer::WaitForRequests(std::string_view part, int n, int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (CountRequests(part) >= n) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

}  // namespace ovtest
