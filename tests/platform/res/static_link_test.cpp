/*
 * Checks that resources in a static library are registered without being referenced.
 */
#include "res/res.h"

#include <gtest/gtest.h>

const char *StaticFixtureString();

TEST(ResStaticLink, ResourcesOfAStaticLibraryAreRegistered)
{
    ASSERT_NE(StaticFixtureString(), nullptr);
    EXPECT_STREQ(StaticFixtureString(), "linked from a static library");
}
