/*
 * Checks that c_atoi reads the text "12" as the number 12.
 */
#include <gtest/gtest.h>
#include "mesh/text_read.h"
TEST(TextRead, Placeholder) { EXPECT_EQ(c_atoi("12"), 12); }
