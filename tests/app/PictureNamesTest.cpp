#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/PictureNames.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

// The design's rule on Shift-JIS names, as the reference the UTF-8 rule is held against: a
// lead byte in 0x80-0x9F or 0xE0-0xFF with a trail byte in 0x40-0x7E or 0x80-0xFC is one
// character, copied unchanged and never a delimiter.
bool DesignPair(const std::string& S, std::size_t P) {
    const auto l = static_cast<unsigned char>(S[P]);
    const auto t = P + 1 < S.size() ? static_cast<unsigned char>(S[P + 1]) : 0;
    return ((l >= 0x80 && l <= 0x9F) || l >= 0xE0) &&
           ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC));
}

std::string DesignUpperCase(const std::string& S) {
    std::string r;
    for (std::size_t p = 0; p < S.size();) {
        if (DesignPair(S, p)) {
            r.append(S, p, 2);
            p += 2;
        } else {
            const char c = S[p++];
            r += c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
        }
    }
    return r;
}

std::string DesignExt(const std::string& S) {
    std::size_t dot = std::string::npos;
    for (std::size_t p = 0; p < S.size();) {
        if (DesignPair(S, p)) {
            p += 2;
            continue;
        }
        if (S[p] == '\\' || S[p] == ':') dot = std::string::npos;
        if (S[p] == '.') dot = p;
        ++p;
    }
    return dot == std::string::npos ? std::string() : S.substr(dot);
}

// Code page 932 to UTF-8; false for bytes that are no text of the code page.
bool Cp932ToUtf8(const std::string& In, std::string& Out) {
    Out.clear();
    if (In.empty()) return true;
#ifdef _WIN32
    const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, In.data(),
                                      static_cast<int>(In.size()), nullptr, 0);
    if (n <= 0) return false;
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, In.data(), static_cast<int>(In.size()), w.data(),
                        n);
    const int m = WideCharToMultiByte(CP_UTF8, 0, w.data(), n, nullptr, 0, nullptr, nullptr);
    Out.resize(static_cast<std::size_t>(m));
    WideCharToMultiByte(CP_UTF8, 0, w.data(), n, Out.data(), m, nullptr, nullptr);
    return true;
#else
    static const iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string in = In;
    std::vector<char> out(In.size() * 4 + 4);
    char* ip = in.data();
    char* op = out.data();
    std::size_t il = in.size(), ol = out.size();
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) return false;
    Out.assign(out.data(), static_cast<std::size_t>(op - out.data()));
    return true;
#endif
}

// Every result of the design's rule on a Shift-JIS name is the result of the UTF-8 rule on the
// same name in UTF-8: the upper-cased name and both extension tests.
void ExpectSameAsDesign(const std::string& Sjis) {
    std::string utf8, upper;
    ASSERT_TRUE(Cp932ToUtf8(Sjis, utf8));
    ASSERT_TRUE(Cp932ToUtf8(DesignUpperCase(Sjis), upper));
    EXPECT_EQ(DBCSUpperCase(utf8), upper) << utf8;
    const std::string ext = DesignExt(DesignUpperCase(Sjis));
    EXPECT_EQ(IsBitmapFile(utf8), ext == ".BMP" || ext == ".SYS") << utf8;
    EXPECT_EQ(IsJpegFile(utf8), ext == ".JPG" || ext == ".JPEG") << utf8;
}

TEST(PictureNames, UpperCaseLeavesEveryOtherCharacterAlone) {
    // ヂ, in Shift-JIS 0x83 0x61: a byte-wise upper-casing there would make it ア (0x83 0x41).
    EXPECT_EQ(DBCSUpperCase("aヂb.jpg"), "AヂB.JPG");
    EXPECT_EQ(DBCSUpperCase("ｱa"), "ｱA");
    EXPECT_EQ(DBCSUpperCase("한국어_ünï_😀.bmp"), "한국어_üNï_😀.BMP");
    EXPECT_EQ(DBCSUpperCase("привет.jpeg"), "привет.JPEG");
    EXPECT_EQ(DBCSUpperCase(""), "");
    EXPECT_EQ(DBCSUpperCase("{|}~`@[z]"), "{|}~`@[Z]");
}

