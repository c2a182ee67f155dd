/*
 * Parses the text of a sample description into a Description, throwing a DescriptionError at the
 * first fault it meets. The text is first cut whole into statements, each holding the words before
 * its colon and the numbers after it. A Parser then carries the statements out in file order, so a
 * defined name serves only the statements below its definition. The Parser's shared state is the
 * growing Description and the table of defined names. Each statement is checked into a local value
 * and stored only once it has passed.
 */
#include "description.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/text.h"

namespace mksample {
namespace {

struct Statement {
    // The line the statement starts on. Faults the Parser finds name this line, even when the bad
    // word stands on a continuation line.
    int line = 0;
    std::vector<std::string> words;   // before the colon; quoted texts keep a leading '"'
    std::vector<double> numbers;      // after the colon
    // Set by the colon itself, so a statement with a colon and no numbers still differs from one
    // without a colon.
    bool hasPoints = false;
};

[[noreturn]] void fail(int line, const std::string& what) {
    throw DescriptionError("line " + std::to_string(line) + ": " + what);
}

// The whole word must be used up: "12x" stops the conversion before the end and fails. A leading
// plus sign fails too, as from_chars does not take one.
double number(int line, const std::string& s) {
    double v = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e) fail(line, "not a number: " + s);
    return v;
}

// Splits the text into statements: a line that starts with white space continues the one
// before it; "#" starts a comment outside quotes.
std::vector<Statement> statements(const std::string& text) {
    std::vector<Statement> out;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // The file is read in binary, so a CR LF line end leaves its CR here. Kept, it would stick
        // to the last word and make a number such as "35.6" unreadable.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const bool continues = !raw.empty() && (raw[0] == ' ' || raw[0] == '\t');
        std::size_t i = 0;
        bool any = false;
        // Opens a statement only at the first token of a line, so blank lines and comment lines
        // add none and do not cut off a continuation below them. An indented token with no
        // statement before it starts a new one, since there is no back() to extend.
        auto begin = [&]() -> Statement& {
            if (!any) {
                any = true;
                if (!continues || out.empty()) out.push_back(Statement{lineNo, {}, {}, false});
            }
            return out.back();
        };
        while (i < raw.size()) {
            const char c = raw[i];
            if (c == '#') break;
            // Commas count as blanks, so "139.7,35.6" gives two numbers.
            if (c == ' ' || c == '\t' || c == ',') {
                ++i;
                continue;
            }
            Statement& st = begin();
            if (c == ':') {
                // The flag belongs to the statement, so a second colon on a continuation line is
                // refused as well.
                if (st.hasPoints) fail(lineNo, "a second ':'");
                st.hasPoints = true;
                ++i;
                continue;
            }
            if (c == '"') {
                // The leading mark stays in the word so that the Parser can tell a quoted text
                // from a bare word. It is cut off again with substr(1) before the conversion.
                std::string t = "\"";
                ++i;
                bool closed = false;
                while (i < raw.size()) {
                    if (raw[i] == '"') {
                        closed = true;
                        ++i;
                        break;
                    }
                    // A backslash followed by n becomes CR LF, which counts as two bytes in the
                    // length limits applied later. Other backslashes are kept as they are, so a
                    // quote after a backslash still closes the text.
                    if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 'n') {
                        t += "\r\n";
                        i += 2;
                        continue;
                    }
                    t += raw[i++];
                }
                // A text has to close on the line it opens on; a continuation line cannot finish
                // it.
                if (!closed) fail(lineNo, "text without its closing '\"'");
                if (st.hasPoints) fail(lineNo, "a text among the points");
                st.words.push_back(t);
                continue;
            }
            std::size_t j = i;
            // The current character is none of these separators, so the word has at least one
            // character and the outer loop moves on. A "#" directly after a word ends it and
            // starts a comment.
            while (j < raw.size() && raw[j] != ' ' && raw[j] != '\t' && raw[j] != ',' && raw[j] != ':' &&
                   raw[j] != '#')
                ++j;
            const std::string w = raw.substr(i, j - i);
            i = j;
            // Converting here, rather than in the Parser, lets a bad coordinate be reported with
            // its own line number, even on a continuation line.
            if (st.hasPoints) st.numbers.push_back(number(lineNo, w));
            else st.words.push_back(w);
        }
    }
    return out;
}

