/*
 * Compares two SMBIOS listings, dmidecode's and the view's, and sorts every differing line into
 * deliberate, pending or wrong. Each text is cut into blocks at its handle lines, blocks are
 * paired by position, and a longest common subsequence within each pair finds the lines only one
 * side has. Those are looked up in the lists of deliberate differences, and what is left is
 * counted by type and quoted in the report. The other half produces dmidecode's text: DumpFile
 * puts an entry point in front of a raw table, and RunDmidecode runs the tool on such a file and
 * returns its output.
 */
#include "SmbiosCompare.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace smbios_compare {

// These match only in the block before the first structure. The same text inside a structure would
// count as wrong.
const std::vector<Deliberate> kDmidecodeOwnLines = {
    {Preamble, DmidecodeOnly, "# dmidecode ", "dmidecode's banner"},
    {Preamble, DmidecodeOnly, "Reading SMBIOS/DMI data from file ",
     "the view reads the firmware's table, not a file"},
    {Preamble, ViewOnly, "An SMBIOS 3.",
     "dmidecode reads one entry point; the view names the 3.x one beside the 2.x table it shows"},
};

// A value printed differently leaves one line on each side of the diff, so most differences need
// two entries, one for each Side. The suffix "k" limits dmidecode's address entries to lines that
// really end in it.
const std::vector<Deliberate> kViewOwnLines = {
    {19, DmidecodeOnly, "\tStarting Address: 0x",
     "dmidecode 3.4 marks the 2.7 byte address with a kilobyte 'k'", "k"},
    {19, DmidecodeOnly, "\tEnding Address: 0x",
     "dmidecode 3.4 marks the 2.7 byte address with a kilobyte 'k'", "k"},
    {19, ViewOnly, "\tStarting Address: 0x", "the 2.7 byte address, without the 'k'"},
    {19, ViewOnly, "\tEnding Address: 0x", "the 2.7 byte address, without the 'k'"},
    // dmidecode 3.4 measures a 2.7 byte range as end - start, calling 0
    // invalid; the view counts end - start + 1 bytes.
    {19, DmidecodeOnly, "\tRange Size: Invalid", "a 2.7 byte range of one byte"},
    {19, ViewOnly, "\tRange Size: 1 bytes", "a 2.7 byte range of one byte"},
    {20, DmidecodeOnly, "\tStarting Address: 0x",
     "dmidecode 3.4 marks the 2.7 byte address with a kilobyte 'k'", "k"},
    {20, DmidecodeOnly, "\tEnding Address: 0x",
     "dmidecode 3.4 marks the 2.7 byte address with a kilobyte 'k'", "k"},
    {20, ViewOnly, "\tStarting Address: 0x", "the 2.7 byte address, without the 'k'"},
    {20, ViewOnly, "\tEnding Address: 0x", "the 2.7 byte address, without the 'k'"},
    {37, DmidecodeOnly, "\tDevice ",
     "dmidecode 3.4 reads device k at 0Ah + 3 (k - 1), three bytes past the standard's place"},
    {37, ViewOnly, "\tDevice ", "device k's load and handle from 07h + 3 (k - 1)"},
    {38, ViewOnly, "\tKCS Base Port: ", "the view's own: the port the driver takes"},
    {38, ViewOnly, "\tBT Base Port: ", "the view's own: the BT port the driver takes"},
    {38, ViewOnly, "\tSSIF SMBus Address: ", "the view's own: the SMBus address the driver takes"},
    {38, ViewOnly, "\tKCS Base Address: ", "the view's own: the memory-space base the driver takes"},
    {38, ViewOnly, "\tBT Base Address: ", "the view's own: the memory-space BT base the driver takes"},
    {38, ViewOnly, "\tDriver Refuses Record: ", "the view's own: why the driver keeps 0xCA2"},
    {38, ViewOnly, "\tDriver Ignores Record: ",
     "the view's own: the driver reads one type 38 structure"},
};

