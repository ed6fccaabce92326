// CStdioFile: a text-mode file, read and written line by line.
//
// Line ends follow the text mode of the platform the files come from (see
// text_mode.h): reading cuts lines by its rules; writing turns every LF
// written into CR LF and writes all other bytes as they are.
// Reading and writing are buffered; Close writes out what is buffered.
#pragma once

#include <string_view>

#include "framework/core/bulk_memory.h"
#include "framework/core/file.h"
#include "framework/core/text_mode.h"

class CStdioFile : public CFile {
public:
  CStdioFile() = default;
  // Opens the file (always in text mode); throws CFileException naming the
  // file as passed.
  CStdioFile(const char* lpszFileName, UINT nOpenFlags);
  ~CStdioFile() override;

  // Puts the next line, without its line end, into rString and returns TRUE;
  // returns FALSE at the end of the input. Throws CFileException with the
  // full path on a read error.
  BOOL ReadString(CString& rString);
  // As ReadString, without copying: rLine views the file's buffer and stays
  // valid until the next read.
  BOOL ReadLine(std::string_view& rLine);

  // Writes the text, each LF as CR LF. Throws CFileException with the full path.
  void WriteString(std::string_view text);
  // Writes text that is already in the file's form (lines ending in CR LF)
  // as it is. Throws CFileException with the full path.
  void WriteRawText(std::string_view text);

protected:
  void Flush() override;

private:
  // Reads more input into the buffer; returns false at the end of the input.
  bool Fill();
  // Appends bytes to the write buffer, writing it out as it fills.
  void Put(const char* p, std::size_t n);

  // Buffers start small and grow to this size for large files.
  static constexpr std::size_t kMinBuffer = std::size_t(64) << 10;
  static constexpr std::size_t kMaxBuffer = std::size_t(4) << 20;

  CBulkBuffer m_read;             // read buffer
  std::size_t m_nReadPos = 0;     // first unread byte
  std::size_t m_nReadEnd = 0;     // end of the bytes read
  std::size_t m_nScanned = 0;     // bytes from m_nReadPos on known to hold no LF
  bool m_bEndOfInput = false;     // no more bytes will come (end of file or 0x1A)

  CBulkBuffer m_write;            // write buffer
  std::size_t m_nWriteUsed = 0;   // bytes waiting in m_write
};
