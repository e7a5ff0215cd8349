/*
 * Moves DIBs between byte vectors and TLmDIB through memory streams, and checks the exceptions,
 * default state and stored pixels that result.
 */
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "BmpFixture.h"
#include "dib/LmDIB.h"

namespace dibtest {

template <class E> void ExpectRaises(const std::function<void()>& f, const std::string& message) {
    try {
        f();
        ADD_FAILURE() << "nothing raised; expected: " << message;
    } catch (const E& e) {
        // The handler for E stands first, because E may itself derive from std::exception.
        EXPECT_EQ(e.Message(), message);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "wrong exception class: " << e.what();
    }
}

inline void Load(TLmDIB& d, const fixture::Bytes& file) {
    TMemoryStream s(file);
    d.LoadFromStream(s);
}

inline fixture::Bytes Save(TLmDIB& d) {
    TMemoryStream s;
    d.SaveToStream(s);
    return s.Bytes();
}

// The DIB holds the default 1 x 1 picture.
inline void ExpectDefault(TLmDIB& d) {
    EXPECT_EQ(d.GetWidth(), 1);
    EXPECT_EQ(d.GetHeight(), 1);
    EXPECT_EQ(d.GetBitCount(), 8);
    EXPECT_EQ(d.GetPaletteSize(), 2);
}

// Rows count in stored order and byte is an offset within the row, so at 24 bits pixel 2 starts at
// byte 6.
inline const std::uint8_t* Pixel(TLmDIB& d, int row, int byte) {
    const TDIBInfos& i = d.InternalDIB->Infos;
    return i.Bits + row * RowStride(i.Header.biWidth, i.Header.biBitCount) + byte;
}

} // namespace dibtest
