#include "sys/AnsiText.h"

namespace sys {

bool EndsWithDelimiter(const std::string& Text, char Delim) {
    bool last = false;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        last = Text[i] == Delim;
        if (IsLeadByte(static_cast<unsigned char>(Text[i])) && i + 1 < Text.size()) {
            last = false;
            ++i;
        }
    }
    return last;
}

} // namespace sys
