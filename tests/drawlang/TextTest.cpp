#include <gtest/gtest.h>
#include "drawlang/Text.h"
TEST(DrawLangText, Placeholder) { EXPECT_TRUE(true); }
