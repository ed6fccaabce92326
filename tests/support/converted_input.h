// An input of 3,000 groups over many pages and its conversion, made once by
// a run of the converter: for the tests that change the input between the
// read and the write and compare what is written with what it should be.
#pragma once

#include <string>

#include "engine/go1.h"
#include "support/recorded_reports.h"
#include "support/temp_folder.h"

struct CConvertedInput {
  std::string input;      // the bytes of temp.txt
  std::string converted;  // the jwc_temp.txt a run makes of them
};

inline const CConvertedInput& ManyGroupsConverted() {
  static const CConvertedInput made = [] {
    CConvertedInput result;
    for (int k = 0; k < 3000; ++k)
      result.input += "lg " + std::to_string(k % 7) + "\r\n0 0 " + std::to_string(k) + " 10\r\n";
    TempFolder folder;
    folder.Write("temp.txt", result.input);
    RecordedReports reports;
    Go1 converter;
    converter.Convert(reports);
    result.converted = folder.Read("jwc_temp.txt");
    return result;
  }();
  return made;
}
