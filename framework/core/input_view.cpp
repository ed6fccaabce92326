#include "framework/core/input_view.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "framework/core/text_mode.h"

namespace {

constexpr std::size_t kFirstReadBuffer = std::size_t(64) << 10;
constexpr std::size_t kLargestRead = std::size_t(1) << 20;

}  // namespace

CInputView::CInputView() noexcept = default;

CInputView::CInputView(CFile& file, std::uint64_t nSizeLimit) : m_strFilePath(file.GetFilePath()) {
  try {
    const std::optional<std::uint64_t> nFileSize = WatchFile(file);
    if (nFileSize && *nFileSize >= nSizeLimit)
      throw CFileException(CFileException::tooLarge, 0, m_strFilePath);
    // A regular file whose size says what it holds (not a /proc file, which
    // reports 0 whatever it holds) can be mapped.
    if (nFileSize && *nFileSize > 0) {
      Map(*nFileSize);
      if (IsMapped())
        return;
    }
    ReadAll(file, nSizeLimit);
  } catch (...) {
    Release();
    throw;
  }
}

void CInputView::ReadAll(CFile& file, std::uint64_t nSizeLimit) {
  try {
    for (;;) {
      if (m_buffer.Size() == m_nSize)
        m_buffer.Resize(m_nSize == 0 ? kFirstReadBuffer : m_nSize * 2);
      char* fresh = m_buffer.Data() + m_nSize;
      const std::size_t n = file.Read(fresh, std::min(m_buffer.Size() - m_nSize, kLargestRead));
      if (n == 0)
        break;
      m_nSize += n;
      if (std::memchr(fresh, kEndOfText, n))
        break;  // the text ends there: nothing after it is asked for
      if (m_nSize >= nSizeLimit)
        throw CFileException(CFileException::tooLarge, 0, m_strFilePath);
    }
  } catch (const CFileException& e) {
    if (e.m_cause == CFileException::tooLarge)
      throw;
    m_readFailure = e;
  }
  m_pData = m_buffer.Data();
  // The copy is the input from here on: only a change while it was read counts.
  if (m_pNative) {
    StopWatching();
    ReleaseFile();
  }
}

CInputView::~CInputView() { Release(); }

CInputView::CInputView(CInputView&& other) noexcept { *this = std::move(other); }

CInputView& CInputView::operator=(CInputView&& other) noexcept {
  if (this != &other) {
    Release();
    m_pData = std::exchange(other.m_pData, nullptr);
    m_nSize = std::exchange(other.m_nSize, 0);
    m_bMapped = std::exchange(other.m_bMapped, false);
    m_bChanged = std::exchange(other.m_bChanged, false);
    m_buffer = std::move(other.m_buffer);
    m_readFailure = std::move(other.m_readFailure);
    m_strFilePath = std::move(other.m_strFilePath);
    m_pNative = std::move(other.m_pNative);
  }
  return *this;
}

void CInputView::Release() noexcept {
  if (m_pNative) {
    ReleaseNative();
    m_pNative.reset();
  }
  m_pData = nullptr;
  m_nSize = 0;
  m_bMapped = false;
  m_bChanged = false;
}

bool CInputView::HasLostBytes() const noexcept {
  if (IsMapped())
    return MappingLost();
  return m_readFailure.has_value();
}

std::uint64_t CInputView::IntactLength() const { return IsMapped() ? MappedIntactLength() : m_nSize; }

void CInputView::ThrowLost() const {
  if (m_readFailure)
    throw *m_readFailure;
  ThrowCutShort();
}

bool CInputView::HasChanged() const {
  if (!m_bChanged && m_pNative)
    m_bChanged = FileChanged();
  return m_bChanged;
}

void CInputView::ThrowIfChanged() const {
  if (HasChanged())
    throw CFileException(CFileException::changedWhileRead, 0, m_strFilePath);
}

void CInputView::StopWatching() const {
  HasChanged();  // what the watch has seen is kept first
  if (m_pNative)
    EndWatch();
}

void CInputView::LetGoOfFile() const {
  StopWatching();
  if (m_pNative)
    ReleaseFile();
}
