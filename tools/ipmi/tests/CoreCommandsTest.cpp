// chassis, mc, sel and the IPMI tables on the platform model. The expected
// texts are ipmitool 1.8.19's output for the same BMC answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/ipmi/tables/IpmiTables.h"
#include "ToolRig.h"

namespace {

using model::Bytes;
using namespace tool_test;

// ---- a BMC with a SEL and an SDR repository ----

// Records are numbered from 1 in their order; IDs 0000h and FFFFh are the
// first and the end. Other requests go to the canned answers.
struct LogBmc {
  std::vector<Bytes> sel, sdr;
  Answers others;
  std::vector<Bytes> requests;  // NetFn, Cmd, data

  Bytes Answer(const Bytes &request) {
    uint8_t netfn = request[0] >> 2, cmd = request[1];
    Bytes data(request.begin() + 2, request.end());
    requests.push_back(Bytes{netfn, cmd});
    requests.back().insert(requests.back().end(), data.begin(), data.end());
    Bytes r = {static_cast<uint8_t>((netfn | 1) << 2), cmd};
    auto records = [&](std::vector<Bytes> &log, size_t at) {
      size_t id = data[at] | data[at + 1] << 8;
      if (id == 0) id = 1;
      if (id > log.size()) return Bytes{0xCB};
      uint16_t next = id < log.size() ? id + 1 : 0xFFFF;
      Bytes record = log[id - 1];
      record[0] = id & 0xFF, record[1] = id >> 8;
      Bytes answer = {0x00, static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8)};
      size_t offset = data[at + 2], size = data[at + 3] == 0xFF ? record.size() : data[at + 3];
      answer.insert(answer.end(), record.begin() + offset,
                    record.begin() + std::min(record.size(), offset + size));
      return answer;
    };
    Bytes body;
    bool canned = std::any_of(others.begin(), others.end(), [&](const tool_test::Answer &a) {
      return a.netfn == netfn && a.cmd == cmd;
    });
    if (canned) {
      Bytes answer = Serve(others)(request);
      body.assign(answer.begin() + 2, answer.end());
    } else if (netfn == 0x0A && cmd == 0x40) {
      body = {0x00, 0x51, static_cast<uint8_t>(sel.size()), 0x00, 0x00, 0x30};
      body.insert(body.end(), 8, 0xFF);
      body.push_back(0x0A);
    } else if (netfn == 0x0A && cmd == 0x43) {
      body = records(sel, 2);
    } else if (netfn == 0x0A && (cmd == 0x42 || cmd == 0x22)) {
      body = {0x00, 0x34, 0x12};
    } else if (netfn == 0x0A && cmd == 0x47) {
      bool erase = data == Bytes{0x34, 0x12, 'C', 'L', 'R', 0xAA};
      if (erase) sel.clear();
      body = erase ? Bytes{0x00, 0x01} : Bytes{0xCC};
    } else if (netfn == 0x0A && cmd == 0x23) {
      body = records(sdr, 2);
    } else {
      body = {0xC1};
    }
    r.insert(r.end(), body.begin(), body.end());
    return r;
  }
};

// The SEL: threshold events of sensors with full records, discrete events
// named by compact and event-only records and by none, data 2 details, OEM
// types, OEM records, and the edges of time stamps.
const std::vector<Bytes> kSelRecords = {
    {0x00, 0x00, 0x02, 0xc0, 0xd6, 0x68, 0x69, 0x20, 0x00, 0x04, 0x01, 0x30, 0x01, 0x59, 0x5a,
     0x55},
    {0x00, 0x00, 0x02, 0xc0, 0xd6, 0x68, 0x69, 0x20, 0x00, 0x04, 0x01, 0x30, 0x81, 0x57, 0x40,
     0x50},
    {0x00, 0x00, 0x02, 0xc0, 0xd6, 0x68, 0x69, 0x20, 0x00, 0x04, 0x01, 0x30, 0x01, 0x02, 0x03,
     0x05},
    {0x00, 0x00, 0x02, 0xc0, 0xd6, 0x68, 0x69, 0x20, 0x00, 0x04, 0x02, 0x40, 0x01, 0x59, 0xe0,
     0xd0},
    {0x00, 0x00, 0x02, 0xc0, 0xd6, 0x68, 0x69, 0x20, 0x00, 0x04, 0x07, 0x31, 0x6f, 0x00, 0xff,
     0xff},
    {0x00, 0x00, 0x02, 0xc0, 0xd6, 0x68, 0x69, 0x20, 0x00, 0x04, 0x07, 0x32, 0x6f, 0x00, 0xff,
     0xff},
    {0x00, 0x00, 0x02, 0xc0, 0xd6, 0x68, 0x69, 0x20, 0x00, 0x04, 0x0f, 0x33, 0x6f, 0xc1, 0x13,
     0x00},
    {0x00, 0x00, 0x02, 0xc0, 0xd6, 0x68, 0x69, 0x20, 0x00, 0x04, 0x2b, 0x34, 0x6f, 0x41, 0x09,
     0x00},
    {0x00, 0x00, 0x02, 0xc0, 0xd6, 0x68, 0x69, 0x20, 0x00, 0x04, 0x08, 0x35, 0x6f, 0xc6, 0x02,
     0x00},
    {0x00, 0x00, 0x02, 0xc0, 0xd6, 0x68, 0x69, 0x20, 0x00, 0x04, 0xc0, 0x36, 0x70, 0x00, 0x00,
     0xff},
    {0x00, 0x00, 0xc1, 0xc0, 0xd6, 0x68, 0x69, 0x42, 0x06, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04,
     0x05},
    {0x00, 0x00, 0xe1, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c,
     0x0d},
    {0x00, 0x00, 0x02, 0xff, 0xff, 0xff, 0xff, 0x20, 0x00, 0x04, 0x14, 0x37, 0x6f, 0x00, 0xff,
     0xff},
    {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x04, 0x14, 0x37, 0xef, 0x02, 0xff,
     0xff},
    {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x20, 0x20, 0x00, 0x04, 0x05, 0x38, 0x6f, 0x04, 0xff,
     0xff},
    {0x00, 0x00, 0x02, 0x7e, 0x1a, 0xe1, 0x65, 0x20, 0x00, 0x04, 0x22, 0x39, 0x6f, 0x05, 0xff,
     0xff},
    {0x00, 0x00, 0x02, 0xc0, 0xd6, 0x68, 0x69, 0x21, 0x00, 0x04, 0x01, 0x30, 0x01, 0x59, 0x5a,
     0x55},
    {0x00, 0x00, 0x02, 0xc0, 0xd6, 0x68, 0x69, 0x20, 0x00, 0x04, 0x01, 0x3a, 0x01, 0x59, 0xf0,
     0x55},
    {0x00, 0x00, 0x02, 0xc0, 0xd6, 0x68, 0x69, 0x20, 0x00, 0x04, 0x0f, 0x33, 0x6f, 0x00, 0x13,
     0x00},
};

