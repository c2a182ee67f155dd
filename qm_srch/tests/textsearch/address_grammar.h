// Typed addresses built by a small grammar from the places of a search data set: for each house
// (an address of the address search file), each chome and each district, texts that name it as
// people type it, each with the full name of the place it was built from. The grammar knows the
// place only from the data set's description (names, readings, ids, banchi and go), never from
// the search: the expected place is the reference for the search's answers.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "datakit/search_folder.h"
#include "platform/text.h"
#include "typed_forms.h"

namespace address_grammar {

struct GeneratedText {
    std::string text;                 // UTF-8
    std::string target;               // UTF-8 full name of the place the text was built from
    std::vector<std::string> uppers;  // the full names of the places above it
    bool whole = false;               // the text names the place alone: it must answer alone
};

inline std::string Utf8Of(const std::string& cp932) { return plat::Cp932ToUtf8(cp932).value_or(""); }

inline std::string FullWidth(const std::string& ascii) { return typed_forms::Zen(ascii); }

// Katakana (UTF-8) as hiragana: the katakana block moved down by 0x60.
inline std::string Hiragana(const std::string& katakana) {
    std::string out;
    for (std::size_t i = 0; i < katakana.size();) {
        const auto b0 = static_cast<unsigned char>(katakana[i]);
        if (b0 == 0xE3 && i + 2 < katakana.size()) {
            unsigned cp = (b0 & 0x0Fu) << 12 | (static_cast<unsigned char>(katakana[i + 1]) & 0x3Fu) << 6 |
                          (static_cast<unsigned char>(katakana[i + 2]) & 0x3Fu);
            if (cp >= 0x30A1 && cp <= 0x30F6) cp -= 0x60;
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
            i += 3;
        } else {
            out += katakana[i++];
        }
    }
    return out;
}

// The grammar's random choices, from one seed.
class Chooser {
public:
    explicit Chooser(std::uint32_t seed) : rng_(seed) {}
    int Pick(int n) { return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(rng_)); }
    bool Coin() { return Pick(2) == 1; }
    template <typename T>
    const T& Of(const std::vector<T>& v) { return v[static_cast<std::size_t>(Pick(static_cast<int>(v.size())))]; }

private:
    std::mt19937 rng_;
};

// One place to type: its district with the words above it, and the numbers that lead to it.
struct Target {
    std::string full;                   // the place's full name
    std::vector<std::string> uppers;    // the full names of the places above it
    bool whole = true;                  // no place above holds the district's name in its own
    std::vector<std::string> upper;     // the dictionary names above the district (prefecture, city)
    std::string district, reading;      // the district's name and reading (katakana)
    std::string halfKana;               // the district's reading in half-width kana
    std::vector<int> numbers;           // chome, banchi, go as far as the place reaches
    bool chome = false;                 // numbers[0] is a chome
};

inline const char* Blank(Chooser& c) { return c.Coin() ? " " : "　"; }

// The numbers as typed: digits of either width joined by dashes, "の" in its forms (with or
// without blanks), counters glued or apart, or blanks alone.
inline std::string NumbersAsTyped(const Target& t, Chooser& c) {
    const std::vector<int>& n = t.numbers;
    const bool zen = c.Pick(3) == 0;
    auto num = [&](int v) { return zen ? FullWidth(std::to_string(v)) : std::to_string(v); };
    std::string out;
    const int style = c.Pick(7);
    for (std::size_t i = 0; i < n.size(); ++i) {
        const bool last = i + 1 == n.size();
        out += num(n[i]);
        const bool isChome = t.chome && i == 0;
        const bool isBanchi = (t.chome ? i == 1 : i == 0);
        switch (style) {
            case 0:  // dashes
                if (!last) out += c.Of<std::string>({"-", "－", "ー", "‐"});
                break;
            case 1: {  // の, ノ, ﾉ with or without blanks
                if (last) break;
                const std::string no = c.Of<std::string>({"の", "ノ", "ﾉ"});
                const int blanks = c.Pick(4);
                out += (blanks & 1 ? " " : "") + no + (blanks & 2 ? " " : "");
                break;
            }
            case 2:  // counters glued
            case 3: {  // counters apart
                const bool apart = style == 3;
                const std::string counter = isChome ? c.Of<std::string>({"丁目", "丁目", "ちょうめ"})
                                            : isBanchi ? c.Of<std::string>({"番地", "番", "番地"})
                                                       : std::string("号");
                out += (apart ? " " : "") + counter;
                if (!last) out += apart ? " " : "";
                break;
            }
            case 4:  // blanks alone
                if (!last) out += Blank(c);
                break;
            case 5:  // blanks around the dashes
                if (!last) out += std::string(" ") + c.Of<std::string>({"-", "－"}) + " ";
                break;
            default:  // the chome counted, the rest in dashes
                if (isChome)
                    out += "丁目";
                else if (!last)
                    out += "-";
                break;
        }
    }
    return out;
}

// The name words: the district written or as its reading, with none, some or all of the words
// above it.
inline std::vector<std::string> NameWords(const Target& t, Chooser& c, bool& reading) {
    std::vector<std::string> words;
    const int upper = c.Pick(3);  // 0 none, 1 the city, 2 every word above
    if (upper == 2)
        words = t.upper;
    else if (upper == 1 && !t.upper.empty())
        words.push_back(t.upper.back());
    const int form = c.Pick(5);
    reading = form >= 2;
    words.push_back(form == 2 ? Hiragana(t.reading) : form == 3 ? t.reading : form == 4 ? t.halfKana : t.district);
    return words;
}