class Parser {
public:
    Description run(const std::string& text) {
        // The text is split completely before the first statement is carried out. A malformed
        // number far down is therefore reported ahead of an unknown statement near the top.
        for (const Statement& st : statements(text)) statement(st);
        // Moves the result out, so a Parser is good for one text.
        return std::move(d_);
    }

private:
    // Looks the word up among the defined names first, then reads it as a decimal or "0x" number:
    // "0x2A" skips two characters and gives 42. A bare "0x" is too short to count as hexadecimal
    // and fails at the x. A number too large for long fails through ec.
    long value(int line, const std::string& w) {
        if (auto it = names_.find(w); it != names_.end()) return it->second;
        long v = 0;
        const bool hex = w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X');
        const char* b = w.data() + (hex ? 2 : 0);
        const char* e = w.data() + w.size();
        auto [p, ec] = std::from_chars(b, e, v, hex ? 16 : 10);
        if (w.empty() || ec != std::errc() || p != e) fail(line, "unknown name or bad number: " + w);
        return v;
    }
    // Callers narrow the result to small types, so the range must be checked here first:
    // unchecked, 256 would become class 0 in a std::uint8_t.
    long valueIn(int line, const std::string& w, long lo, long hi, const char* what) {
        const long v = value(line, w);
        if (v < lo || v > hi) fail(line, std::string(what) + " out of range: " + w);
        return v;
    }
    // "2-4" gives first 2 and last 4, and "3" gives 3 for both. Each side may be a defined name,
    // but one without a dash, since the word is cut at the first dash.
    LevelRange levels(int line, const std::string& w) {
        LevelRange r;
        const auto dash = w.find('-');
        r.first = static_cast<int>(valueIn(line, w.substr(0, dash), 0, 5, "data level"));
        r.last = dash == std::string::npos ? r.first
                                           : static_cast<int>(valueIn(line, w.substr(dash + 1), 0, 5, "data level"));
        if (r.last < r.first) fail(line, "empty level range " + w);
        return r;
    }
    // CLASS or CLASS.SUBTYPE
    void classOf(int line, const std::string& w, Feature& f) {
        // "12.3" gives class 12 and subtype 3; without a dot the subtype keeps its 0. The two
        // parts are looked up separately, so each may be a defined name.
        const auto dot = w.find('.');
        f.cls = static_cast<std::uint8_t>(valueIn(line, w.substr(0, dot), 0, 255, "class"));
        if (dot != std::string::npos)
            f.subtype = static_cast<std::uint8_t>(valueIn(line, w.substr(dot + 1), 0, 255, "subtype"));
    }
    // Reads four words from `at` on as west, south, east and north. It does not check that they
    // exist, so words() must have run before. They are plain numbers; defined names are not looked
    // up.
    GeoBox box(int line, const std::vector<std::string>& w, std::size_t at) {
        GeoBox b{number(line, w[at]), number(line, w[at + 1]), number(line, w[at + 2]), number(line, w[at + 3])};
        if (!(b.west < b.east && b.south < b.north)) fail(line, "an empty box");
        return b;
    }
    // Appends the numbers to f.points as pairs of longitude and latitude; minimum and maximum are
    // both allowed counts.
    void points(const Statement& st, Feature& f, std::size_t minimum, std::size_t maximum) {
        if (!st.hasPoints) fail(st.line, "no ':' before the points");
        // An even count is what keeps the access to i + 1 below inside the vector.
        if (st.numbers.size() % 2 != 0) fail(st.line, "an odd count of coordinates");
        for (std::size_t i = 0; i < st.numbers.size(); i += 2) {
            const GeoPoint p{st.numbers[i], st.numbers[i + 1]};
            // The bounds also catch swapped coordinates: 35.6 139.7 fails because the longitude
            // 35.6 is below 100.
            if (p.lon < 100 || p.lon > 180 || p.lat < 0 || p.lat > 60) fail(st.line, "a point outside the map");
            f.points.push_back(p);
        }
        if (f.points.size() < minimum || f.points.size() > maximum)
            fail(st.line, "wrong number of points (" + std::to_string(f.points.size()) + ")");
    }
    // n counts the statement's own word, hence n - 1 in the message. Passing this check is what
    // makes the fixed word indexes in statement() valid.
    void words(const Statement& st, std::size_t n) {
        if (st.words.size() != n) fail(st.line, "'" + st.words[0] + "' takes " + std::to_string(n - 1) + " words");
    }