// CPU Temp (30h) and 12V (40h, M 63, R -3): full records; CPU Status (31h)
// compact; Inlet Delta (3Ah) signed, in percent; BIOS Progress (33h) event-only.
const std::vector<Bytes> kSdrRecords = {
    {0x00, 0x00, 0x51, 0x01, 0x33, 0x20, 0x00, 0x30, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01,
     0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x07, 0x28, 0x50, 0x0a, 0xff, 0x00, 0x5a, 0x55, 0x50, 0x00, 0x05, 0x0a,
     0x02, 0x02, 0x00, 0x00, 0x00, 0xc8, 0x43, 0x50, 0x55, 0x20, 0x54, 0x65, 0x6d, 0x70},
    {0x00, 0x00, 0x51, 0x01, 0x2e, 0x20, 0x00, 0x40, 0x03, 0x01, 0x7f, 0x68, 0x02,
     0x01, 0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x00, 0x04, 0x00, 0x00, 0x3f, 0x00,
     0x00, 0x00, 0x00, 0xd0, 0x07, 0x28, 0x50, 0x0a, 0xff, 0x00, 0x5a, 0x55, 0x50,
     0x00, 0x05, 0x0a, 0x02, 0x02, 0x00, 0x00, 0x00, 0xc3, 0x31, 0x32, 0x56},
    {0x00, 0x00, 0x51, 0x02, 0x25, 0x20, 0x00, 0x31, 0x03, 0x01, 0x63, 0x40, 0x07, 0x6f,
     0xff, 0x7f, 0xff, 0x7f, 0xff, 0x7f, 0xc0, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0xca, 0x43, 0x50, 0x55, 0x20, 0x53, 0x74, 0x61, 0x74, 0x75, 0x73},
    {0x00, 0x00, 0x51, 0x01, 0x36, 0x20, 0x00, 0x3a, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01, 0x95,
     0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x81, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x07, 0x28, 0x50, 0x0a, 0xff, 0x00, 0x5a, 0x55, 0x50, 0x00, 0x05, 0x0a, 0x02, 0x02, 0x00,
     0x00, 0x00, 0xcb, 0x49, 0x6e, 0x6c, 0x65, 0x74, 0x20, 0x44, 0x65, 0x6c, 0x74, 0x61},
    {0x00, 0x00, 0x51, 0x03, 0x19, 0x20, 0x00, 0x33, 0x22, 0x01, 0x0f, 0x6f, 0x00, 0x00, 0x00,
     0x00, 0xcd, 0x42, 0x49, 0x4f, 0x53, 0x20, 0x50, 0x72, 0x6f, 0x67, 0x72, 0x65, 0x73, 0x73},
};