inline std::string Joined(const std::vector<std::string>& words, Chooser& c, bool reading) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // A reading after a written word is typed glued or apart; half-width kana always apart.
        if (i > 0) out += c.Pick(3) == 0 && !reading ? "" : Blank(c);
        out += words[i];
    }
    return out;
}

// Texts for one target.
inline void TextsFor(const Target& t, Chooser& c, int count, std::vector<GeneratedText>& out) {
    static const std::vector<std::string> buildings = {"第2ビル", "B1", "ビル2", "3階", "405号室",
                                                        "○○ビル2", "10F", "2号館"};
    for (int k = 0; k < count; ++k) {
        bool reading = false;
        const std::vector<std::string> words = NameWords(t, c, reading);
        const std::string name = Joined(words, c, reading);
        std::string text;
        if (t.numbers.empty()) {
            text = name;
            if (c.Pick(3) == 0) text += std::string(Blank(c)) + c.Of(buildings);
        } else {
            const std::string numbers = NumbersAsTyped(t, c);
            const int where = c.Pick(6);
            if (where == 0) {  // before the name
                text = numbers + Blank(c) + name;
            } else if (where == 1 && words.size() >= 2) {  // between the name words
                std::string rest;
                for (std::size_t i = 1; i < words.size(); ++i) rest += (i > 1 ? " " : "") + words[i];
                text = words[0] + Blank(c) + numbers + Blank(c) + rest;
            } else if (where == 2) {  // a building before the house number
                text = name + Blank(c) + c.Of(buildings) + Blank(c) + numbers;
            } else {  // after the name, glued or apart, perhaps a building after
                text = name + (c.Coin() && !reading ? "" : Blank(c)) + numbers;
                if (c.Pick(3) == 0) text += std::string(Blank(c)) + c.Of(buildings);
            }
        }
        const int front = c.Pick(6);
        if (front == 0) {  // a postcode, glued or spaced, with or without the mark
            const std::string code = std::to_string(100 + c.Pick(800)) + "-" + std::to_string(1000 + c.Pick(9000));
            const std::string mark = c.Coin() ? "〒" : "";
            // Always with its dash: seven digits glued to more digits are no certain code.
            std::string typed = c.Coin() ? code : FullWidth(code);
            if (c.Coin()) typed.replace(typed.find('-'), 1, "－");
            text = mark + typed + (c.Coin() ? "" : Blank(c)) + text;
        } else if (front == 1) {  // a telephone number
            const std::string tel = c.Coin() ? "03-" + std::to_string(1000 + c.Pick(9000)) + "-" +
                                                   std::to_string(1000 + c.Pick(9000))
                                             : "0" + std::to_string(100000000 + c.Pick(899999999));
            text = tel + Blank(c) + text;
        }
        out.push_back({text, t.full, t.uppers, t.whole});
    }
}

// Every house, chome and district of the data set, each typed `perPlace` times (a house
// `perHouse` times), with the choices drawn from `seed`.
inline std::vector<GeneratedText> GenerateTexts(const datakit::SearchData& d, std::uint32_t seed,
                                                int perHouse, int perPlace) {
    Chooser c(seed);
    std::vector<GeneratedText> out;
    auto targetOf = [&](const datakit::SearchPlace& place) {
        Target t;
        const datakit::SearchPlace* district = &place;
        if (place.level == datakit::PlaceLevel::Block) {
            district = d.find(place.placeId.substr(0, 8) + "000");
            if (place.nameUtf8.ends_with("丁目")) {
                t.numbers.push_back(std::stoi(place.placeId.substr(8, 3)));
                t.chome = true;
            }
        }
        t.full = Utf8Of(place.fullName);
        t.district = district->nameUtf8;
        t.reading = district->readingUtf8;
        t.halfKana = Utf8Of(district->kanaText);
        const datakit::SearchPlace* pref = d.find(place.placeId.substr(0, 2) + "000000000");
        const datakit::SearchPlace* city = d.find(place.placeId.substr(0, 5) + "000000");
        if (pref) t.upper.push_back(pref->nameUtf8);
        if (city) t.upper.push_back(Utf8Of(city->dictName));
        for (const std::string& u : t.upper)
            if (u.find(t.district) != std::string::npos) t.whole = false;  // 千代田 of 千代田区
        // The places above: those of its prefecture whose full name begins its own (a ward's
        // designated city among them).
        for (const auto& p : d.places) {
            const std::string full = Utf8Of(p.fullName);
            if (p.placeId.starts_with(place.placeId.substr(0, 2)) && full.size() < t.full.size() &&
                t.full.starts_with(full))
                t.uppers.push_back(full);
        }
        return t;
    };
    for (const auto& place : d.places) {
        if (place.level != datakit::PlaceLevel::District && place.level != datakit::PlaceLevel::Block)
            continue;
        if (place.level == datakit::PlaceLevel::Block && !place.nameUtf8.ends_with("丁目")) continue;
        TextsFor(targetOf(place), c, perPlace, out);
    }
    for (const auto& a : d.addresses) {
        const datakit::SearchPlace* place = d.find(a.placeId);
        if (!place) continue;
        Target t = targetOf(*place);
        t.uppers.push_back(t.full);
        t.numbers.push_back(a.banchi);
        t.full += FullWidth(std::to_string(a.banchi)) + "番地";
        if (a.go != 0) {
            t.uppers.push_back(t.full);
            t.numbers.push_back(a.go);
            t.full += FullWidth(std::to_string(a.go)) + "号";
        }
        TextsFor(t, c, perHouse, out);
    }
    return out;
}

}  // namespace address_grammar
