#pragma once
// Which machine a library file was built for, read from its PE header, so that a 32-bit plug-in
// is sent to the 32-bit helper before the loader is ever asked (and never loaded by mistake).
#include <cstddef>
#include <cstdint>
#include <string>

namespace plugins {

enum class TLibraryBits {
    NotLibrary, // no PE image, or one whose headers do not fit the file
    Bits32,     // i386
    Bits64,     // x86-64
    Other,      // a PE image for another machine (ARM, ...)
};

// The PE headers (of a library or a program) in a file's first Size bytes. Only what the bytes can
// hold is read.
TLibraryBits ReadLibraryBits(const std::uint8_t* Data, std::size_t Size);
// The same from a file; NotLibrary when it cannot be read.
TLibraryBits LibraryBitsOfFile(const std::string& FileName);

} // namespace plugins
