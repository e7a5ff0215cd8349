// The kernel handle owner: a handle is closed once, by its last owner.
#include <gtest/gtest.h>

#include <utility>

#include "toolkit/Handles_win.h"

namespace {

bool IsOpen(HANDLE Handle) {
    DWORD flags = 0;
    return GetHandleInformation(Handle, &flags) != 0;
}

TEST(Handles, HandleIsClosedOnceByItsLastOwner) {
    HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(raw);
    {
        tk::THandle first(raw);
        tk::THandle second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(second.Get(), raw);
        tk::THandle third;
        third = std::move(second);
        EXPECT_TRUE(IsOpen(raw));
    }
    EXPECT_FALSE(IsOpen(raw));
    // What CreateFile gives on failure owns nothing.
    EXPECT_FALSE(tk::THandle(INVALID_HANDLE_VALUE));
}

} // namespace
