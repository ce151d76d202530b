/*
 * Reads the dynamic-linking facts of a 64-bit little-endian ELF file held entirely in memory.
 * ElfFile loads the bytes and checks the identification, and every header, record and string it
 * reads is bounds-checked; any out-of-range read throws runtime_error prefixed with the path.
 * readElfDynamic takes the interpreter from PT_INTERP segments, then walks the section headers:
 * the dynamic section gives needed libraries and run paths, and the dynamic symbol table gives
 * exported names. Each of the two resolves its strings through the section named by its sh_link.
 * Offsets are used exactly as stored in the file.
 */
#include "tests/portability/ElfDynamic.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace portability {
namespace {

class ElfFile {
 public:
  explicit ElfFile(const std::string &path) : path_(path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The header read is itself bounds-checked, so a file shorter than an Elf64_Ehdr throws before
    // the magic is compared.
    header_ = at<Elf64_Ehdr>(0);
    if (std::memcmp(header_.e_ident, ELFMAG, SELFMAG) != 0 || header_.e_ident[EI_CLASS] != ELFCLASS64 ||
        header_.e_ident[EI_DATA] != ELFDATA2LSB) {
      fail("not a 64-bit little-endian ELF file");
    }
  }

  // A record at a file offset, bounds-checked.
  template <class T>
  T at(std::size_t offset) const {
    // The check is split into two comparisons so that offset + sizeof(T) cannot overflow. With 100
    // bytes, a 64-byte record fits at offset 36 (64 bytes left) but throws at 37.
    if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T))
      fail("truncated at offset " + std::to_string(offset));
    // Copying out with memcpy avoids reading a possibly misaligned struct directly from the char
    // buffer.
    T value;
    std::memcpy(&value, bytes_.data() + offset, sizeof(T));
    return value;
  }

  // The NUL-terminated text at `offset` within the table [tableOffset, tableOffset + tableSize).
  std::string text(std::size_t tableOffset, std::size_t tableSize, std::size_t offset) const {
    if (tableOffset > bytes_.size() || tableSize > bytes_.size() - tableOffset || offset >= tableSize)
      fail("string outside its table");
    const char *start = bytes_.data() + tableOffset + offset;
    const std::size_t limit = tableSize - offset;
    // strnlen stops at the bytes left in the table. For a 10-byte table and offset 7, limit is 3,
    // and a length of 3 means no NUL was found inside the table.
    const std::size_t length = strnlen(start, limit);
    if (length == limit) fail("unterminated string");
    return std::string(start, length);
  }

  std::vector<Elf64_Shdr> sections() const {
    std::vector<Elf64_Shdr> all;
    // A count of zero accepts any entry size, because then no entries are read.
    if (header_.e_shentsize != sizeof(Elf64_Shdr) && header_.e_shnum != 0) fail("unexpected section header size");
    for (unsigned i = 0; i < header_.e_shnum; ++i)
      all.push_back(at<Elf64_Shdr>(header_.e_shoff + i * sizeof(Elf64_Shdr)));
    return all;
  }

  std::vector<Elf64_Phdr> segments() const {
    std::vector<Elf64_Phdr> all;
    if (header_.e_phentsize != sizeof(Elf64_Phdr) && header_.e_phnum != 0) fail("unexpected program header size");
    for (unsigned i = 0; i < header_.e_phnum; ++i)
      all.push_back(at<Elf64_Phdr>(header_.e_phoff + i * sizeof(Elf64_Phdr)));
    return all;
  }

  [[noreturn]] void fail(const std::string &what) const { throw std::runtime_error(path_ + ": " + what); }

 private:
  std::string path_;
  std::vector<char> bytes_;
  Elf64_Ehdr header_{};
};

// Splits a colon-separated list and drops empty pieces: "a::b:" gives "a" and "b". A trailing ':'
// makes start equal the size, which yields one empty piece and then stops.
void splitInto(const std::string &paths, std::vector<std::string> &out) {
  std::size_t start = 0;
  while (start <= paths.size()) {
    const std::size_t end = paths.find(':', start);
    const std::string one = paths.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!one.empty()) out.push_back(one);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

}  // namespace

ElfDynamic readElfDynamic(const std::string &path) {
  const ElfFile file(path);
  ElfDynamic result;
  for (const Elf64_Phdr &segment : file.segments()) {
    // Empty interpreter segments are skipped. When several PT_INTERP segments exist, the last one
    // wins, and its text must end with a NUL inside p_filesz.
    if (segment.p_type == PT_INTERP && segment.p_filesz > 0) {
      result.interpreter = file.text(segment.p_offset, segment.p_filesz, 0);
    }
  }
  const std::vector<Elf64_Shdr> sections = file.sections();
  // sh_link indexes the section header array. An index past its end throws instead of reading some
  // unrelated section.
  auto linkedTable = [&](const Elf64_Shdr &section) -> const Elf64_Shdr & {
    if (section.sh_link >= sections.size()) file.fail("section links to no string table");
    return sections[section.sh_link];
  };
  for (const Elf64_Shdr &section : sections) {
    if (section.sh_type == SHT_DYNAMIC) {
      const Elf64_Shdr &strings = linkedTable(section);
      // The walk ends at DT_NULL or when no whole entry remains, so trailing bytes shorter than
      // one Elf64_Dyn are ignored.
      for (std::size_t at = 0; at + sizeof(Elf64_Dyn) <= section.sh_size; at += sizeof(Elf64_Dyn)) {
        const Elf64_Dyn entry = file.at<Elf64_Dyn>(section.sh_offset + at);
        if (entry.d_tag == DT_NULL) break;
        if (entry.d_tag == DT_NEEDED)
          result.needed.push_back(file.text(strings.sh_offset, strings.sh_size, entry.d_un.d_val));
        // DT_RUNPATH and DT_RPATH both feed runPaths, in the order their entries appear.
        if (entry.d_tag == DT_RUNPATH || entry.d_tag == DT_RPATH)
          splitInto(file.text(strings.sh_offset, strings.sh_size, entry.d_un.d_val), result.runPaths);
      }
    } else if (section.sh_type == SHT_DYNSYM) {
      const Elf64_Shdr &strings = linkedTable(section);
      // Starts at the second entry, because entry 0 of a dynamic symbol table is the reserved null
      // symbol.
      for (std::size_t at = sizeof(Elf64_Sym); at + sizeof(Elf64_Sym) <= section.sh_size; at += sizeof(Elf64_Sym)) {
        const Elf64_Sym symbol = file.at<Elf64_Sym>(section.sh_offset + at);
        const unsigned bind = ELF64_ST_BIND(symbol.st_info);
        const bool global = bind == STB_GLOBAL || bind == STB_WEAK || bind == STB_GNU_UNIQUE;
        // Skips undefined symbols (imports), local binding, and hidden, internal or protected
        // visibility.
        if (symbol.st_shndx == SHN_UNDEF || !global || ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT) continue;
        result.exportedSymbols.push_back(file.text(strings.sh_offset, strings.sh_size, symbol.st_name));
      }
    }
  }
  return result;
}

}  // namespace portability
