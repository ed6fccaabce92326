// Collects what a converter reports of an input it could not read.
#pragma once

#include <string>
#include <vector>

#include "engine/go1.h"

class RecordedReports : public Go1::Reporter {
public:
  void InputNotRead(const CString& strFileName, const CString& strText) override {
    m_files.emplace_back(strFileName.View());
    m_texts.emplace_back(strText.View());
  }

  std::vector<std::string> m_files;  // the files named, in order
  std::vector<std::string> m_texts;  // the texts given with them (code page 932)
};
