// The host rig of the tool's tests: the driver loaded on the platform model,
// the KCS BMC answering canned responses, text sinks for the tool's output
// and a keyboard.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DriverImage.h"
#include "SmbiosTables.h"
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/ToolFile.h"

namespace tool_test {

using model::Bytes;

// A text sink standing in for ConOut or StdErr, of a console of `columns` by
// `rows` in its one mode. Both sinks also add to `screen`, as the console
// shows them.
struct Sink {
  SIMPLE_TEXT_OUTPUT_INTERFACE iface{};
  SIMPLE_TEXT_OUTPUT_MODE mode{};
  std::string text;
  std::string *screen = nullptr;
  UINTN columns = 80, rows = 25;
  Sink() {
    iface.OutputString = Output;
    iface.QueryMode = Query;
    mode.MaxMode = 1;
    iface.Mode = &mode;
  }
  static EFI_STATUS EFIAPI Output(SIMPLE_TEXT_OUTPUT_INTERFACE *self, CHAR16 *s) {
    auto *sink = reinterpret_cast<Sink *>(self);
    for (; *s != 0; s++) {
      if (*s == '\r') continue;
      sink->text += static_cast<char>(*s);
      if (sink->screen != nullptr) *sink->screen += static_cast<char>(*s);
    }
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Query(SIMPLE_TEXT_OUTPUT_INTERFACE *self, UINTN mode, UINTN *columns,
                                 UINTN *rows) {
    auto *sink = reinterpret_cast<Sink *>(self);
    if (mode != 0) return EFI_UNSUPPORTED;
    *columns = sink->columns;
    *rows = sink->rows;
    return EFI_SUCCESS;
  }
};

// One canned answer: requests with this NetFn and Cmd whose data begins with
// `prefix` get `response` (completion code, then data). Others get C1h.
struct Answer {
  uint8_t netfn, cmd;
  Bytes prefix;
  Bytes response;
};
using Answers = std::vector<Answer>;

inline model::BmcHandler Serve(Answers answers) {
  return [answers](const Bytes &request) -> Bytes {
    uint8_t netfn = request[0] >> 2, cmd = request[1];
    Bytes response = {static_cast<uint8_t>((netfn | 1) << 2), cmd, 0xC1};
    for (const Answer &a : answers) {
      if (a.netfn != netfn || a.cmd != cmd || request.size() < 2 + a.prefix.size()) continue;
      if (!std::equal(a.prefix.begin(), a.prefix.end(), request.begin() + 2)) continue;
      response.resize(2);
      response.insert(response.end(), a.response.begin(), a.response.end());
      break;
    }
    return response;
  };
}

// The console's input: the keys typed with Type, in order, then one key
// (`late`) pressed once the virtual clock reaches at_ns. Esc is '\x1b'.
struct Keyboard {
  SIMPLE_INPUT_INTERFACE iface{};
  std::u16string typed;
  size_t next = 0;
  uint64_t at_ns = UINT64_MAX;
  bool taken = false;
  char16_t late = u' ';
  Keyboard() {
    iface.ReadKeyStroke = Read;
    iface.WaitForKey = this;
  }
  // WaitForEvent on WaitForKey: the virtual clock moves on to the late key;
  // with none to come, the wait fails.
  static EFI_STATUS EFIAPI Wait(UINTN count, EFI_EVENT *events, UINTN *index) {
    if (count != 1 || events == nullptr) return EFI_INVALID_PARAMETER;
    auto *kb = static_cast<Keyboard *>(events[0]);
    if (kb->next < kb->typed.size()) return *index = 0, EFI_SUCCESS;
    if (kb->taken || kb->at_ns == UINT64_MAX) return EFI_UNSUPPORTED;
    model::Firmware &fw = model::Firmware::Get();
    if (fw.NowNs() < kb->at_ns) fw.Advance(kb->at_ns - fw.NowNs());
    *index = 0;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Read(SIMPLE_INPUT_INTERFACE *self, EFI_INPUT_KEY *key) {
    auto *kb = reinterpret_cast<Keyboard *>(self);
    char16_t c;
    if (kb->next < kb->typed.size()) {
      c = kb->typed[kb->next++];
    } else if (!kb->taken && model::Firmware::Get().NowNs() >= kb->at_ns) {
      kb->taken = true;
      c = kb->late;
    } else {
      return EFI_NOT_READY;
    }
    *key = c == u'\x1b' ? EFI_INPUT_KEY{SCAN_ESC, 0} : EFI_INPUT_KEY{0, c};
    return EFI_SUCCESS;
  }
};

// A Shell volume in memory: path as the tool names it -> bytes. A path in
// `refuse` fails with that status, as a full or write-protected volume would.
struct MemoryFiles {
  TOOL_FILES iface{Write, Read};
  std::map<std::u16string, Bytes> files;
  std::map<std::u16string, EFI_STATUS> refuse;
  static std::u16string Key(const CHAR16 *path) {
    return std::u16string(reinterpret_cast<const char16_t *>(path));
  }
  static EFI_STATUS Write(TOOL_FILES *self, const CHAR16 *path, const VOID *data, UINTN size) {
    auto *m = reinterpret_cast<MemoryFiles *>(self);
    if (auto r = m->refuse.find(Key(path)); r != m->refuse.end()) return r->second;
    auto *bytes = static_cast<const uint8_t *>(data);
    m->files[Key(path)] = Bytes(bytes, bytes + size);
    return EFI_SUCCESS;
  }
  static EFI_STATUS Read(TOOL_FILES *self, const CHAR16 *path, VOID *buffer, UINTN *size) {
    auto *m = reinterpret_cast<MemoryFiles *>(self);
    if (auto r = m->refuse.find(Key(path)); r != m->refuse.end()) return r->second;
    auto f = m->files.find(Key(path));
    if (f == m->files.end()) return EFI_NOT_FOUND;
    if (f->second.empty()) {
      *size = 0;
      return EFI_SUCCESS;
    }
    if (buffer == nullptr || *size < f->second.size()) {
      *size = f->second.size();
      return EFI_BUFFER_TOO_SMALL;
    }
    std::copy(f->second.begin(), f->second.end(), static_cast<uint8_t *>(buffer));
    *size = f->second.size();
    return EFI_SUCCESS;
  }
};

struct Result {
  EFI_STATUS status;
  std::string out, err;
};

// The driver loaded on a fresh platform, the tool ready to run on it.
class ToolRig {
 public:
  explicit ToolRig(uint16_t kcs_base = 0xCA2,
                   std::unique_ptr<smbios_test::TableBuilder> smbios = nullptr)
      : platform_(true, kcs_base) {
    if (smbios) table_ = std::make_unique<smbios_test::PublishedTable>(*smbios);
    EXPECT_EQ(image_.Load(), EFI_SUCCESS);
    tool_.Ipmi = model::InstalledProtocol(image_.Handle());
    tool_.LocateStatus = tool_.Ipmi != nullptr ? EFI_SUCCESS : EFI_NOT_FOUND;
    tool_.ImageHandle = image_.Handle();
    tool_.SystemTable = platform_.fw.SystemTable();
    tool_.Out = &out_.iface;
    tool_.Err = &err_.iface;
    tool_.In = &keys_.iface;
    tool_.Files = &files_.iface;
    // The keyboard is the one event the tool waits on.
    platform_.fw.SystemTable()->BootServices->WaitForEvent = Keyboard::Wait;
    out_.screen = &screen_;
    err_.screen = &screen_;
    tool_.SetVariable = SetVariable;
    Variables().clear();
  }

