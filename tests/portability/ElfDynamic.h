#pragma once
// What the dynamic loader reads from a 64-bit ELF binary before it runs a line of it: the
// interpreter, the libraries it needs, its run paths, and the symbols it offers to others.
// Read from the file's own headers, so the tests need no binary tools installed.

#include <string>
#include <vector>

namespace portability {

struct ElfDynamic {
  std::string interpreter;                   // PT_INTERP; empty for a shared object
  std::vector<std::string> needed;           // DT_NEEDED, in order
  std::vector<std::string> runPaths;         // DT_RUNPATH and DT_RPATH entries, split at ':'
  std::vector<std::string> exportedSymbols;  // defined, global or weak, default-visibility dynamic symbols
};

// Throws std::runtime_error naming the file when it cannot be read or is not a 64-bit
// little-endian ELF file with well-formed headers.
ElfDynamic readElfDynamic(const std::string &path);

}  // namespace portability
