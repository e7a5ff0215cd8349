// The loaded-library owner: one owner per load, moved but never copied, unloads when it goes.
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "sys/DynLib.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace {

std::string PlugInPath() {
    return testfolder::ProgramDir() + "lvdecode.spi";
}

// Whether the process still has the library loaded, asked without loading it.
bool IsLoaded(const std::string& Path) {
#ifdef _WIN32
    return GetModuleHandleA(Path.c_str()) != nullptr;
#else
    void* h = dlopen(Path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
#endif
}

TEST(DynLib, OwnerUnloadsOnceAfterMoves) {
    ASSERT_FALSE(IsLoaded(PlugInPath()));
    {
        sys::TDynLib first(PlugInPath());
        ASSERT_TRUE(first);
        EXPECT_NE(first.Symbol("GetPluginInfo"), nullptr);
        EXPECT_EQ(first.Symbol("NoSuchExport"), nullptr);

        sys::TDynLib second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(first.Symbol("GetPluginInfo"), nullptr);
        first.Reset(); // an empty owner frees nothing
        EXPECT_TRUE(IsLoaded(PlugInPath()));

        sys::TDynLib third;
        third = std::move(second);
        EXPECT_NE(third.Symbol("GetPluginInfo"), nullptr);
        EXPECT_TRUE(IsLoaded(PlugInPath()));
    }
    EXPECT_FALSE(IsLoaded(PlugInPath()));
}

TEST(DynLib, MoveAssignmentUnloadsWhatTheTargetHeld) {
    sys::TDynLib held(PlugInPath());
    ASSERT_TRUE(held);
    held = sys::TDynLib();
    EXPECT_FALSE(IsLoaded(PlugInPath()));
}

TEST(DynLib, MissingFileGivesAnEmptyOwner) {
    sys::TDynLib none(testfolder::ProgramDir() + "no-such-library.spi");
    EXPECT_FALSE(none);
    EXPECT_EQ(none.Symbol("GetPluginInfo"), nullptr);
}

} // namespace
