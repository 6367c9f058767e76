/*
 * Checks that parameters count from 1 with empty arguments closed up, that quotes stay in the
 * text, and that index 0 or one past the end gives an empty string.
 */
#include "base/command_line.h"

#include <gtest/gtest.h>

namespace zirkona {
namespace {

TEST(CommandLine, EachArgumentIsOneParameterAndEmptyOnesAreSkipped) {
  const char* argv[] = {"zirkona", "", "in file.txt", "", "\"out\".txt", ""};
  const CommandLine command_line(6, argv);
  EXPECT_EQ(command_line.ParamCount(), 2);
  EXPECT_EQ(command_line.ParamStr(1), "in file.txt");
  EXPECT_EQ(command_line.ParamStr(2), "\"out\".txt");
  EXPECT_EQ(command_line.ParamStr(3), "");
  EXPECT_EQ(command_line.ParamStr(0), "");
}

}  // namespace
}  // namespace zirkona