  model::KcsBmc &bmc() { return *platform_.bmc; }
  IPMI_TOOL &tool() { return tool_; }
  // The volume the file commands write to and read from, by the path given.
  std::map<std::u16string, Bytes> &files() { return files_.files; }
  // Makes writes and reads of path fail with status.
  // The Shell variables the tool set (the last rig's).
  static std::map<std::u16string, std::u16string> &Variables() {
    static std::map<std::u16string, std::u16string> variables;
    return variables;
  }
  void RefuseFile(const std::u16string &path, EFI_STATUS status) { files_.refuse[path] = status; }
  void Type(const std::u16string &keys) { keys_.typed += keys; }
  // The console's size, as its current mode gives it.
  void Screen(UINTN columns, UINTN rows) {
    out_.columns = columns;
    out_.rows = rows;
  }
  // What the tool wrote to standard error since the last Run began (also
  // from calls made outside Run).
  const std::string &err() const { return err_.text; }
  // Both outputs of the last Run as they came on the console.
  const std::string &screen() const { return screen_; }
  void PressKeyAfterMs(uint64_t ms, char16_t key = u' ') {
    keys_.at_ns = platform_.fw.NowNs() + ms * 1000000;
    keys_.late = key;
  }
  uint64_t NowMs() const { return platform_.fw.NowNs() / 1000000; }

