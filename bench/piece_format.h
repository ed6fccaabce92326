// The piece list: the file kem_generate_input --pieces writes and kem_floor
// reads. It lists, in order, the runs of input bytes whose concatenation is
// kem's output for that input.
//
// Layout, all numbers 8 bytes little-endian:
//   the 8 bytes kPieceMagic, the input's size, the number of pieces,
//   then one entry per piece: offset << kPieceLengthBits | length.
#pragma once

#include <cstdint>

namespace kem_bench {

inline constexpr char kPieceMagic[8] = {'k', 'e', 'm', 'p', 'c', 's', '2', '\n'};
inline constexpr int kPieceLengthBits = 24;
inline constexpr std::uint64_t kPieceMaxLength = (std::uint64_t{1} << kPieceLengthBits) - 1;
inline constexpr std::uint64_t kPieceMaxOffset = (std::uint64_t{1} << (64 - kPieceLengthBits)) - 1;

inline std::uint64_t PackPiece(std::uint64_t nOffset, std::uint64_t nLength) {
  return nOffset << kPieceLengthBits | nLength;
}
inline std::uint64_t PieceOffset(std::uint64_t nEntry) { return nEntry >> kPieceLengthBits; }
inline std::uint64_t PieceLength(std::uint64_t nEntry) { return nEntry & kPieceMaxLength; }

}  // namespace kem_bench
