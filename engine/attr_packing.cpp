/*
 * Packs ten line numbers into one 64-bit value, using the bit fields of the newest layout. Layouts
 * are only appended, so values packed earlier still decode. Numbers that get no fields go to a
 * side list, and the value carries their index.
 */
#include "engine/attr_packing.h"

#include <algorithm>
#include <bit>

#include "framework/core/exceptions.h"

bool CAttrPacking::Fits(const Layout& layout, const Numbers& nLines) noexcept {
  for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
    if (std::bit_width(nLines[nSlot]) > layout.m_nWidth[nSlot])
      return false;
  return true;
}

std::uint64_t CAttrPacking::Pack(const Numbers& nLines) {
  if (m_layouts.empty())
    m_layouts.push_back(Layout{});  // every field empty: ten empty lines
  if (!Fits(m_layouts.back(), nLines)) {
    // A wider layout, if it still fits in the value's bits.
    Layout wider = m_layouts.back();
    int bits = 0;
    // Every shift is recomputed, as one wider field moves those after it: from empty, 5 in slot 0
    // and 2 in slot 1 give widths 3 and 2, shifts 0 and 3.
    for (int nSlot = 0; nSlot < kSlotCount; ++nSlot) {
      wider.m_nWidth[nSlot] =
          std::max(wider.m_nWidth[nSlot], static_cast<std::uint8_t>(std::bit_width(nLines[nSlot])));
      wider.m_nShift[nSlot] = static_cast<std::uint8_t>(bits);
      wider.m_nMask[nSlot] = static_cast<std::uint32_t>((std::uint64_t(1) << wider.m_nWidth[nSlot]) - 1);
      bits += wider.m_nWidth[nSlot];
    }
    // Number 63 marks unpacked values, so layouts stop at 62; the last one still serves later
    // numbers that fit.
    if (bits > kNumberBits || m_layouts.size() == kUnpacked) {
      if (m_unpacked.size() >= (std::uint64_t(1) << kNumberBits))
        AfxThrowMemoryException();
      auto& numbers = m_unpacked.emplace_back();
      for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
        numbers[nSlot] = nLines[nSlot];
      return kUnpacked << kNumberBits | (m_unpacked.size() - 1);
    }
    m_layouts.push_back(wider);
  }
  const Layout& layout = m_layouts.back();
  std::uint64_t packed = static_cast<std::uint64_t>(m_layouts.size() - 1) << kNumberBits;
  // Each number fits its field here, so none overlap: 5 | 2 << 3 is 21.
  for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
    packed |= static_cast<std::uint64_t>(nLines[nSlot]) << layout.m_nShift[nSlot];
  return packed;
}

void CAttrPacking::UnpackAside(std::uint64_t nPacked, Numbers& nLines) const noexcept {
  const auto& numbers = m_unpacked[nPacked & ((std::uint64_t(1) << kNumberBits) - 1)];
  for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
    nLines[nSlot] = numbers[nSlot];
}