  // The line as the Shell would split it (blanks within double quotes are
  // part of the word, the quotes are not), "ipmi" in front.
  Result Run(const std::string &line) {
    std::vector<std::u16string> words = {u"ipmi"};
    std::u16string word;
    bool quoted = false, any = false;
    for (char c : line + ' ') {
      if (c == '"') {
        quoted = !quoted, any = true;
      } else if (c == ' ' && !quoted) {
        if (any) words.push_back(word);
        word.clear(), any = false;
      } else {
        word += static_cast<char16_t>(c), any = true;
      }
    }
    std::vector<CHAR16 *> argv;
    for (auto &w : words) argv.push_back(reinterpret_cast<CHAR16 *>(w.data()));
    out_.text.clear();
    err_.text.clear();
    screen_.clear();
    size_t blocks = platform_.fw.LivePoolBlocks();
    EFI_STATUS status = IpmiToolRun(&tool_, argv.size(), argv.data());
    // Whatever the outcome, the tool gives back the pool it took (SMBIOS
    // records among it).
    EXPECT_EQ(platform_.fw.LivePoolBlocks(), blocks) << line;
    EXPECT_EQ(platform_.fw.BadFrees(), 0u) << line;
    return {status, out_.text, err_.text};
  }

 private:
  static EFI_STATUS SetVariable(const CHAR16 *name, const CHAR16 *value) {
    Variables()[reinterpret_cast<const char16_t *>(name)] = reinterpret_cast<const char16_t *>(value);
    return EFI_SUCCESS;
  }
  model::Platform platform_;
  std::unique_ptr<smbios_test::PublishedTable> table_;
  model::DriverImage image_;
  IPMI_TOOL tool_{};
  Sink out_, err_;
  std::string screen_;
  Keyboard keys_;
  MemoryFiles files_;
};

// `ipmi help [group]`'s standard output, run on no platform: the group's
// usage, which a bad argument to one of its commands prints after the error,
// or the whole listing.
inline std::string HelpText(const char *group = nullptr) {
  Sink out;
  IPMI_TOOL tool{};
  tool.Out = &out.iface;
  std::u16string words[] = {u"ipmi", u"help", group != nullptr ? std::u16string(group, group + std::char_traits<char>::length(group)) : u""};
  CHAR16 *argv[] = {reinterpret_cast<CHAR16 *>(words[0].data()),
                    reinterpret_cast<CHAR16 *>(words[1].data()),
                    reinterpret_cast<CHAR16 *>(words[2].data())};
  IpmiToolRun(&tool, group != nullptr ? 3 : 2, argv);
  return out.text;
}

// "3_raw_6_2": the case's index and its command line.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case> &info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char *c = info.param.line; *c != 0; c++) name += std::isalnum(*c) ? *c : '_';
  return name;
}

}  // namespace tool_test
