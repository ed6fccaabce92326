// Go1: the converter. It reads "temp.txt", gathers its body lines into groups
// that share one set of attribute lines, orders the groups by key and writes
// "jwc_temp.txt". One object serves one run: construct, ReadInput, WriteOutput,
// destroy. It never prints and never ends the process: failures it does not
// report itself leave it as the framework's exceptions.
#pragma once

#include "engine/attr_lines.h"
#include "engine/group_list.h"
#include "engine/line_group.h"
#include "engine/line_kind.h"
#include "engine/line_tokens.h"
#include "framework/core/document.h"

struct CInputLine;

class Go1 : public CDocument {
  KEM_DECLARE_RUNTIME_CLASS(Go1)

public:
  Go1() = default;
  ~Go1() override = default;

  const CMessageMap* GetMessageMap() const override;
  static const CMessageMap* GetThisMessageMap();
  BOOL OnNewDocument() override;

  // Reads "temp.txt" from the current directory, fills the first-seen and the
  // latest attribute lines, commits the groups and orders them by key. When
  // the file cannot be opened, read or closed it shows one error box naming
  // the file and returns normally, leaving the groups committed so far in
  // commit order. Other exceptions (memory) pass through.
  // REQUIRES: a freshly constructed object; called once.
  void ReadInput();

  // Appends a copy of the current group to the committed groups and starts
  // the next one: no body lines, the latest attribute lines, and the key
  // 100 * (number of the slot 0 line) + (number of the slot 1 line).
  void CommitGroup();

  // Writes "jwc_temp.txt" in the current directory: "hd", the first group's
  // attribute lines, then each group's changed attribute lines, its body lines
  // and a "#" line after a group whose message line is exactly "msg" or "msz",
  // and finally the first-seen attribute lines. Lines end with CR LF. The old
  // file is replaced only once the new one is complete; failures leave as
  // CFileException (also when the input was cut short under the groups that
  // refer to it). REQUIRES: ReadInput has run.
  void WriteOutput();

  CString m_strFirst[kSlotCount];  // first line of each slot in the input; slot 9: the first "#" line
  CGroupList m_groups;             // committed groups: commit order, then key order
  CLineGroup m_current;            // the group being filled
  CString m_strCur[kSlotCount];    // reading: the latest line of each slot; writing: the running state
  CLineTokens m_tokens;            // the tokens of an input line

private:
  // Applies the input's lines to the reading state, in order; throws the
  // CFileException of an input that could not be read whole after the lines
  // read before the failure.
  void ReadLines(BOOL& bAttrChanged, int& nMsgState);
  // Applies one input line (or run of body lines) to the reading state.
  void ReadLine(const CInputLine& line, std::string_view text, BOOL& bAttrChanged, int& nMsgState);

  std::uint64_t m_nInputUsed = 0;  // how far into the input the groups' lines reach
};
