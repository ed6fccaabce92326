#include "framework/core/stdio_file.h"

#include <cstring>

CStdioFile::CStdioFile(const char* lpszFileName, UINT nOpenFlags)
    : CFile(lpszFileName, (nOpenFlags & ~UINT(typeBinary)) | typeText) {}

CStdioFile::~CStdioFile() = default;

bool CStdioFile::Fill() {
  if (m_bEndOfInput)
    return false;
  if (!m_pRead) {
    m_nReadSize = kBufferSize;
    m_pRead.reset(new char[m_nReadSize]);
  }
  // Keep the unread bytes, at the front of the buffer.
  std::size_t pending = m_nReadEnd - m_nReadPos;
  if (m_nReadPos > 0 && pending > 0)
    std::memmove(m_pRead.get(), m_pRead.get() + m_nReadPos, pending);
  m_nReadPos = 0;
  m_nReadEnd = pending;
  if (pending == m_nReadSize) {
    // One line fills the whole buffer: make room for the rest of it.
    std::size_t size = m_nReadSize * 2;
    std::unique_ptr<char[]> bigger(new char[size]);
    std::memcpy(bigger.get(), m_pRead.get(), pending);
    m_pRead = std::move(bigger);
    m_nReadSize = size;
  }
  std::size_t n = Read(m_pRead.get() + m_nReadEnd, m_nReadSize - m_nReadEnd);
  if (n == 0) {
    m_bEndOfInput = true;
    return false;
  }
  if (const void* eof = std::memchr(m_pRead.get() + m_nReadEnd, 0x1A, n)) {
    n = static_cast<std::size_t>(static_cast<const char*>(eof) - (m_pRead.get() + m_nReadEnd));
    m_bEndOfInput = true;
  }
  m_nReadEnd += n;
  return true;
}

BOOL CStdioFile::ReadLine(std::string_view& rLine) {
  for (;;) {
    const char* begin = m_pRead.get() + m_nReadPos;
    std::size_t available = m_nReadEnd - m_nReadPos;
    if (available > m_nScanned) {
      if (const void* lf = std::memchr(begin + m_nScanned, '\n', available - m_nScanned)) {
        std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
        m_nReadPos += length + 1;
        m_nScanned = 0;
        if (length > 0 && begin[length - 1] == '\r')
          --length;
        rLine = std::string_view(begin, length);
        return TRUE;
      }
      m_nScanned = available;
    }
    if (!Fill()) {
      if (m_nReadEnd == m_nReadPos)
        return FALSE;
      // The last line, without a line end: every byte of it belongs to it.
      rLine = std::string_view(m_pRead.get() + m_nReadPos, m_nReadEnd - m_nReadPos);
      m_nReadPos = m_nReadEnd;
      m_nScanned = 0;
      return TRUE;
    }
  }
}

BOOL CStdioFile::ReadString(CString& rString) {
  std::string_view line;
  if (!ReadLine(line))
    return FALSE;
  rString = line;
  return TRUE;
}

void CStdioFile::WriteString(std::string_view text) {
  if (!m_pWrite)
    m_pWrite.reset(new char[kBufferSize]);
  auto put = [this](const char* p, std::size_t n) {
    if (n > kBufferSize - m_nWriteUsed) {
      Flush();
      if (n >= kBufferSize) {
        Write(p, n);
        return;
      }
    }
    std::memcpy(m_pWrite.get() + m_nWriteUsed, p, n);
    m_nWriteUsed += n;
  };
  while (!text.empty()) {
    const void* lf = std::memchr(text.data(), '\n', text.size());
    std::size_t length = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
    put(text.data(), length);
    if (!lf)
      break;
    put("\r\n", 2);
    text.remove_prefix(length + 1);
  }
}

void CStdioFile::Flush() {
  if (m_nWriteUsed == 0)
    return;
  std::size_t n = m_nWriteUsed;
  m_nWriteUsed = 0;
  Write(m_pWrite.get(), n);
}