// ipmitool 1.8.19's sel list and sel elist for this log.
const char kSelList[] =
    "   1 | 01/15/26 | 12:00:00 UTC | Temperature #0x30 | Upper Critical going high | Asserted\n"
    "   2 | 01/15/26 | 12:00:00 UTC | Temperature #0x30 | Upper Non-critical going high | "
    "Deasserted\n"
    "   3 | 01/15/26 | 12:00:00 UTC | Temperature #0x30 | Lower Critical going low  | Asserted\n"
    "   4 | 01/15/26 | 12:00:00 UTC | Voltage #0x40 | Upper Critical going high | Asserted\n"
    "   5 | 01/15/26 | 12:00:00 UTC | Processor #0x31 | IERR | Asserted\n"
    "   6 | 01/15/26 | 12:00:00 UTC | Processor #0x32 | IERR | Asserted\n"
    "   7 | 01/15/26 | 12:00:00 UTC | System Firmwares #0x33 | System boot initiated | Asserted\n"
    "   8 | 01/15/26 | 12:00:00 UTC | Version Change #0x34 | Firmware or software change detected, "
    "BIOS/EFI change | Asserted\n"
    "   9 | 01/15/26 | 12:00:00 UTC | Power Supply #0x35 | Config Error: Processor Missing | "
    "Asserted\n"
    "   a | 01/15/26 | 12:00:00 UTC | Unknown #0x36 |  | Asserted\n"
    "   b | 01/15/26 | 12:00:00 UTC | OEM record c1 | 000642 | 000102030405\n"
    "   c | OEM record e1 | 0102030405060708090a0b0c0d\n"
    "   d | Unspecified | Unspecified | Button #0x37 | Power Button pressed | Asserted\n"
    "   e |  Pre-Init  |0000000000| Button #0x37 | Reset Button pressed | Deasserted\n"
    "   f | 01/05/87 | 18:48:32 GMT | Physical Security #0x38 | System unplugged from LAN | "
    "Asserted\n"
    "  10 | 02/29/24 | 23:59:58 UTC | System ACPI Power State #0x39 | S5/G2: soft-off | Asserted\n"
    "  11 | 01/15/26 | 12:00:00 UTC | Temperature #0x30 | Upper Critical going high | Asserted\n"
    "  12 | 01/15/26 | 12:00:00 UTC | Temperature #0x3a | Upper Critical going high | Asserted\n"
    "  13 | 01/15/26 | 12:00:00 UTC | System Firmwares #0x33 | Unknown Error | Asserted\n";
const char kSelElist[] =
    "   1 | 01/15/26 | 12:00:00 UTC | Temperature CPU Temp | Upper Critical going high | Asserted "
    "| Reading 90 > Threshold 85 degrees C\n"
    "   2 | 01/15/26 | 12:00:00 UTC | Temperature CPU Temp | Upper Non-critical going high | "
    "Deasserted | Reading 64 < Threshold 80 degrees C\n"
    "   3 | 01/15/26 | 12:00:00 UTC | Temperature CPU Temp | Lower Critical going low  | Asserted "
    "| Reading 0\n"
    "   4 | 01/15/26 | 12:00:00 UTC | Voltage 12V | Upper Critical going high | Asserted | Reading "
    "14.11 > Threshold 13.10 Volts\n"
    "   5 | 01/15/26 | 12:00:00 UTC | Processor CPU Status | IERR | Asserted\n"
    "   6 | 01/15/26 | 12:00:00 UTC | Processor #0x32 | IERR | Asserted\n"
    "   7 | 01/15/26 | 12:00:00 UTC | System Firmwares BIOS Progress | System boot initiated | "
    "Asserted\n"
    "   8 | 01/15/26 | 12:00:00 UTC | Version Change #0x34 | Firmware or software change detected, "
    "BIOS/EFI change | Asserted\n"
    "   9 | 01/15/26 | 12:00:00 UTC | Power Supply #0x35 | Config Error: Processor Missing | "
    "Asserted\n"
    "   a | 01/15/26 | 12:00:00 UTC | Unknown #0x36 |  | Asserted\n"
    "   b | 01/15/26 | 12:00:00 UTC | OEM record c1 | 000642 | 000102030405\n"
    "   c | OEM record e1 | 0102030405060708090a0b0c0d\n"
    "   d | Unspecified | Unspecified | Button #0x37 | Power Button pressed | Asserted\n"
    "   e |  Pre-Init  |0000000000| Button #0x37 | Reset Button pressed | Deasserted\n"
    "   f | 01/05/87 | 18:48:32 GMT | Physical Security #0x38 | System unplugged from LAN | "
    "Asserted\n"
    "  10 | 02/29/24 | 23:59:58 UTC | System ACPI Power State #0x39 | S5/G2: soft-off | Asserted\n"
    "  11 | 01/15/26 | 12:00:00 UTC | Temperature #0x30 | Upper Critical going high | Asserted\n"
    "  12 | 01/15/26 | 12:00:00 UTC | Temperature Inlet Delta | Upper Critical going high | "
    "Asserted | Reading -16 > Threshold 85 % degrees C\n"
    "  13 | 01/15/26 | 12:00:00 UTC | System Firmwares BIOS Progress | Unknown Error | Asserted\n";

TEST(SelListing, ShowsEveryRecordAsIpmitoolDoes) {
  for (auto [line, want] : {std::pair{"sel list", kSelList}, std::pair{"sel elist", kSelElist}}) {
    ToolRig rig;
    LogBmc bmc{kSelRecords, kSdrRecords};
    rig.bmc().SetHandler([&](const Bytes &q) { return bmc.Answer(q); });
    Result r = rig.Run(line);
    EXPECT_EQ(r.status, EFI_SUCCESS) << line;
    EXPECT_EQ(r.out, want) << line;
    EXPECT_EQ(r.err, "") << line;
  }
}