// Shift-JIS names whose characters have a lower-case ASCII letter, "\" or "." as their second
// byte, next to ASCII letters, delimiters and half-width katakana.
TEST(PictureNames, UpperCaseGivesTheDesignsResultsOnShiftJisNames) {
    const char* names[] = {
        "a\x83\x61"
        "b.jpg",                      // aヂb.jpg
        "\x83\x62\x83\x63.bmp",       // ッツ.bmp
        "\x95\x61\x95\x62\\x.Jpeg",   // 病秒\x.Jpeg
        "\x8A\x7A\x89\x6A.sys",       // 額泳.sys
        "\xE0\x61z.bmp",              // 濛z.bmp
        "C:\\\x95\x5C\\\x83\x5C.bmp", // C:\表\ソ.bmp
        "dir.x\\\x95\x5C.bmp",        // the trail byte 0x5C is no delimiter
        "a.bmp\x95\x5C",              // a.bmp表: no extension
        "x.txt\x95\x5C",              // x.txt表
        "\xB1"
        "a.jpg",                // ｱa.jpg: the katakana is a single byte
        "\x82\x81\x82\x82.JPG", // ａｂ.JPG
        "\x83\x7A.bmp.png",     // ホ.bmp.png
        "ab\x83\x61",           // abヂ
    };
    for (const char* n : names) ExpectSameAsDesign(n);
}

// Every character of code page 932, single and double byte, in names around it.
TEST(PictureNames, UpperCaseGivesTheDesignsResultsOnEveryShiftJisCharacter) {
    std::vector<std::string> chars;
    for (int b = 0x20; b <= 0xDF; ++b)
        if (b < 0x7F || b >= 0xA1) chars.emplace_back(1, static_cast<char>(b));
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            const std::string c{static_cast<char>(lead), static_cast<char>(trail)};
            std::string u;
            if (Cp932ToUtf8(c, u)) chars.push_back(c);
        }
    }
    ASSERT_GT(chars.size(), 7000u);
    for (const std::string& c : chars) {
        for (const std::string& name : {c + "a.bmp", "a" + c + "b", c + "\\b.jpg", "x." + c,
                                        "x" + c + ".jpeg", c + ":y.sys"}) {
            ExpectSameAsDesign(name);
            if (HasFailure()) return;
        }
    }
}

TEST(PictureNames, ExtensionChoosesTheDecoder) {
    struct Case {
        const char* name;
        bool bitmap, jpeg;
    } cases[] = {
        {"photo.Jpeg", false, true},
        {"photo.jpg", false, true},
        {"C:\\pics\\a.JPG", false, true},
        {"LOGO.SYS", true, false},
        {"pic.bmp", true, false},
        {"pic.bmp.png", false, false},
        {"pic.bmp ", false, false},
        {"pic.jpe", false, false},
        {"pic.jpeg2", false, false},
        {"C:\\dir.bmp\\picture", false, false}, // the "." before the last "\" is no extension
        {"C:x.bmp", true, false},
        {"a.bmp:stream", false, false}, // ":" ends the search too
        {"noext", false, false},
        {"", false, false},
        {".bmp", true, false},
        {"dir.x\\表.bmp", true, false},
        {"a.bmp表b", false, false},
        {"ヂ.jpeg", false, true},
        {"C:\\pics\\한국어_ünï_😀.bmp", true, false},
        {"D:\\фото.jpg\\кот", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsBitmapFile(c.name), c.bitmap) << c.name;
        EXPECT_EQ(IsJpegFile(c.name), c.jpeg) << c.name;
    }
}

TEST(PictureNames, ExtensionKeepsTheDot) {
    EXPECT_EQ(PictureFileExt("a.b.c"), ".c");
    EXPECT_EQ(PictureFileExt("a.b\\c"), "");
    EXPECT_EQ(PictureFileExt("x.txt表"), ".txt表");
}

} // namespace
