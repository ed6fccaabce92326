// kem_killer_check: shows that the sequence built against the median of three
// really makes the plain ordering quadratic, and that the accelerated ordering
// arranges it exactly as the plain one does.
//
//   kem_killer_check [N ...]          (default 10000 20000 40000 80000)
//   kem_killer_check --file PATH      keys taken from a file written by
//                                     kem_generate_input --killer/--shuffled
//
// For each sequence it prints n, the plain time, its growth over the previous
// n, and the accelerated time; it fails when the two arrangements differ.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/killer_keys.h"
#include "engine/sort_groups.h"

namespace {

using Keys = std::vector<std::int32_t>;

double Seconds(const Keys& keys, std::vector<CSortEntry>& out, bool bPlain) {
  out.resize(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    out[i] = {keys[i], static_cast<std::uint32_t>(i)};
  const auto start = std::chrono::steady_clock::now();
  if (bPlain)
    ArrangeByKey(out.data(), out.data() + out.size(), UINT64_MAX);
  else
    ArrangeByKey(out.data(), out.data() + out.size());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The number after a two-letter tag, read the way the key reads it for the
// plain decimal lines the generator writes ("lg 12", "ly -3").
std::int32_t TagNumber(std::string_view line) {
  line.remove_prefix(2);
  while (!line.empty() && line.front() == ' ')
    line.remove_prefix(1);
  return static_cast<std::int32_t>(std::strtol(std::string(line).c_str(), nullptr, 10));
}

// Keys in commit order of a file made of "lg", "ly" and body lines only:
// the reader's own first group (key 100), then one group per body line that
// follows an attribute change.
Keys KeysOfFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kem_killer_check: cannot read %s\n", path);
    std::exit(1);
  }
  Keys keys{100};
  std::int32_t g = 0, y = 0;
  bool bChanged = false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::string_view s(line);
    if (s.starts_with("h") || s.starts_with("#"))
      continue;
    if (s.starts_with("lg")) {
      g = TagNumber(s);
      bChanged = true;
    } else if (s.starts_with("ly")) {
      y = TagNumber(s);
      bChanged = true;
    } else if (bChanged) {
      keys.push_back(static_cast<std::int32_t>(100u * static_cast<std::uint32_t>(g) + static_cast<std::uint32_t>(y)));
      bChanged = false;
    }
  }
  return keys;
}

bool Check(const Keys& keys, double* pPrevPlain) {
  std::vector<CSortEntry> plain, fast;
  const double tPlain = Seconds(keys, plain, true);
  const double tFast = Seconds(keys, fast, false);
  bool bSame = plain.size() == fast.size();
  for (std::size_t i = 0; bSame && i < plain.size(); ++i)
    bSame = plain[i].m_nIndex == fast[i].m_nIndex;
  std::printf("%10zu %12.4f", keys.size(), tPlain);
  if (*pPrevPlain > 0)
    std::printf(" %8.2fx", tPlain / *pPrevPlain);
  else
    std::printf(" %9s", "");
  std::printf(" %14.5f  %s\n", tFast, bSame ? "same arrangement" : "ARRANGEMENTS DIFFER");
  *pPrevPlain = tPlain;
  return bSame;
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("%10s %12s %9s %14s\n", "n", "plain s", "growth", "accelerated s");
  double prev = 0;
  bool bOk = true;
  if (argc == 3 && std::string_view(argv[1]) == "--file") {
    bOk = Check(KeysOfFile(argv[2]), &prev);
  } else {
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i)
      sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty())
      sizes = {10000, 20000, 40000, 80000};
    for (std::size_t n : sizes)
      bOk = Check(kem_bench::KillerKeys(n), &prev) && bOk;
  }
  return bOk ? 0 : 1;
}
