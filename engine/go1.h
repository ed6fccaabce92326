// Go1: the converter. It reads "temp.txt", gathers its body lines into groups
// that share one set of attribute lines, orders the groups by key and writes
// "jwc_temp.txt". One object serves one run: construct, Convert (ReadInput,
// OrderGroups after a whole read, WriteOutput), destroy. It never prints and
// never ends the process: an input it cannot read it tells the reporter it is
// given, and other failures leave Convert as the framework's exceptions
// (CFileException, CMemoryException) and nothing else.
//
// It derives from CDocument, with the run-time class "Go1" and an empty
// message map, because the program's design places the converter among its
// framework classes; nothing of the document is used: a run constructs it as
// a plain object and never opens, saves, shows or creates it by its record.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/group_list.h"
#include "engine/line_group.h"
#include "engine/line_kind.h"
#include "engine/line_tokens.h"
#include "framework/core/document.h"

struct CInputLine;

class Go1 : public CDocument {
  KEM_DECLARE_RUNTIME_CLASS(Go1)

public:
  // Told when the input cannot be read; what a person is shown is up to it.
  class Reporter {
  public:
    virtual ~Reporter() = default;
    // The input could not be opened, read or closed. strFileName names it as
    // the failure did: as opened ("temp.txt") when the open failed, by its
    // full path after that; strText says so in a person's words (code page
    // 932), the same words whatever the cause.
    virtual void InputNotRead(const CString& strFileName, const CString& strText) = 0;
  };

  // The key of the first group, the one the first commit appends. It holds
  // the body lines that come before the first group boundary and has no
  // slot 0 or slot 1 line to take a key from: it is keyed as the lines
  // "lg 1" and "ly 0" key a group (100 * 1 + 0).
  static constexpr std::int32_t kFirstGroupKey = 100;

  Go1() = default;
  ~Go1() override = default;

  // Reads "temp.txt" from the current directory: fills the first-seen and the
  // latest attribute lines and commits the groups, in input order. Returns
  // true when the whole input was read. When the file cannot be opened
  // (another program's hold on it is waited for up to 5 seconds), read or
  // closed it tells the reporter once and returns false, keeping the groups
  // committed before the failure. An input that another program changed
  // while it was read, or one too large to hold (CLineStore::kInputLimit),
  // throws CFileException (changedWhileRead, tooLarge) and tells nothing.
  // Other exceptions pass through: memory that runs out leaves as
  // CMemoryException or, from the standard library's containers and threads,
  // as std::bad_alloc (Convert turns that into CMemoryException); so does
  // what the reporter throws.
  // REQUIRES: nothing read or committed yet (a new object).
  bool ReadInput(Reporter& reporter);

  // Orders the committed groups by key as SortGroups (sort_groups.h) does.
  // A run orders them only after a whole read: the groups of an input that
  // could not be read are written in commit order.
  void OrderGroups();

  // One run: ReadInput, OrderGroups after a whole read, and WriteOutput
  // after any read that returns (a missing input still gives "hd"). Throws
  // the framework's exceptions only: CFileException of the input (as
  // ReadInput) and of the output, and CMemoryException when memory runs out
  // in any step (a std::bad_alloc is turned into one here, at the engine's
  // edge).
  void Convert(Reporter& reporter);

  // Appends a copy of the current group to the committed groups and starts
  // the next one: no body lines, the latest attribute lines, and the key
  // 100 * (number of the slot 0 line) + (number of the slot 1 line).
  void CommitGroup();

  // Writes "jwc_temp.txt" in the current directory from the groups as they
  // stand: "hd", the first group's attribute lines, then each group's changed
  // attribute lines, its body lines and a "#" line after a group whose
  // message line is exactly "msg" or "msz", and finally the first-seen
  // attribute lines. Lines end with CR LF. The old file is replaced only once
  // the new one is complete, and only when the input is still as it was read;
  // failures leave as CFileException (changedWhileRead when another program
  // changed the input, an I/O error when bytes the groups refer to were
  // lost), memory that runs out as in ReadInput. The running attribute state
  // is left as the last group left it.
  void WriteOutput();

  // For tests only, which set up and check one step at a time: the state the
  // steps share. Nothing of the program calls it; a run uses only the steps
  // above.
  struct CStateForTest {
    CString (&m_strFirst)[kSlotCount];    // see the members below
    CGroupList& m_groups;
    CLineGroup& m_current;
    CString (&m_strLatest)[kSlotCount];
  };
  CStateForTest StateForTest() noexcept { return {m_strFirst, m_groups, m_current, m_strLatest}; }

private:
  // Where the reading stands with respect to a message block.
  enum class MessageBlock {
    None,         // no block is open
    OpensAtBody,  // a message line came: the next body line opens a block
    Inside,       // a block is open until a reset line
  };

  // Applies the input's lines to the reading state, in order; throws the
  // CFileException of an input that could not be read whole after the lines
  // read before the failure.
  void ReadLines();
  // Applies one input line (or run of body lines) to the reading state.
  void ReadLine(const CInputLine& line, std::string_view text);

  CString m_strFirst[kSlotCount];    // first line of each slot in the input; slot 9: the first "#" line
  CGroupList m_groups;               // committed groups: commit order, then key order
  CLineGroup m_current;              // the group being filled
  CString m_strLatest[kSlotCount];   // the latest line of each slot read; slot 9: the message line in force
  CLineTokens m_tokens;              // reads the numbers of a key
  bool m_bAttrChanged = false;       // attribute or reset lines wait for a body line to start a group
  MessageBlock m_messageBlock = MessageBlock::None;  // the message block the reading is in
  std::uint64_t m_nInputUsed = 0;    // how far into the input the groups' lines reach
};
