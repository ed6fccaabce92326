// The converter's input on Windows: opened without sharing and mapped, it is
// held so that no other program can change it between the read and the
// write, and the output is the conversion of the input as read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/go1.h"
#include "support/converted_input.h"
#include "support/recorded_reports.h"
#include "support/temp_folder.h"

TEST(InputHeldTest, NoChangeReachesTheInputBetweenTheReadAndTheWrite) {
  const std::string& input = ManyGroupsConverted().input;
  const std::string& converted = ManyGroupsConverted().converted;
  TempFolder folder;
  folder.Write("temp.txt", input);
  folder.Write("other.txt", "lg 1\r\nother\r\n");
  folder.Write("jwc_temp.txt", "old output");
  {
    Go1 converter;
    RecordedReports reports;
    ASSERT_TRUE(converter.ReadInput(reports));
    converter.OrderGroups();
    std::error_code ec;
    std::filesystem::resize_file("temp.txt", input.size() / 2, ec);
    EXPECT_TRUE(ec) << "cut short";
    EXPECT_FALSE(std::ofstream("temp.txt", std::ios::in | std::ios::out | std::ios::binary)) << "rewritten in place";
    std::filesystem::rename("other.txt", "temp.txt", ec);
    EXPECT_TRUE(ec) << "another file renamed over it";
    converter.WriteOutput();
  }  // the input is let go with the converter
  EXPECT_EQ(folder.Read("jwc_temp.txt"), converted);
  EXPECT_EQ(folder.Read("temp.txt"), input);
}