namespace {

// lines includes the handle line itself, so a differing handle or length shows up in the diff too.
struct Block {
  int type = Preamble;
  std::vector<std::string> lines;
};

std::vector<Block> Blocks(const std::string &text) {
  // Starts with one Preamble block, so text before the first handle line has a place and the
  // result is never empty.
  std::vector<Block> blocks(1);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // The Shell's text ends its lines in CR LF, dmidecode's in LF; without this no line would be
    // equal.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    unsigned handle = 0;
    int type = 0, length = 0;
    // All three numbers must be read before a new block starts, so a line that merely begins like
    // a handle line stays in its block.
    if (sscanf(line.c_str(), "Handle 0x%x, DMI type %d, %d bytes", &handle, &type, &length) == 3) {
      blocks.emplace_back();
      blocks.back().type = type;
    }
    blocks.back().lines.push_back(line);
  }
  return blocks;
}

// The lines of a and b that a longest common subsequence leaves out.
void Diff(const std::vector<std::string> &a, const std::vector<std::string> &b, int *equal,
          std::vector<std::string> *only_a, std::vector<std::string> *only_b) {
  const size_t n = a.size(), m = b.size();
  // l[i][j] is the length of the longest common subsequence of a from i on and b from j on. The
  // extra row and column stay 0 for the empty ends, and filling runs backwards because each cell
  // needs its right and lower neighbours.
  std::vector<std::vector<int>> l(n + 1, std::vector<int>(m + 1, 0));
  for (size_t i = n; i-- > 0;) {
    for (size_t j = m; j-- > 0;) {
      l[i][j] = a[i] == b[j] ? l[i + 1][j + 1] + 1 : std::max(l[i + 1][j], l[i][j + 1]);
    }
  }
  // Walks forward, dropping the line whose loss keeps the longer match; on a tie a's line goes
  // first. For a = {x, y} and b = {x, z}, x counts as equal, y goes to only_a and z to only_b.
  size_t i = 0, j = 0;
  while (i < n && j < m) {
    if (a[i] == b[j]) {
      ++*equal;
      i++, j++;
    } else if (l[i + 1][j] >= l[i][j + 1]) {
      only_a->push_back(a[i++]);
    } else {
      only_b->push_back(b[j++]);
    }
  }
  while (i < n) only_a->push_back(a[i++]);
  while (j < m) only_b->push_back(b[j++]);
}

