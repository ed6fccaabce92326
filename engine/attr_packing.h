// CAttrPacking: the ten attribute line numbers of a group in 64 bits.
//
// A group record is read for every group in output order, and an input has
// millions of them, so its numbers are packed as tightly as the input
// allows: each slot takes as many bits as the greatest number it has needed
// so far. When a number needs more, a new layout with a wider field begins;
// a packed value names its layout in its top bits, so values packed before
// keep reading right. Once no wider layout fits, values that need one keep
// their numbers unpacked beside the layouts.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/line_kind.h"

class CAttrPacking {
public:
  using Numbers = std::uint32_t[kSlotCount];

  // The packed value of the numbers; may begin a layout.
  std::uint64_t Pack(const Numbers& nLines);
  // The numbers of a value that Pack gave.
  void Unpack(std::uint64_t nPacked, Numbers& nLines) const noexcept {
    const std::uint64_t layout = nPacked >> kNumberBits;
    if (layout == kUnpacked) [[unlikely]] {
      UnpackAside(nPacked, nLines);
      return;
    }
    const Layout& fields = m_layouts[layout];
    for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
      nLines[nSlot] = static_cast<std::uint32_t>(nPacked >> fields.m_nShift[nSlot]) & fields.m_nMask[nSlot];
  }

private:
  static constexpr int kLayoutBits = 6;                  // top bits: the layout of the value
  static constexpr int kNumberBits = 64 - kLayoutBits;   // the rest: the numbers
  static constexpr std::uint64_t kUnpacked = (std::uint64_t(1) << kLayoutBits) - 1;  // layout of unpacked numbers

  struct Layout {
    std::uint32_t m_nMask[kSlotCount];  // each slot's field, shifted down
    std::uint8_t m_nWidth[kSlotCount];  // bits of each slot's field
    std::uint8_t m_nShift[kSlotCount];  // where each field begins
  };

  static bool Fits(const Layout& layout, const Numbers& nLines) noexcept;
  void UnpackAside(std::uint64_t nPacked, Numbers& nLines) const noexcept;

  std::vector<Layout> m_layouts;  // by number; the last is used for new values
  std::vector<std::array<std::uint32_t, kSlotCount>> m_unpacked;  // numbers that no layout takes
};