TEST(SelListing, WithoutAnSdrRepositoryTheSensorsGoByNumber) {
  ToolRig rig;
  LogBmc bmc{kSelRecords, {}};
  rig.bmc().SetHandler([&](const Bytes &q) { return bmc.Answer(q); });
  Result r = rig.Run("sel elist");
  EXPECT_EQ(r.status, EFI_SUCCESS);
  EXPECT_EQ(r.out, kSelList);
  EXPECT_EQ(r.err, "");
}

TEST(SelListing, AKeyEndsItWithAborted) {
  ToolRig rig;
  LogBmc bmc{kSelRecords, kSdrRecords};
  rig.bmc().SetHandler([&](const Bytes &q) { return bmc.Answer(q); });
  rig.PressKeyAfterMs(0);
  Result r = rig.Run("sel list");
  EXPECT_EQ(r.status, EFI_ABORTED);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ipmi: sel list: stopped by a key press: EFI_ABORTED\n");
}

TEST(SelClear, ReservesThenErasesAndTheLogIsEmpty) {
  ToolRig rig;
  LogBmc bmc{kSelRecords, {}};
  rig.bmc().SetHandler([&](const Bytes &q) { return bmc.Answer(q); });
  Result r = rig.Run("sel clear");
  EXPECT_EQ(r.status, EFI_SUCCESS);
  EXPECT_EQ(r.out, "Clearing SEL.  Please allow a few seconds to erase.\n");
  EXPECT_EQ(bmc.requests,
            (std::vector<Bytes>{{0x0A, 0x42}, {0x0A, 0x47, 0x34, 0x12, 'C', 'L', 'R', 0xAA}}));
  Result after = rig.Run("sel list");
  EXPECT_EQ(after.out, "");
  EXPECT_EQ(after.err, "SEL has no entries\n");
}

// ---- event texts ----

struct EventCase {
  uint8_t event_type, sensor_type, data1, data2;
  std::string text;
};

const EventCase kEvents[] = {
    {0x01, 0x01, 0x00, 0xFF, "Lower Non-critical going low "},
    {0x01, 0x04, 0x5B, 0x10, "Upper Non-recoverable going high"},
    {0x01, 0x01, 0x0C, 0xFF, ""},
    {0x07, 0x02, 0x08, 0xFF, "Informational"},
    {0x0C, 0x02, 0x03, 0xFF, "D3 Power State"},
    {0x0C, 0x02, 0x04, 0xFF, ""},
    {0x6F, 0x07, 0x0C, 0xFF, "Correctable machine check error"},
    {0x6F, 0x22, 0x0E, 0xFF, "Unknown"},
    {0x6F, 0x23, 0x04, 0xFF, "reserved"},
    {0x6F, 0x01, 0x00, 0xFF, ""},
    {0x6F, 0x2D, 0x00, 0xFF, ""},
    {0x70, 0x07, 0x00, 0xFF, ""},
    // Data 2 names the detail only where data 1 bits 7:6 say it extends the event.
    {0x6F, 0x0F, 0xC0, 0x0D, "CPU speed mismatch failure"},
    {0x6F, 0x0F, 0xC0, 0x0E, "Unknown Error"},
    {0x6F, 0x0F, 0x00, 0x01, "Unknown Error"},
    {0x6F, 0x0F, 0x82, 0x19, "Primary CPU initialization"},
    {0x6F, 0x0F, 0xC1, 0x1A, "Unknown Hang"},
    {0x6F, 0x08, 0xC6, 0x04, "Config Error: Voltage Rating Mismatch"},
    {0x6F, 0x08, 0xC6, 0x05, "Config Error"},
    {0x6F, 0x2B, 0x41, 0x00, "Firmware or software change detected"},
    {0x6F, 0x2B, 0xC7, 0x17, "Firmware or software change success, board/FRU HW conf change"},
    {0x6F, 0x2B, 0x01, 0x17, ""},
    {0x6F, 0x2B, 0x41, 0x18, ""},
};

TEST(IpmiEventText, NamesOffsetsAsIpmitoolDoes) {
  for (const EventCase &c : kEvents) {
    IPMI_EVENT_TEXT t = IpmiEventText(c.event_type, c.sensor_type, c.data1, c.data2);
    EXPECT_EQ(std::string(t.Text) + t.Joiner + t.Detail, c.text)
        << std::hex << int(c.event_type) << " " << int(c.sensor_type) << " " << int(c.data1) << " "
        << int(c.data2);
  }
}