    void statement(const Statement& st) {
        // A line that begins with a colon gives such a statement; words[0] must not be read for
        // it.
        if (st.words.empty()) fail(st.line, "points without a statement");
        const std::string& k = st.words[0];
        const int line = st.line;
        // Most statements fill this and store it at the end. The crossing statement only borrows
        // it, as points() writes into a Feature.
        Feature f;
        f.line = line;
        if (k == "define") {
            words(st, 3);
            // The value may itself be a name defined earlier. Defining a name again changes it for
            // the statements that follow and leaves those already carried out alone.
            names_[st.words[1]] = value(line, st.words[2]);
            return;
        }
        if (k == "background") {
            words(st, 2);
            d_.backgroundClass = static_cast<std::uint8_t>(valueIn(line, st.words[1], 0, 255, "class"));
            return;
        }
        if (k == "cover") {
            words(st, 6);
            const int level = static_cast<int>(valueIn(line, st.words[1], 0, 5, "data level"));
            // A second cover of the same level replaces the first.
            d_.cover[static_cast<std::size_t>(level)] = box(line, st.words, 2);
            return;
        }
        if (k == "place") {
            place(st);
            return;
        }
        if (k == "crossing") {
            words(st, 2);
            NamedCrossing c;
            c.line = line;
            c.name = text(line, st.words[1], 16, "a crossing name");
            points(st, f, 1, 1);
            c.point = f.points[0];
            d_.crossings.push_back(std::move(c));
            return;
        }
        // From here on the second word is the level range, read before the statement's own word
        // count is checked. An unknown statement of one word is thus reported as lacking its
        // levels.
        if (st.words.size() < 2) fail(line, "'" + k + "' needs its data levels");
        f.levels = levels(line, st.words[1]);
        if (k == "area") {
            words(st, 3);
            f.type = FeatureType::Area;
            classOf(line, st.words[2], f);
            points(st, f, 3, 5000);
        } else if (k == "strip") {
            words(st, 4);
            f.type = FeatureType::Strip;
            classOf(line, st.words[2], f);
            f.width = number(line, st.words[3]);
            if (f.width <= 0) fail(line, "a strip needs a width");
            points(st, f, 2, 2500);
        } else if (k == "line") {
            words(st, 3);
            f.type = FeatureType::Line;
            classOf(line, st.words[2], f);
            points(st, f, 2, 5000);
        } else if (k == "road") {
            words(st, 3);
            f.type = FeatureType::Road;
            const std::string& w = st.words[2];
            const auto slash = w.find('/');
            // "5/12" gives road class 5 and attribute 12; without a slash the attribute stays 0.
            f.cls = static_cast<std::uint8_t>(valueIn(line, w.substr(0, slash), 1, 11, "road class"));
            if (slash != std::string::npos)
                f.attribute = static_cast<std::uint16_t>(valueIn(line, w.substr(slash + 1), 0, 0xFFFF, "attribute"));
            points(st, f, 2, 5000);
        } else if (k == "name" || k == "symbol") {
            std::string w = st.words.size() > 2 ? st.words[2] : "";
            if (k == "name") {
                words(st, 4);
                // The plus must come off before the kind is read as a number: "0x0102+" sets
                // withSymbol and leaves 0x0102, which is class 1, subtype 2.
                if (!w.empty() && w.back() == '+') {
                    f.withSymbol = true;
                    w.pop_back();
                }
                const std::string& t = st.words[3];
                if (t.empty() || t[0] != '"') fail(line, "a name needs its text in quotes");
                auto cp = plat::Utf8ToCp932(std::string_view(t).substr(1));
                if (!cp) fail(line, "a text without a CP932 form");
                // The limit counts CP932 bytes after the conversion, so a text of two-byte
                // characters may have at most 127 of them.
                if (cp->empty() || cp->size() > 255) fail(line, "a text of 1 to 255 bytes is needed");
                f.text = *cp;
                f.type = FeatureType::Name;
            } else {
                words(st, 3);
                f.type = FeatureType::Symbol;
            }
            f.kind = static_cast<std::uint16_t>(valueIn(line, w, 0, 0xFFFF, "point kind"));
            points(st, f, 1, 1);
        } else if (k == "streets") {
            words(st, 8);
            f.type = FeatureType::Streets;
            f.cls = static_cast<std::uint8_t>(valueIn(line, st.words[2], 1, 11, "road class"));
            f.box = box(line, st.words, 3);
            f.width = number(line, st.words[7]);
            if (f.width < 10) fail(line, "a street spacing of at least 10 m is needed");
        } else if (k == "blocks") {
            words(st, 9);
            f.type = FeatureType::Blocks;
            classOf(line, st.words[2], f);
            f.box = box(line, st.words, 3);
            f.width = number(line, st.words[7]);
            f.gap = number(line, st.words[8]);
            // The gap must stay below the spacing so that something is left of each block: a
            // spacing of 60 m with a gap of 12 m leaves 48 m.
            if (f.width < 10 || f.gap < 0 || f.gap >= f.width) fail(line, "a block spacing above the gap is needed");
        } else {
            fail(line, "unknown statement '" + k + "'");
        }
        if (f.type != FeatureType::Streets && f.type != FeatureType::Blocks && st.hasPoints == false)
            fail(line, "no points");
        // File order is kept here, and it matters: a street grid keeps out of the areas that stand
        // before it.
        d_.features.push_back(std::move(f));
    }

