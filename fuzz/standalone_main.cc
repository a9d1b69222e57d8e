// A driver for the fuzz targets where libFuzzer cannot be built: replays every file of the folders
// given, then runs random mutations of them (byte flips, insertions, deletions, splices) for
// -max_total_time seconds. Arguments as libFuzzer's: options starting with "-", then folders.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Defined by the fuzz target this driver is linked with.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void RunOne(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

// Applies 1 to 4 random edits: replacing a byte, inserting one, erasing 1 to 4 bytes, or splicing
// in up to 16 bytes of a random corpus entry.
std::string Mutate(std::string s, const std::vector<std::string>& corpus, std::mt19937& rng) {
  // The size minus 1 leaves out the terminating NUL, so it is never picked.
  static const char kAlphabet[] = "()+-*/\\^&=<>,.:\"'_ \r\n0123456789EeHhAaNnDdOoRrIiFfTtMm";
  int steps = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < steps; ++i) {
    // The position may equal the size, so insertions can append. Replace and erase skip that
    // position through their guards.
    size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 4) {
      case 0:
        if (at < s.size()) s[at] = kAlphabet[rng() % (sizeof(kAlphabet) - 1)];
        break;
      case 1:
        s.insert(at, 1, kAlphabet[rng() % (sizeof(kAlphabet) - 1)]);
        break;
      case 2:
        if (at < s.size()) s.erase(at, 1 + rng() % 4);
        break;
      default: {
        const std::string& other = corpus[rng() % corpus.size()];
        // substr stops at the end of the entry; an empty entry splices in nothing.
        size_t from = other.empty() ? 0 : rng() % other.size();
        s.insert(at, other.substr(from, 1 + rng() % 16));
      }
    }
  }
  // Caps each input at 4096 bytes.
  return s.size() > 4096 ? s.substr(0, 4096) : s;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5;
  std::vector<std::string> corpus;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // rfind at 0 is a prefix test. 16 is the length of "-max_total_time=".
    if (arg.rfind("-max_total_time=", 0) == 0) {
      seconds = std::stod(arg.substr(16));
    } else if (arg[0] != '-' && std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        std::ifstream in(entry.path(), std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
    }
  }
  // Seeds the corpus so the modulo by its size never divides by zero.
  if (corpus.empty()) corpus.emplace_back("1+1");
  for (const std::string& input : corpus) RunOne(input);
  // A fixed seed repeats the same mutations for the same corpus. Only how many run depends on
  // speed.
  std::mt19937 rng(12345);
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  long runs = 0;
  while (std::chrono::steady_clock::now() < end) {
    RunOne(Mutate(corpus[rng() % corpus.size()], corpus, rng));
    ++runs;
  }
  std::printf("%zu inputs replayed, %ld mutations run\n", corpus.size(), runs);
  return 0;
}