TEST(IpmiTables, NameTypesUnitsAndCompletionCodes) {
  EXPECT_STREQ(IpmiSensorTypeText(0x00), "reserved");
  EXPECT_STREQ(IpmiSensorTypeText(0x0F), "System Firmwares");
  EXPECT_STREQ(IpmiSensorTypeText(0x2C), "FRU State");
  EXPECT_STREQ(IpmiSensorTypeText(0x2D), "Unknown");
  EXPECT_STREQ(IpmiUnitText(0), "unspecified");
  EXPECT_STREQ(IpmiUnitText(18), "RPM");
  EXPECT_STREQ(IpmiUnitText(92), "grams");
  EXPECT_STREQ(IpmiUnitText(93), "unknown");
  EXPECT_STREQ(IpmiEventReadingTypeText(0x01), "Threshold");
  EXPECT_STREQ(IpmiEventReadingTypeText(0x6F), "Sensor-specific");
  EXPECT_STREQ(IpmiEventReadingTypeText(0x75), "OEM");
  EXPECT_STREQ(ToolCompletionCodeText(0xC1), "Invalid Command");
  EXPECT_STREQ(ToolCompletionCodeText(0x80), "Command-specific completion code");
}

// ---- command lines, their requests and their output ----

struct CommandCase {
  const char *line;
  Answers bmc;
  EFI_STATUS status;
  const char *out;
  std::string err;
  std::vector<Bytes> requests;  // NetFn, Cmd, data, in order; empty: not checked
};

const Answers kAll = {{0x00, 0x02, {}, {0x00}}, {0x00, 0x04, {}, {0x00}}, {0x00, 0x08, {}, {0x00}}};

const std::string kMcUsage = HelpText("mc");
const std::string kChassisUsage = HelpText("chassis");

const std::vector<Bytes> Boot(uint8_t data1, uint8_t data2) {
  return {{0x00, 0x08, 0x00, 0x01},
          {0x00, 0x08, 0x04, 0x01, 0x01},
          {0x00, 0x08, 0x05, data1, data2, 0x00, 0x00, 0x00},
          {0x00, 0x08, 0x00, 0x02},
          {0x00, 0x08, 0x00, 0x00}};
}

