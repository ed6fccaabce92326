/*
 * Buffers text between a file and its callers, in both directions, on top of Read and Write.
 * ReadLine cuts lines out of the read buffer and calls Fill when no line end is left in it;
 * ReadString copies such a line out. WriteString and WriteRawText gather bytes through Put, which
 * calls Flush when the next piece does not fit.
 */
#include "framework/core/stdio_file.h"

#include <algorithm>
#include <cstring>

CStdioFile::CStdioFile(const char* lpszFileName, UINT nOpenFlags)
    : CFile(lpszFileName, (nOpenFlags & ~UINT(typeBinary)) | typeText) {}

CStdioFile::~CStdioFile() = default;

bool CStdioFile::Fill() {
  if (m_bEndOfInput)
    return false;
  // The extra byte leaves room after a file that fits, so the Read that finds the end need not
  // double the buffer first.
  if (!m_read.Data())
    m_read.Resize(std::clamp<std::size_t>(GetLength() + 1, kMinBuffer, kMaxBuffer));
  // Keep the unread bytes, at the front of the buffer.
  std::size_t pending = m_nReadEnd - m_nReadPos;
  if (m_nReadPos > 0 && pending > 0)
    std::memmove(m_read.Data(), m_read.Data() + m_nReadPos, pending);
  m_nReadPos = 0;
  m_nReadEnd = pending;
  if (pending == m_read.Size())
    m_read.Resize(m_read.Size() * 2);  // one line fills the whole buffer: make room for the rest
  char* fresh = m_read.Data() + m_nReadEnd;
  std::size_t n = Read(fresh, m_read.Size() - m_nReadEnd);
  if (n == 0) {
    m_bEndOfInput = true;
    return false;
  }
  // The 0x1A byte and what follows stay outside m_nReadEnd. The call still returns true, even with
  // no new bytes; the next one returns false.
  if (const void* eof = std::memchr(fresh, kEndOfText, n)) {
    n = static_cast<std::size_t>(static_cast<const char*>(eof) - fresh);
    m_bEndOfInput = true;
  }
  m_nReadEnd += n;
  return true;
}

BOOL CStdioFile::ReadLine(std::string_view& rLine) {
  for (;;) {
    const char* begin = m_read.Data() + m_nReadPos;
    std::size_t available = m_nReadEnd - m_nReadPos;
    if (available > m_nScanned) {
      // m_nScanned counts from m_nReadPos, so it holds after Fill moves the bytes, and a long line
      // is not searched again from its start.
      if (const void* lf = std::memchr(begin + m_nScanned, kLineFeed, available - m_nScanned)) {
        std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
        // For "ab\r\n" length is 3: the position moves on by 4 and the line is "ab".
        m_nReadPos += length + 1;
        m_nScanned = 0;
        if (length > 0 && begin[length - 1] == kCarriageReturn)
          --length;
        // The view points into the read buffer, so it holds only until the next ReadLine, which
        // may move or reallocate the bytes.
        rLine = std::string_view(begin, length);
        return TRUE;
      }
      m_nScanned = available;
    }
    if (!Fill()) {
      if (m_nReadEnd == m_nReadPos)
        return FALSE;
      // The last line, without a line end: every byte of it belongs to it.
      rLine = std::string_view(m_read.Data() + m_nReadPos, m_nReadEnd - m_nReadPos);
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

void CStdioFile::Put(const char* p, std::size_t n) {
  if (n == 0)  // an empty text may come without any storage behind it
    return;
  if (!m_write.Data())
    m_write.Resize(kMinBuffer);
  if (n > m_write.Size() - m_nWriteUsed) {
    Flush();
    // A file that keeps filling its buffer gets a bigger one.
    if (m_write.Size() < kMaxBuffer)
      m_write.Resize(m_write.Size() * 2);
    if (n >= m_write.Size()) {
      // Flush has just emptied the buffer, so a large piece can bypass it and still follow the
      // earlier bytes.
      Write(p, n);
      return;
    }
  }
  std::memcpy(m_write.Data() + m_nWriteUsed, p, n);
  m_nWriteUsed += n;
}

void CStdioFile::WriteString(std::string_view text) {
  while (!text.empty()) {
    const void* lf = std::memchr(text.data(), '\n', text.size());
    std::size_t length = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
    Put(text.data(), length);
    if (!lf)
      break;
    Put(kLineEnd.data(), kLineEnd.size());
    text.remove_prefix(length + 1);
  }
}

void CStdioFile::WriteRawText(std::string_view text) { Put(text.data(), text.size()); }

void CStdioFile::Flush() {
  if (m_nWriteUsed == 0)
    return;
  std::size_t n = m_nWriteUsed;
  // Cleared before Write, so that if Write throws, a later Flush does not send the same bytes
  // again.
  m_nWriteUsed = 0;
  Write(m_write.Data(), n);
}
