/*
 * Gives each open file one owner: a move hands the handle over and zeroes the source, so only one
 * destructor closes it.
 */
#include "sys/File.h"

namespace sys {

TFile::~TFile() {
    Close();
}

TFile::TFile(TFile&& other) noexcept : FHandle(other.FHandle) {
    other.FHandle = 0;
}

TFile& TFile::operator=(TFile&& other) noexcept {
    if (this != &other) {
        Close();
        FHandle = other.FHandle;
        other.FHandle = 0;
    }
    return *this;
}

} // namespace sys
