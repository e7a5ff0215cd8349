#include "app/PictureNames.h"

bool IsDBCSPair(unsigned char Lead, unsigned char Trail) {
    const bool lead = (Lead >= 0x80 && Lead <= 0x9F) || Lead >= 0xE0;
    const bool trail = (Trail >= 0x40 && Trail <= 0x7E) || (Trail >= 0x80 && Trail <= 0xFC);
    return lead && trail;
}

namespace {

// The byte after position p, or the terminating zero after the last one.
unsigned char Next(const std::string& s, std::size_t p) {
    return p + 1 < s.size() ? static_cast<unsigned char>(s[p + 1]) : 0;
}

} // namespace

std::string DBCSUpperCase(const std::string& Name) {
    std::string r;
    r.reserve(Name.size());
    for (std::size_t p = 0; p < Name.size();) {
        const auto c = static_cast<unsigned char>(Name[p]);
        if (IsDBCSPair(c, Next(Name, p))) {
            r.append(Name, p, 2);
            p += 2;
        } else {
            r += static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
            ++p;
        }
    }
    return r;
}

std::string PictureFileExt(const std::string& Name) {
    std::size_t dot = std::string::npos;
    for (std::size_t p = 0; p < Name.size();) {
        const char c = Name[p];
        if (IsDBCSPair(static_cast<unsigned char>(c), Next(Name, p))) {
            p += 2;
            continue;
        }
        if (c == '\\' || c == ':')
            dot = std::string::npos;
        else if (c == '.')
            dot = p;
        ++p;
    }
    return dot == std::string::npos ? std::string() : Name.substr(dot);
}

bool IsBitmapFile(const std::string& Name) {
    const std::string ext = PictureFileExt(DBCSUpperCase(Name));
    return ext == ".SYS" || ext == ".BMP";
}

bool IsJpegFile(const std::string& Name) {
    const std::string ext = PictureFileExt(DBCSUpperCase(Name));
    return ext == ".JPG" || ext == ".JPEG";
}
