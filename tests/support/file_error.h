// The file error an action throws, for the tests that check its cause and
// the name it carries.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "framework/core/exceptions.h"

// The CFileException that fnAction throws. When it throws none, the test
// fails with pszWhy, and the error returned has no cause.
inline CFileException FileErrorOf(const std::function<void()>& fnAction, const char* pszWhy) {
  try {
    fnAction();
  } catch (const CFileException& e) {
    return e;
  }
  ADD_FAILURE() << pszWhy;
  return CFileException(CFileException::none, 0, CString());
}
