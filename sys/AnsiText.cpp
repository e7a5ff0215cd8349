#include "sys/AnsiText.h"

namespace sys {

bool EndsWithDelimiter(const std::string& Text, char Delim) {
    // No byte of a UTF-8 multi-byte sequence is an ASCII character.
    return !Text.empty() && Text.back() == Delim;
}

} // namespace sys