    // A quoted text in CP932, nonempty and at most `maxBytes`.
    std::string text(int line, const std::string& w, std::size_t maxBytes, const char* what) {
        if (w.empty() || w[0] != '"') fail(line, std::string(what) + " needs its text in quotes");
        auto cp = plat::Utf8ToCp932(std::string_view(w).substr(1));
        if (!cp) fail(line, "a text without a CP932 form");
        // An empty pair of quotes passes the first check, because its word still holds the leading
        // mark, and is refused here.
        if (cp->empty() || cp->size() > maxBytes)
            fail(line, std::string(what) + " of 1 to " + std::to_string(maxBytes) + " bytes is needed");
        return *cp;
    }
    // "A/B/C" split at each "/" (after the conversion to CP932, whose second bytes are never "/").
    std::vector<std::string> parts(int line, const std::string& cp932, const char* what) {
        std::vector<std::string> out;
        std::size_t from = 0;
        for (;;) {
            const std::size_t slash = cp932.find('/', from);
            out.push_back(cp932.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
            // A slash at the start or end, or two in a row, gives an empty part and fails here.
            if (out.back().empty() || out.back().size() > 63) fail(line, std::string(what) + " of 1 to 63 bytes is needed");
            if (slash == std::string::npos) return out;
            from = slash + 1;
        }
    }
    // Digit groups "G1-G2[-G3]" of a postal code or telephone number.
    std::vector<std::string> groups(int line, const std::string& w, std::size_t count, const char* what) {
        // Starts with one empty group, and each dash opens another: "03-1234-5678" gives "03",
        // "1234" and "5678". A group takes at most four digits, so its value fits the std::int16_t
        // fields it is stored in.
        std::vector<std::string> out(1);
        for (char c : w) {
            if (c == '-') out.emplace_back();
            else if (c >= '0' && c <= '9' && out.back().size() < 4) out.back() += c;
            else fail(line, std::string("a bad ") + what + ": " + w);
        }
        // Refuses a dash at either end or two in a row, which would otherwise hand std::stoi an
        // empty string.
        for (const std::string& g : out)
            if (g.empty()) fail(line, std::string("a bad ") + what + ": " + w);
        if (out.size() != count) fail(line, std::string("a bad ") + what + ": " + w);
        return out;
    }
    // place "GENRE/LEVEL/.../NAME" "READING/.../READING" [postal NNN-NNNN] [tel 0A-B-C]
    //       [address "TEXT"] : LON LAT
    void place(const Statement& st) {
        const int line = st.line;
        if (st.words.size() < 3) fail(line, "'place' needs the names and their readings");
        FindPlace p;
        p.line = line;
        p.path = parts(line, text(line, st.words[1], 1000, "a place"), "a name");
        p.readings = parts(line, text(line, st.words[2], 1000, "a reading"), "a reading");
        if (p.path.size() < 2) fail(line, "a place needs its genre");
        // path[i] and readings[i] are used as a pair when the place tree is built, so the two
        // lists must have the same length.
        if (p.readings.size() != p.path.size()) fail(line, "a reading for each name is needed");
        // The details are pairs of key and value in free order; a repeated key overwrites the
        // earlier value.
        for (std::size_t i = 3; i < st.words.size(); i += 2) {
            if (i + 1 >= st.words.size()) fail(line, "'" + st.words[i] + "' without its value");
            const std::string& key = st.words[i];
            const std::string& v = st.words[i + 1];
            if (key == "postal") {
                const auto g = groups(line, v, 2, "postal code");
                // "000" is refused because a stored 0 means that there is no postal code.
                // "100-0001" is stored as 100 and 1, its leading zeros implied by the fixed widths
                // of 3 and 4.
                if (g[0].size() != 3 || g[1].size() != 4 || g[0] == "000") fail(line, "a bad postal code: " + v);
                p.postalHigh = static_cast<std::int16_t>(std::stoi(g[0]));
                p.postalLow = static_cast<std::int16_t>(std::stoi(g[1]));
            } else if (key == "tel") {
                const auto g = groups(line, v, 3, "telephone number");
                // The leading 0 is dropped, so "03-1234-5678" is stored as 3, 1234 and 5678. A
                // second digit other than 0 keeps the area code from becoming 0, which means no
                // number, and leaves just one zero to put back.
                if (g[0].size() < 2 || g[0][0] != '0' || g[0][1] == '0') fail(line, "a bad telephone number: " + v);
                p.areaCode = static_cast<std::int16_t>(std::stoi(g[0].substr(1)));
                p.exchange = static_cast<std::int16_t>(std::stoi(g[1]));
                p.subscriber = static_cast<std::int16_t>(std::stoi(g[2]));
            } else if (key == "address") {
                p.address = text(line, v, 255, "an address");
            } else {
                fail(line, "unknown place detail '" + key + "'");
            }
        }
        Feature f;
        points(st, f, 1, 1);
        p.point = f.points[0];
        d_.places.push_back(std::move(p));
    }

    Description d_;
    // One table for classes, kinds, levels and attributes alike. Coordinates, widths and boxes go
    // through number() and never consult it.
    std::map<std::string, long> names_;
};

}  // namespace

Description parseDescription(const std::string& text) { return Parser().run(text); }

Description readDescriptionFile(const std::string& path) {
    // Opened outside the try block because this message already names the path; faults of the text
    // get the path put in front below.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DescriptionError("cannot read " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        return parseDescription(ss.str());
    } catch (const DescriptionError& e) {
        throw DescriptionError(path + ": " + e.what());
    }
}

}  // namespace mksample
