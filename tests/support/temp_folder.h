// A temporary folder that is the current directory for the life of the object,
// with helpers to write and read its files byte for byte.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/message_box.h"

class TempFolder {
public:
  TempFolder() {
    // A name nobody else has: the folder is made only where none was.
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int nTry = 0;; ++nTry) {
      std::string name = "kem-test-";
      for (int i = 0; i < 6; ++i)
        name.push_back(kLetters[random() % (sizeof kLetters - 1)]);
      if (std::filesystem::create_directory(base / name))
        m_path = base / name;
      if (!m_path.empty())
        break;
      if (nTry == 100)
        throw std::runtime_error("no temporary folder could be made");
    }
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_path);
  }
  ~TempFolder() {
    std::filesystem::current_path(m_previous);
    std::error_code ec;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(m_path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(m_path / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
      throw std::runtime_error("cannot write " + name);
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(m_path / name, std::ios::binary);
    if (!in)
      throw std::runtime_error("cannot read " + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(m_path / name); }
  // The names in the folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_path))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  std::filesystem::path m_path;      // the folder
  std::filesystem::path m_previous;  // the current directory before
};

// Collects the message boxes shown while it is installed, answering OK.
class RecordedMessages : public CMessagePresenter {
public:
  RecordedMessages() { AfxSetMessagePresenter(this); }
  ~RecordedMessages() override { AfxSetMessagePresenter(nullptr); }
  RecordedMessages(const RecordedMessages&) = delete;
  RecordedMessages& operator=(const RecordedMessages&) = delete;

  int Present(const CString&, const CString& strText, UINT nType) override {
    m_texts.emplace_back(strText.View());
    m_types.push_back(nType);
    return IDOK;
  }

  std::vector<std::string> m_texts;  // the texts shown, in order (code page 932)
  std::vector<UINT> m_types;         // their styles
};