const CommandCase kCommands[] = {
    // chassis power
    {"chassis power status",
     {{0x00, 0x01, {}, {0x00, 0x01, 0x00, 0x00}}},
     EFI_SUCCESS,
     "Chassis Power is on\n",
     "",
     {{0x00, 0x01}}},
    {"chassis power status",
     {{0x00, 0x01, {}, {0x00, 0x00, 0x00, 0x00}}},
     EFI_SUCCESS,
     "Chassis Power is off\n",
     ""},
    {"chassis power on",
     kAll,
     EFI_SUCCESS,
     "Chassis Power Control: Up/On\n",
     "",
     {{0x00, 0x02, 0x01}}},
    {"chassis power off",
     kAll,
     EFI_SUCCESS,
     "Chassis Power Control: Down/Off\n",
     "",
     {{0x00, 0x02, 0x00}}},
    {"chassis power cycle",
     kAll,
     EFI_SUCCESS,
     "Chassis Power Control: Cycle\n",
     "",
     {{0x00, 0x02, 0x02}}},
    {"chassis power reset",
     kAll,
     EFI_SUCCESS,
     "Chassis Power Control: Reset\n",
     "",
     {{0x00, 0x02, 0x03}}},
    {"chassis power SOFT",
     kAll,
     EFI_SUCCESS,
     "Chassis Power Control: Soft\n",
     "",
     {{0x00, 0x02, 0x05}}},
    {"chassis power on",
     {},
     EFI_DEVICE_ERROR,
     "",
     "ipmi: Chassis Control: completion code c1h (Invalid Command): EFI_DEVICE_ERROR\n"},
    {"chassis power diag", kAll, EFI_INVALID_PARAMETER, "",
     "ipmi: power status, on, off, cycle, reset or soft, not 'diag'\n" + kChassisUsage},
    {"chassis power", kAll, EFI_INVALID_PARAMETER, "", "ipmi: too few arguments\n" + kChassisUsage},
    // chassis identify
    {"chassis identify",
     kAll,
     EFI_SUCCESS,
     "Chassis identify interval: default (15 seconds)\n",
     "",
     {{0x00, 0x04}}},
    {"chassis identify force",
     kAll,
     EFI_SUCCESS,
     "Chassis identify interval: indefinite\n",
     "",
     {{0x00, 0x04, 0x00, 0x01}}},
    {"chassis identify 0",
     kAll,
     EFI_SUCCESS,
     "Chassis identify interval: off\n",
     "",
     {{0x00, 0x04, 0x00}}},
    {"chassis identify 0xff",
     kAll,
     EFI_SUCCESS,
     "Chassis identify interval: 255 seconds\n",
     "",
     {{0x00, 0x04, 0xFF}}},
    {"chassis identify 256", kAll, EFI_INVALID_PARAMETER, "",
     "ipmi: the interval in seconds must be a number up to 255 (0xff), not '256'\n" +
         kChassisUsage},
    // chassis bootdev: the request bytes ipmitool sends
    {"chassis bootdev pxe", kAll, EFI_SUCCESS, "Set Boot Device to pxe\n", "", Boot(0x80, 0x04)},
    {"chassis bootdev disk clear-cmos=yes", kAll, EFI_SUCCESS, "Set Boot Device to disk\n", "",
     Boot(0x80, 0x88)},
    {"chassis bootdev cdrom options=persistent,efiboot", kAll, EFI_SUCCESS,
     "Set Boot Device to cdrom\n", "", Boot(0xE0, 0x14)},
    {"chassis bootdev bios clear-cmos=yes options=persistent", kAll, EFI_SUCCESS,
     "Set Boot Device to bios\n", "", Boot(0xC0, 0x98)},
    {"chassis bootdev safe options=efiboot", kAll, EFI_SUCCESS, "Set Boot Device to safe\n", "",
     Boot(0xA0, 0x0C)},
    {"chassis bootdev diag options=clear-cmos", kAll, EFI_SUCCESS, "Set Boot Device to diag\n", "",
     Boot(0x80, 0x90)},
    {"chassis bootdev floppy clear-cmos=no", kAll, EFI_SUCCESS, "Set Boot Device to floppy\n", "",
     Boot(0x80, 0x3C)},
    // Without set-in-progress: no commit; a refused acknowledge is named.
    {"chassis bootdev pxe",
     {{0x00, 0x08, {0x00}, {0xC1}}, {0x00, 0x08, {0x04}, {0xC1}}, {0x00, 0x08, {0x05}, {0x00}}},
     EFI_DEVICE_ERROR,
     "Set Boot Device to pxe\n",
     "ipmi: Set System Boot Options parameter 4: completion code c1h (Invalid Command): "
     "EFI_DEVICE_ERROR\n",
     {{0x00, 0x08, 0x00, 0x01},
      {0x00, 0x08, 0x04, 0x01, 0x01},
      {0x00, 0x08, 0x05, 0x80, 0x04, 0, 0, 0}}},
    // Refused flags: set complete, no commit.
    {"chassis bootdev pxe",
     {{0x00, 0x08, {0x05}, {0xCC}}, {0x00, 0x08, {}, {0x00}}},
     EFI_DEVICE_ERROR,
     "",
     "ipmi: Set System Boot Options parameter 5: completion code cch (Invalid data field in "
     "Request): EFI_DEVICE_ERROR\n",
     {{0x00, 0x08, 0x00, 0x01},
      {0x00, 0x08, 0x04, 0x01, 0x01},
      {0x00, 0x08, 0x05, 0x80, 0x04, 0, 0, 0},
      {0x00, 0x08, 0x00, 0x00}}},
    {"chassis bootdev usb", kAll, EFI_INVALID_PARAMETER, "",
     "ipmi: boot device none, pxe, disk, safe, diag, cdrom, bios or floppy, not 'usb'\n" +
         kChassisUsage},
    {"chassis bootdev pxe options=persistent,lockkbd", kAll, EFI_INVALID_PARAMETER, "",
     "ipmi: options are persistent, efiboot and clear-cmos, not 'options=persistent,lockkbd'\n" +
         kChassisUsage},
    {"chassis bootdev pxe clear-cmos", kAll, EFI_INVALID_PARAMETER, "",
     "ipmi: unexpected argument 'clear-cmos'\n" + kChassisUsage},
    // mc reset
    {"mc reset warm",
     {{0x06, 0x03, {}, {0x00}}},
     EFI_SUCCESS,
     "Sent warm reset command to MC\n",
     "",
     {{0x06, 0x03}}},
    {"mc reset cold",
     {{0x06, 0x02, {}, {0x00}}},
     EFI_SUCCESS,
     "Sent cold reset command to MC\n",
     "",
     {{0x06, 0x02}}},
    {"mc reset warm",
     {},
     EFI_DEVICE_ERROR,
     "",
     "ipmi: Warm Reset: completion code c1h (Invalid Command): EFI_DEVICE_ERROR\n"},
    {"mc reset hot",
     {},
     EFI_INVALID_PARAMETER,
     "",
     "ipmi: reset warm or cold, not 'hot'\n" + kMcUsage},
    // mc selftest: ipmitool's texts, and a status that says whether it passed
    {"mc selftest", {{0x06, 0x04, {}, {0x00, 0x55, 0x00}}}, EFI_SUCCESS, "Selftest: passed\n", ""},
    {"mc selftest",
     {{0x06, 0x04, {}, {0x00, 0x56, 0x00}}},
     EFI_DEVICE_ERROR,
     "Selftest: not implemented\n",
     ""},
    {"mc selftest",
     {{0x06, 0x04, {}, {0x00, 0x57, 0xC1}}},
     EFI_DEVICE_ERROR,
     "Selftest: device corrupted\n"
     " -> SEL device not accessible\n"
     " -> SDR repository not accessible\n"
     "controller operational firmware corrupted\n",
     ""},
    {"mc selftest",
     {{0x06, 0x04, {}, {0x00, 0x57, 0x3E}}},
     EFI_DEVICE_ERROR,
     "Selftest: device corrupted\n"
     "FRU device not accessible\n"
     "IPMB signal lines do not respond\n"
     "SDR repository empty\n"
     "Internal Use Area corrupted\n"
     "Controller update boot block corrupted\n",
     ""},
    {"mc selftest",
     {{0x06, 0x04, {}, {0x00, 0x58, 0x12}}},
     EFI_DEVICE_ERROR,
     "Selftest     : fatal error\nFailure code : 12\n",
     ""},
    {"mc selftest",
     {{0x06, 0x04, {}, {0x00, 0x5F, 0xAB}}},
     EFI_SUCCESS,
     "Selftest     : device specific (5Fh)\nFailure code : ABh\n",
     ""},
    {"mc selftest",
     {{0x06, 0x04, {}, {0x00, 0xFF, 0x00}}},
     EFI_DEVICE_ERROR,
     "Selftest: N/A\n",
     ""},
    {"mc selftest",
     {{0x06, 0x04, {}, {0x00, 0x55}}},
     EFI_PROTOCOL_ERROR,
     "",
     "ipmi: Get Self Test Results: 1 response data bytes, 2 expected: EFI_PROTOCOL_ERROR\n"},
    // mc watchdog
    {"mc watchdog get",
     {{0x06, 0x25, {}, {0x00, 0x44, 0x31, 0x0A, 0x3F, 0x2C, 0x01, 0x10, 0x00}}},
     EFI_SUCCESS,
     "Watchdog Timer Use:     SMS/OS (0x44)\n"
     "Watchdog Timer Is:      Started/Running\n"
     "Watchdog Timer Logging: On\n"
     "Watchdog Timer Action:  Hard Reset (0x31)\n"
     "Pre-timeout interrupt:  Messaging\n"
     "Pre-timeout interval:   10 seconds\n"
     "Timer Expiration Flags: (0x3f)\n"
     "                        * Reserved\n"
     "                        * BIOS FRB2\n"
     "                        * BIOS/POST\n"
     "                        * OS Load\n"
     "                        * SMS/OS\n"
     "                        * OEM\n"
     "Initial Countdown:      30.0 sec\n"
     "Present Countdown:      1.6 sec\n",
     ""},
    {"mc watchdog get",
     {{0x06, 0x25, {}, {0x00, 0x81, 0x01, 0x05, 0x02, 0x64, 0x00, 0xE8, 0x03}}},
     EFI_SUCCESS,
     "Watchdog Timer Use:     BIOS FRB2 (0x81)\n"
     "Watchdog Timer Is:      Stopped\n"
     "Watchdog Timer Logging: Off\n"
     "Watchdog Timer Action:  Hard Reset (0x01)\n"
     "Pre-timeout interrupt:  None\n"
     "Pre-timeout interval:   5 seconds\n"
     "Timer Expiration Flags: (0x02)\n"
     "                        * BIOS FRB2\n"
     "Initial Countdown:      10.0 sec\n"
     "Present Countdown:      100.0 sec\n",
     ""},
    {"mc watchdog get",
     {{0x06, 0x25, {}, {0x00, 0x42, 0x12, 0x00, 0x04, 0xFF, 0xFF, 0x01, 0x00}}},
     EFI_SUCCESS,
     "Watchdog Timer Use:     BIOS/POST (0x42)\n"
     "Watchdog Timer Is:      Started/Running\n"
     "Watchdog Timer Logging: On\n"
     "Watchdog Timer Action:  Power Down (0x12)\n"
     "Pre-timeout interrupt:  SMI\n"
     "Pre-timeout interval:   0 seconds\n"
     "Timer Expiration Flags: (0x04)\n"
     "                        * BIOS/POST\n"
     "Initial Countdown:      6553.5 sec\n"
     "Present Countdown:      0.1 sec\n",
     ""},
    {"mc watchdog get",
     {{0x06, 0x25, {}, {0x00, 0x07, 0x47, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}},
     EFI_SUCCESS,
     "Watchdog Timer Use:     Reserved (0x07)\n"
     "Watchdog Timer Is:      Stopped\n"
     "Watchdog Timer Logging: On\n"
     "Watchdog Timer Action:  Reserved (0x47)\n"
     "Pre-timeout interrupt:  Reserved\n"
     "Pre-timeout interval:   0 seconds\n"
     "Timer Expiration Flags: None (0x00)\n"
     "Initial Countdown:      0.0 sec\n"
     "Present Countdown:      0.0 sec\n",
     ""},
    // A short answer: the lines of the bytes it holds, then it is named.
    {"mc watchdog get",
     {{0x06, 0x25, {}, {0x00, 0x03, 0x23, 0x00, 0x08}}},
     EFI_PROTOCOL_ERROR,
     "Watchdog Timer Use:     OS Load (0x03)\n"
     "Watchdog Timer Is:      Stopped\n"
     "Watchdog Timer Logging: On\n"
     "Watchdog Timer Action:  Power Cycle (0x23)\n"
     "Pre-timeout interrupt:  NMI/Diagnostic\n"
     "Pre-timeout interval:   0 seconds\n"
     "Timer Expiration Flags: (0x08)\n"
     "                        * OS Load\n",
     "ipmi: Get Watchdog Timer: 4 response data bytes, 8 expected: EFI_PROTOCOL_ERROR\n"},
    // ipmi_sim's answer before the timer is set: no present countdown.
    {"mc watchdog get",
     {{0x06, 0x25, {}, {0x00, 0x04, 0x00, 0x00, 0x00, 0xB8, 0x0B}}},
     EFI_PROTOCOL_ERROR,
     "Watchdog Timer Use:     SMS/OS (0x04)\n"
     "Watchdog Timer Is:      Stopped\n"
     "Watchdog Timer Logging: On\n"
     "Watchdog Timer Action:  No action (0x00)\n"
     "Pre-timeout interrupt:  None\n"
     "Pre-timeout interval:   0 seconds\n"
     "Timer Expiration Flags: None (0x00)\n"
     "Initial Countdown:      300.0 sec\n",
     "ipmi: Get Watchdog Timer: 6 response data bytes, 8 expected: EFI_PROTOCOL_ERROR\n"},
    {"mc watchdog off",
     {{0x06, 0x24, {}, {0x00}}},
     EFI_SUCCESS,
     "Watchdog Timer Shutoff successful -- timer stopped\n",
     "",
     {{0x06, 0x24, 0x04, 0x00, 0x00, 0x10, 0xB8, 0x0B}}},
    {"mc watchdog reset",
     {{0x06, 0x22, {}, {0x00}}},
     EFI_SUCCESS,
     "IPMI Watchdog Timer Reset -  countdown restarted!\n",
     "",
     {{0x06, 0x22}}},
    {"mc watchdog reset",
     {{0x06, 0x22, {}, {0x80}}},
     EFI_DEVICE_ERROR,
     "",
     "ipmi: Reset Watchdog Timer: completion code 80h (Command-specific completion code): "
     "EFI_DEVICE_ERROR\n"},
    {"mc watchdog set",
     {},
     EFI_INVALID_PARAMETER,
     "",
     "ipmi: watchdog get, off or reset, not 'set'\n" + kMcUsage},
    // mc getenables
    {"mc getenables",
     {{0x06, 0x2F, {}, {0x00, 0x0D}}},
     EFI_SUCCESS,
     "Receive Message Queue Interrupt          : enabled\n"
     "Event Message Buffer Full Interrupt      : disabled\n"
     "Event Message Buffer                     : enabled\n"
     "System Event Logging                     : enabled\n"
     "OEM 0                                    : disabled\n"
     "OEM 1                                    : disabled\n"
     "OEM 2                                    : disabled\n",
     ""},
    {"mc getenables",
     {{0x06, 0x2F, {}, {0x00, 0xE2}}},
     EFI_SUCCESS,
     "Receive Message Queue Interrupt          : disabled\n"
     "Event Message Buffer Full Interrupt      : enabled\n"
     "Event Message Buffer                     : disabled\n"
     "System Event Logging                     : disabled\n"
     "OEM 0                                    : enabled\n"
     "OEM 1                                    : enabled\n"
     "OEM 2                                    : enabled\n",
     ""},
    {"mc bogus", {}, EFI_INVALID_PARAMETER, "", "ipmi: unknown command 'mc bogus'\n" + kMcUsage},
};

class Command : public ::testing::TestWithParam<CommandCase> {};

TEST_P(Command, SendsWhatIpmitoolSendsAndPrintsWhatItPrints) {
  const CommandCase &c = GetParam();
  ToolRig rig;
  LogBmc bmc{{}, {}, c.bmc};
  rig.bmc().SetHandler([&](const Bytes &q) { return bmc.Answer(q); });
  Result r = rig.Run(c.line);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  if (!c.requests.empty()) EXPECT_EQ(bmc.requests, c.requests);
}

// sel info's time stamps: calendar time, seconds since the BMC started
// (under and over a day), and none.
struct SelTimeCase {
  uint32_t add, del;
  const char *add_text, *del_text;
};

const SelTimeCase kSelTimes[] = {
    {0x6968D6C0, 0x00000000, "01/15/26 12:00:00 UTC", "Not Available"},
    {0x000002F3, 0xFFFFFFFF, "S+ 00:12:35", "Not Available"},
    {0x00015F90, 0x1FFFFFFF, "S+ 70/002 01:00:00", "S+ 87/005 18:48:31"},
};

TEST(SelInfo, ShowsTheLogAndItsTimesAsIpmitoolDoes) {
  for (const SelTimeCase &c : kSelTimes) {
    Bytes info = {0x00, 0x51, 0x03, 0x00, 0x00, 0x08};
    for (uint32_t t : {c.add, c.del}) {
      for (int shift = 0; shift < 32; shift += 8) info.push_back(static_cast<uint8_t>(t >> shift));
    }
    info.push_back(0x0A);
    ToolRig rig;
    rig.bmc().SetHandler(Serve({{0x0A, 0x40, {}, info}}));
    Result r = rig.Run("sel info");
    EXPECT_EQ(r.status, EFI_SUCCESS);
    EXPECT_EQ(r.out, std::string("SEL Information\n"
                                 "Version          : 1.5 (v1.5, v2 compliant)\n"
                                 "Entries          : 3\n"
                                 "Free Space       : 2048 bytes\n"
                                 "Percent Used     : 2%\n"
                                 "Last Add Time    : ") +
                         c.add_text + "\nLast Del Time    : " + c.del_text +
                         "\nOverflow         : false\nSupported Cmds   : 'Delete' 'Reserve'\n");
  }
}

void PrintTo(const CommandCase &c, std::ostream *os) { *os << "ipmi " << c.line; }

INSTANTIATE_TEST_SUITE_P(Lines, Command, ::testing::ValuesIn(kCommands), CaseName<CommandCase>);

}  // namespace
