// CPieceList: works out, while an input is generated, which of its bytes
// kem's output consists of, and in what order, so that kem_floor can write
// that output with none of kem's work.
//
// Every line of kem's output is a line of its input with a CR LF end, "hd"
// and "#" included. This class follows the generated lines as kem's reader
// would (kinds of line, attribute slots, groups, keys, message blocks), puts
// the groups in kem's order with kem's ordering procedure (so that groups
// with equal keys come out arranged as kem arranges them), and replays kem's
// writer over them, recording for each line it would write where that line
// lies in the input. Runs of lines that lie back to back in the input become
// one piece. All of this happens when the input is generated, long before
// anything is timed.
//
// It is a model of kem for the inputs the generator writes, not a second
// kem: it expects CR LF line ends, no 0x1A and no line of 16 MB or more, and
// stops with a message otherwise. bench/run.sh checks on every size that
// kem_floor's output and kem's are the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kem_bench {

class CPieceList {
public:
  CPieceList();

  // Takes the next line of the input: its text without the line end, where
  // it starts and its length with the line end.
  void Line(std::string_view text, std::uint64_t nOffset, std::uint64_t nLength);

  // Ends the input (nInputSize bytes), orders the groups and writes the list
  // of kem's output pieces to path (format: bench/piece_format.h).
  // Exits with a message when the input is one the model does not cover.
  void Write(const std::string& path, std::uint64_t nInputSize);

private:
  static constexpr int kSlots = 10;
  static constexpr int kMessageSlot = 9;
  static constexpr std::uint32_t kEmpty = 0;  // the id of "no line"

  // A distinct text of an attribute, message or reset line, and where it
  // first occurs: every line with that text writes the same bytes.
  struct CLineText {
    std::uint64_t m_nOffset;  // first occurrence in the input
    std::uint64_t m_nLength;  // with its CR LF
    std::int32_t m_nValue;    // the number after its first two bytes, as kem reads a key
    bool m_bClosesBlock;      // exactly "msg" or "msz": a "#" line follows its group
  };

  struct CGroup {
    std::int32_t m_nKey;
    std::uint32_t m_attr[kSlots];  // line ids, kEmpty where the slot has no line
    std::uint64_t m_nFirstRun;     // its body lines: m_bodyRuns from here to the next group's
  };

  std::uint32_t Intern(std::string_view text, std::uint64_t nOffset, std::uint64_t nLength);
  void Commit();
  void AddBody(std::uint64_t nOffset, std::uint64_t nLength);
  [[noreturn]] static void Refuse(const char* why);

  std::unordered_map<std::string, std::uint32_t> m_ids;  // line text -> id
  std::vector<CLineText> m_texts;                         // by id; [0] is "no line"
  std::vector<CGroup> m_groups;                           // committed groups, in input order
  std::vector<std::uint64_t> m_bodyRuns;                  // packed pieces of body lines, group after group
  CGroup m_current{};                                     // the group being filled
  std::uint32_t m_first[kSlots] = {};                     // first line of each slot
  std::uint32_t m_cur[kSlots] = {};                       // latest line of each slot
  bool m_bAttrChanged = false;                            // an attribute change awaits a new group
  int m_nMsgState = 0;                                    // 0 none, 1 message line read, 2 in a block
  std::uint64_t m_nHeaderOffset = UINT64_MAX;             // a line that is exactly "hd"
  std::uint64_t m_nHashOffset = UINT64_MAX;               // a line that is exactly "#"
};

}  // namespace kem_bench
