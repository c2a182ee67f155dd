// Independent readers of the pictures and documents the tests make: ImageMagick's identify and
// convert (the Debian programs under /usr/bin, not a wrapper earlier on the PATH) and poppler's
// pdfinfo and pdftoppm, with a reader of the binary PPM files they write.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace imagetools {

// The standard output of a shell command, and its exit status.
inline std::string Run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = ::pclose(p);
    if (status) *status = rc;
    return out;
}

inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// An RGB picture, 8 bits a channel.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    explicit operator bool() const { return width > 0 && height > 0; }
    // 0x00RRGGBB.
    std::uint32_t Pixel(int x, int y) const {
        const std::size_t i = (std::size_t(y) * width + x) * 3;
        return std::uint32_t(rgb[i]) << 16 | std::uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
    }
};

// A binary PPM (P6, maxval 255); empty when it is not one.
inline Image ReadPpm(const std::string& bytes) {
    Image img;
    std::size_t pos = 0;
    auto token = [&]() {
        while (pos < bytes.size()) {
            if (bytes[pos] == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
            } else if (std::isspace(static_cast<unsigned char>(bytes[pos]))) {
                ++pos;
            } else {
                break;
            }
        }
        std::string t;
        while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos]))) {
            t += bytes[pos++];
        }
        return t;
    };
    if (token() != "P6") return img;
    const int w = std::atoi(token().c_str()), h = std::atoi(token().c_str());
    if (token() != "255" || w <= 0 || h <= 0) return img;
    ++pos;  // the one blank after the maximum
    const std::size_t n = std::size_t(w) * h * 3;
    if (bytes.size() - pos < n) return img;
    img.width = w;
    img.height = h;
    img.rgb.assign(bytes.begin() + std::ptrdiff_t(pos), bytes.begin() + std::ptrdiff_t(pos + n));
    return img;
}

// identify's "<format> <width> <height> <depth>" of a picture file.
inline std::string Identify(const std::string& path) {
    return Run("/usr/bin/identify -format '%m %w %h %z' " + Quote(path) + " 2>&1");
}

// A picture file's pixels as convert reads them.
inline Image Convert(const std::string& path) {
    return ReadPpm(Run("/usr/bin/convert " + Quote(path) + " -depth 8 ppm:- 2>/dev/null"));
}

inline std::string PdfInfo(const std::string& path) {
    return Run("pdfinfo " + Quote(path) + " 2>&1");
}

// Page `page` (from 1) of a PDF file rendered at `dpi`, the area (x, y, w, h) of the whole
// sheet in pixels of that resolution.
inline Image RenderPdf(const std::string& path, int page, int dpi, int x, int y, int w, int h) {
    const std::string cmd = "pdftoppm -f " + std::to_string(page) + " -l " +
                            std::to_string(page) + " -r " + std::to_string(dpi) + " -x " +
                            std::to_string(x) + " -y " + std::to_string(y) + " -W " +
                            std::to_string(w) + " -H " + std::to_string(h) + " " + Quote(path) +
                            " 2>/dev/null";
    return ReadPpm(Run(cmd));
}

}  // namespace imagetools