// rfind from position 0 can match only there, so it tests the start of the line. The size check
// must come before compare, whose start position would otherwise wrap below zero for a short line.
// An empty suffix matches every line.
bool Listed(const std::vector<Deliberate> &list, int type, Side side, const std::string &line) {
  for (const Deliberate &d : list) {
    if ((d.type == type || d.type == AnyType) && d.side == side && line.rfind(d.prefix, 0) == 0 &&
        line.size() >= d.suffix.size() &&
        line.compare(line.size() - d.suffix.size(), d.suffix.size(), d.suffix) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string Figures::Summary(const std::string &name) const {
  std::ostringstream out;
  out << name << ": " << equal << " lines equal, " << deliberate << " differing on purpose";
  if (pending != 0) {
    out << ", " << pending << " pending (type:lines";
    for (auto [type, lines] : pending_by_type) out << " " << type << ":" << lines;
    out << ")";
  }
  if (wrong != 0) {
    out << ", " << wrong << " WRONG (type:lines";
    for (auto [type, lines] : wrong_by_type) out << " " << type << ":" << lines;
    out << ")";
  }
  return out.str();
}

Figures Compare(const std::string &dmidecode, const std::string &view,
                const std::vector<Deliberate> &deliberate, bool (*pending)(int type)) {
  Figures f;
  std::vector<Block> d = Blocks(dmidecode), v = Blocks(view);
  // Blocks pair up by position; a structure only one side shows is all
  // difference.
  size_t count = std::max(d.size(), v.size());
  for (size_t k = 0; k < count; k++) {
    // Stands in for the side that has run out of blocks. It is declared before the references that
    // may bind to it, so it outlives them.
    const Block empty;
    const Block &db = k < d.size() ? d[k] : empty, &vb = k < v.size() ? v[k] : empty;
    // dmidecode's type decides when both sides have a block, both for the deliberate entries and
    // for the counts.
    int type = k < d.size() ? db.type : vb.type;
    int equal = 0;
    std::vector<std::string> only_d, only_v;
    Diff(db.lines, vb.lines, &equal, &only_d, &only_v);
    f.equal += equal;
    std::string lines;
    int open = 0;
    for (int side = 0; side < 2; side++) {
      for (const std::string &line : side == 0 ? only_d : only_v) {
        if (Listed(deliberate, type, side == 0 ? DmidecodeOnly : ViewOnly, line)) {
          f.deliberate++;
          continue;
        }
        open++;
        lines += (side == 0 ? "  dmidecode: " : "  view:      ") + line + "\n";
      }
    }
    // A block whose differences are all listed adds nothing to the report. Past this point at
    // least one side has a line, so front() below is valid.
    if (open == 0) continue;
    // The preamble's type is negative and never reaches the callback, which expects a structure
    // type.
    bool is_pending = type >= 0 && pending != nullptr && pending(type);
    (is_pending ? f.pending : f.wrong) += open;
    (is_pending ? f.pending_by_type : f.wrong_by_type)[type] += open;
    f.report += (is_pending ? "pending: " : "") +
                (db.lines.empty() ? vb.lines.front() : db.lines.front()) + "\n" + lines;
  }
  return f;
}

std::vector<uint8_t> DumpFile(const std::vector<uint8_t> &table, uint16_t count, uint16_t version,
                              bool smbios3) {
  // Both entry points are shorter than 32 bytes, 24 and 31, and the zeros pad them up to the
  // table.
  std::vector<uint8_t> file(32, 0);
  const uint8_t major = version >> 8, minor = version & 0xFF;
  if (smbios3) {
    std::memcpy(file.data(), "_SM3_", 5);
    file[6] = 24;
    file[7] = major;
    file[8] = minor;
    file[10] = 1;
    uint32_t size = static_cast<uint32_t>(table.size());
    uint64_t address = 32;
    std::memcpy(&file[12], &size, 4);
    std::memcpy(&file[16], &address, 8);
    uint8_t sum = 0;
    for (int i = 0; i < 24; i++) sum += file[i];
    // Byte 5 is still 0 while summing, so storing the negated sum makes the 24 bytes add up to 0
    // modulo 256: a sum of 35h stores CBh.
    file[5] = static_cast<uint8_t>(-sum);
  } else {
    std::memcpy(file.data(), "_SM_", 4);
    file[5] = 31;
    file[6] = major;
    file[7] = minor;
    std::memcpy(&file[16], "_DMI_", 5);
    // The 2.x entry point has 16 bits for the table's length, where the 3.x one above has 32. Only
    // this form stores the structure count.
    uint16_t length = static_cast<uint16_t>(table.size());
    uint32_t address = 32;
    std::memcpy(&file[22], &length, 2);
    std::memcpy(&file[24], &address, 4);
    std::memcpy(&file[28], &count, 2);
    // The version again, one digit in each nibble: 2.7 becomes 27h.
    file[30] = static_cast<uint8_t>(major << 4 | (minor & 0x0F));
    // The inner checksum over bytes 16 to 30 must be stored first, because the outer one covers
    // all 31 bytes, byte 21 included.
    uint8_t sum = 0;
    for (int i = 16; i < 31; i++) sum += file[i];
    file[21] = static_cast<uint8_t>(-sum);
    sum = 0;
    for (int i = 0; i < 31; i++) sum += file[i];
    file[4] = static_cast<uint8_t>(-sum);
  }
  file.insert(file.end(), table.begin(), table.end());
  return file;
}

std::string RunDmidecode(const std::vector<uint8_t> &dump, const std::vector<std::string> &args,
                         int *status) {
  // A writable array, because mkstemp replaces the X's in place and the command below uses the
  // resulting name.
  char path[] = "/tmp/smbios-view-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0 || write(fd, dump.data(), dump.size()) != static_cast<ssize_t>(dump.size())) {
    *status = -1;
    return "";
  }
  close(fd);
  std::string command = "dmidecode --from-dump ";
  command += path;
  // The single quotes keep an argument with spaces as one word for the shell.
  for (const std::string &a : args) command += " '" + a + "'";
  command += " 2>/dev/null";
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  char buf[4096];
  size_t got;
  while (p != nullptr && (got = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
  // pclose waits for dmidecode to end, so the file may be removed only after it. It returns a wait
  // status, from which the exit code is extracted; anything but a normal exit is reported as -1.
  int rc = p != nullptr ? pclose(p) : -1;
  *status = rc >= 0 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  unlink(path);
  return out;
}

}  // namespace smbios_compare
