// sel get and sensor get against a model of ipmi_sim with the provisioning
// tests' configuration (tools/ipmi/tests/openipmi): its SDR repository in
// pieces of at most 32 bytes, its sensors' answers and its SEL, as ipmi_sim
// gave them. The expected texts are what ipmitool printed for the same
// simulator over LAN.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ToolRig.h"

namespace {

using model::Bytes;
using tool_test::CaseName;
using tool_test::Result;
using tool_test::ToolRig;

// bmc.emu's main_sdr_add records, in its order.
const std::vector<Bytes> kSimRecords = {
    {0x01, 0x00, 0x51, 0x01, 0x33, 0x20, 0x00, 0x01, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01, 0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x80, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7f, 0x80, 0x5f, 0x5a, 0x55, 0x00, 0x03, 0x05, 0x02, 0x02, 0x00, 0x00, 0x00, 0xc8, 0x43, 0x50, 0x55, 0x20, 0x54, 0x65, 0x6d, 0x70},
    {0x02, 0x00, 0x51, 0x01, 0x2e, 0x20, 0x00, 0x02, 0x07, 0x01, 0x7f, 0x68, 0x02, 0x01, 0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x00, 0x04, 0x00, 0x00, 0x3b, 0x00, 0x0a, 0x00, 0x00, 0xd1, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0xe1, 0xdc, 0xd7, 0xaf, 0xb4, 0xb9, 0x01, 0x01, 0x00, 0x00, 0x00, 0xc3, 0x31, 0x32, 0x56},
    {0x03, 0x00, 0x51, 0x01, 0x2f, 0x20, 0x00, 0x03, 0x1d, 0x01, 0x7f, 0x68, 0x04, 0x01, 0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x00, 0x12, 0x00, 0x00, 0x3c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0xfa, 0xdc, 0xc8, 0x14, 0x1e, 0x32, 0x01, 0x01, 0x00, 0x00, 0x00, 0xc4, 0x46, 0x41, 0x4e, 0x31},
    {0x04, 0x00, 0x51, 0x01, 0x36, 0x20, 0x00, 0x04, 0x0a, 0x01, 0x7f, 0x40, 0x08, 0x6f, 0x03, 0x00, 0x03, 0x00, 0x03, 0x00, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xcb, 0x50, 0x53, 0x55, 0x31, 0x20, 0x53, 0x74, 0x61, 0x74, 0x75, 0x73},
    {0x05, 0x00, 0x51, 0x02, 0x28, 0x20, 0x00, 0x05, 0x03, 0x01, 0x67, 0x40, 0x07, 0x6f, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0xc0, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xcd, 0x43, 0x50, 0x55, 0x31, 0x20, 0x50, 0x72, 0x65, 0x73, 0x65, 0x6e, 0x63, 0x65},
    {0x10, 0x00, 0x51, 0x01, 0x35, 0x20, 0x00, 0x40, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01, 0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x80, 0x01, 0x00, 0x00, 0x01, 0x00, 0xf6, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x64, 0x5a, 0x50, 0xf0, 0xf6, 0xfb, 0x00, 0x00, 0x00, 0x00, 0x00, 0xca, 0x49, 0x6e, 0x6c, 0x65, 0x74, 0x20, 0x54, 0x65, 0x6d, 0x70},
    {0x11, 0x00, 0x51, 0x01, 0x36, 0x20, 0x00, 0x41, 0x03, 0x01, 0x7f, 0x68, 0x0b, 0x01, 0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x00, 0x11, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0xe0, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xcb, 0x41, 0x69, 0x72, 0x66, 0x6c, 0x6f, 0x77, 0x20, 0x4c, 0x6f, 0x67},
    {0x12, 0x00, 0x51, 0x01, 0x33, 0x20, 0x00, 0x42, 0x03, 0x01, 0x7f, 0x68, 0x02, 0x01, 0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x40, 0x04, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xf0, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc8, 0x41, 0x75, 0x78, 0x20, 0x4f, 0x6e, 0x65, 0x73},
    {0x13, 0x00, 0x51, 0x01, 0x34, 0x20, 0x00, 0x43, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01, 0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x00, 0x01, 0x00, 0x70, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc9, 0x4e, 0x6f, 0x6e, 0x6c, 0x69, 0x6e, 0x65, 0x61, 0x72},
    {0x14, 0x00, 0x51, 0x01, 0x33, 0x20, 0x00, 0x44, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01, 0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0xc0, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x09, 0x08, 0x07, 0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc8, 0x52, 0x61, 0x77, 0x20, 0x4f, 0x6e, 0x6c, 0x79},
    {0x15, 0x00, 0x51, 0x01, 0x33, 0x20, 0x00, 0x45, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01, 0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x5a, 0x50, 0x46, 0x0a, 0x14, 0x1e, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc8, 0x53, 0x63, 0x61, 0x6e, 0x20, 0x4f, 0x66, 0x66},
    {0x16, 0x00, 0x51, 0x01, 0x31, 0x20, 0x00, 0x46, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01, 0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc6, 0x41, 0x62, 0x73, 0x65, 0x6e, 0x74},
    {0x17, 0x00, 0x51, 0x02, 0x26, 0x20, 0x00, 0x47, 0x20, 0x01, 0x63, 0x40, 0x0c, 0x6f, 0xff, 0x7f, 0xff, 0x7f, 0xff, 0x7f, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xcb, 0x44, 0x49, 0x4d, 0x4d, 0x20, 0x53, 0x74, 0x61, 0x74, 0x75, 0x73},
    {0x18, 0x00, 0x51, 0x12, 0x0e, 0x20, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00, 0x06, 0x01, 0x00, 0xc3, 0x42, 0x4d, 0x43},
    {0x19, 0x00, 0x51, 0x03, 0x17, 0x20, 0x00, 0x48, 0x22, 0x01, 0x0f, 0x6f, 0x00, 0x00, 0x00, 0x00, 0xcb, 0x50, 0x4f, 0x53, 0x54, 0x20, 0x45, 0x76, 0x65, 0x6e, 0x74, 0x73},
};

// Completion code first: Get Sensor Reading, Get Sensor Thresholds and Get
// Sensor Event Enable of each sensor number; a number without an entry
// answers CCh, as ipmi_sim does for a record without a sensor.
struct SensorAnswers {
  // Each vector is a whole response body, which Body returns as it stands. A lone {0xc1} therefore
  // means that the command itself failed, as Get Sensor Thresholds does here for the discrete
  // sensors. After the 00h of a reading come the raw value, a status byte and two state bytes. In
  // sensor 05h the states 80h 00h set bit 7, which is shown as Presence detected.
  Bytes reading, thresholds, enables;
};
// Event enables shared by the threshold sensors: completion code, status C0h, then the assertion
// and the deassertion mask, low byte first. 95h 7Ah is 7A95h, whose bits 0, 2, 4, 7, 9 and 11 are
// printed as lnc- lcr- lnr- unc+ ucr+ unr+. It must be defined above the two sensor maps, because
// they copy it during static initialization, which runs in order of definition within a file.
const Bytes kThresholdEvents = {0x00, 0xc0, 0x95, 0x7a, 0x95, 0x7a};
// Threshold bytes run: readable mask, lower non-critical, lower critical, lower non-recoverable,
// then the three upper ones in the same order. For sensor 02h, whose record has M = 59, B = 10
// with exponent 1 and result exponent -3, B9h gives (185 * 59 + 100) / 1000 = 11.015. Sensor 46h
// has a record but no entry here on purpose, so that Absent gets CCh. Sensor 45h answers with
// status 80h instead of C0h, the bit for scanning being clear.
const std::map<uint8_t, SensorAnswers> kSimSensors = {
    {0x01, {{0x00, 0x2d, 0xc0, 0x00, 0x00}, {0x00, 0x3f, 0x05, 0x03, 0x00, 0x55, 0x5a, 0x5f}, kThresholdEvents}},
    {0x02, {{0x00, 0xc8, 0xc0, 0x00, 0x00}, {0x00, 0x3f, 0xb9, 0xb4, 0xaf, 0xd7, 0xdc, 0xe1}, kThresholdEvents}},
    {0x03, {{0x00, 0x28, 0xc0, 0x01, 0x00}, {0x00, 0x3f, 0x32, 0x1e, 0x14, 0xc8, 0xdc, 0xfa}, kThresholdEvents}},
    {0x04, {{0x00, 0x00, 0xc0, 0x01, 0x00}, {0xc1}, {0x00, 0xc0, 0x03, 0x00, 0x03, 0x00}}},
    {0x05, {{0x00, 0x00, 0xc0, 0x80, 0x00}, {0xc1}, {0x00, 0xc0, 0x80, 0x00, 0x80, 0x00}}},
    {0x40, {{0x00, 0xf0, 0xc0, 0x3f, 0x00}, {0x00, 0x3f, 0xfb, 0xf6, 0xf0, 0x50, 0x5a, 0x64}, kThresholdEvents}},
    {0x41, {{0x00, 0xc8, 0xc0, 0x38, 0x00}, {0x00, 0x3f, 0x28, 0x1e, 0x14, 0xb4, 0xbe, 0xc8}, kThresholdEvents}},
    {0x42, {{0x00, 0xf0, 0xc0, 0x38, 0x00}, {0x00, 0x3f, 0xa0, 0x90, 0x81, 0x60, 0x70, 0x7f}, kThresholdEvents}},
    {0x43, {{0x00, 0x05, 0xc0, 0x07, 0x00}, {0x00, 0x3f, 0x28, 0x1e, 0x14, 0xb4, 0xbe, 0xc8}, kThresholdEvents}},
    {0x44, {{0x00, 0x05, 0xc0, 0x00, 0x00}, {0x00, 0x3f, 0x03, 0x02, 0x01, 0x07, 0x08, 0x09}, kThresholdEvents}},
    {0x45, {{0x00, 0x32, 0x80, 0x00, 0x00}, {0x00, 0x3f, 0x1e, 0x14, 0x0a, 0x46, 0x50, 0x5a}, {0x00, 0x80, 0x00, 0x00, 0x00, 0x00}}},
    {0x47, {{0x00, 0x00, 0xc0, 0x00, 0x05}, {0xc1}, {0x00, 0xc0, 0xff, 0x7f, 0xff, 0x7f}}},
};

// The SEL after lan-setup: bmc.emu's entry, then the dated ones.
const std::vector<Bytes> kSimSel = {
    {0x01, 0x00, 0x02, 0xfa, 0x14, 0x00, 0x00, 0x20, 0x00, 0x04, 0x07, 0x05, 0x6f, 0x07, 0xff, 0xff},
    {0x02, 0x00, 0x02, 0xa0, 0x9a, 0x0e, 0x6b, 0x20, 0x00, 0x04, 0x01, 0x01, 0x01, 0x59, 0x5c, 0x5a},
    {0x03, 0x00, 0x02, 0xea, 0x9b, 0x0e, 0x6b, 0x20, 0x00, 0x04, 0x02, 0x02, 0x01, 0x52, 0xb2, 0xb4},
    {0x04, 0x00, 0x02, 0x08, 0x9c, 0x0e, 0x6b, 0x20, 0x00, 0x04, 0x02, 0x02, 0x81, 0x52, 0xb7, 0xb4},
    {0x05, 0x00, 0x02, 0xff, 0xb0, 0x10, 0x6b, 0x20, 0x00, 0x04, 0x04, 0x03, 0x01, 0x50, 0x28, 0x32},
    {0x06, 0x00, 0x02, 0x01, 0xb1, 0x10, 0x6b, 0x20, 0x00, 0x04, 0x08, 0x04, 0x6f, 0x01, 0xff, 0xff},
    {0x07, 0x00, 0x02, 0x58, 0xb3, 0x10, 0x6b, 0x20, 0x00, 0x04, 0x08, 0x04, 0xef, 0x01, 0xff, 0xff},
    {0x08, 0x00, 0x02, 0x40, 0xab, 0x12, 0x6b, 0x20, 0x00, 0x04, 0x04, 0x30, 0x0b, 0x01, 0xff, 0xff},
};

// A BMC reduced to the six commands that these tests exchange. The tables are copied into each
// instance, so a test may shorten an entry or switch on the loop without touching the constants or
// another test's rig. The reservation counter is the one member that handling a request changes.
struct SimBmc {
  // The order matters, not the numeric IDs: GetSdr takes the next record ID from the following
  // element, and record ID 0 means the first element. The IDs have gaps, 0005h being followed by
  // 0010h, so a reader has to follow the links rather than count up.
  std::vector<Bytes> records = kSimRecords;
  std::map<uint8_t, SensorAnswers> sensors = kSimSensors;
  // Also kept in link order. GetSelEntry reads the ID from the first two bytes of an entry, so a
  // test that shortens an entry must leave at least those two.
  std::vector<Bytes> sel = kSimSel;
  // The ID handed out last, and the one that GetSdr accepts. The first Reserve SDR Repository
  // raises it to 1.
  uint16_t reservation = 0;
  bool sdr_loop = false;  // the first record names itself next

  // Takes a request as network function and LUN in one byte, the command, then the data, and
  // returns the response frame in the same layout with the completion code leading the data. The
  // request must have at least two bytes. The rig installs this as the BMC's handler, so it runs
  // once for each request the handler is given.
  Bytes Handle(const Bytes &request) {
    // The upper six bits are the network function and the lower two the LUN, which is dropped. A
    // first byte of 28h gives 0Ah, Storage, and 10h gives 04h, Sensor/Event.
    uint8_t netfn = request[0] >> 2, cmd = request[1];
    Bytes d(request.begin() + 2, request.end());
    // A response carries the odd network function that follows the request's even one: 0Ah becomes
    // 0Bh, and shifted back that is 2Ch. The LUN bits come out as 0 whatever the request had.
    Bytes frame = {static_cast<uint8_t>((netfn | 1) << 2), cmd};
    Bytes body = Body(netfn, cmd, d);
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
  }

  // Chooses the answer by network function, command and data length. A known command with a wrong
  // number of data bytes does not match its line and falls through to C1h, the same answer as for
  // an unknown command, so a malformed request shows up in a test as an invalid command.
  Bytes Body(uint8_t netfn, uint8_t cmd, const Bytes &d) {
    if (netfn == 0x0A && cmd == 0x22) {
      // A new reservation cancels the one before it, since only the latest value is kept. A reader
      // that reserves again halfway through a record must use the new ID for the remaining pieces,
      // or GetSdr answers C5h.
      ++reservation;
      // Multi-byte values go out low byte first, as IPMI has them: the first reservation is sent
      // as 01h 00h.
      return {0x00, static_cast<uint8_t>(reservation), static_cast<uint8_t>(reservation >> 8)};
    }
    // The six bytes are reservation ID, record ID, offset and count, the two IDs taking two bytes
    // each.
    if (netfn == 0x0A && cmd == 0x23 && d.size() == 6) return GetSdr(d);
    // Only the record ID in bytes 2 and 3 is looked at. Reservation, offset and count are ignored,
    // so the answer holds the entry from its first byte to its last even if a part was asked for.
    if (netfn == 0x0A && cmd == 0x43 && d.size() == 6) return GetSelEntry(d[2] | d[3] << 8);
    // Get Sensor Reading, Get Sensor Thresholds and Get Sensor Event Enable share this branch
    // because each takes the sensor number as its single data byte.
    if (netfn == 0x04 && d.size() == 1 && (cmd == 0x2D || cmd == 0x27 || cmd == 0x29)) {
      auto s = sensors.find(d[0]);
      // Reached with the number of a sensor that has a record but does not answer, such as 46h.
      // The tool must then show it as not readable instead of failing the whole command.
      if (s == sensors.end()) return {0xCC};
      // The condition above lets three commands through, so the last alternative can only be 29h,
      // the event enables.
      return cmd == 0x2D ? s->second.reading : cmd == 0x27 ? s->second.thresholds : s->second.enables;
    }
    // Everything not modelled ends here as Invalid Command. A tool that starts to send some
    // further command gets an error completion code, not a made-up answer.
    return {0xC1};
  }

  // 0000h: the first entry; FFFFh: the last.
  Bytes GetSelEntry(uint16_t id) {
    // Looks for the entry from front to back, so of two entries with the same ID the first would
    // answer. With an empty SEL the loop does not run and even the IDs 0000h and FFFFh get CBh.
    for (size_t i = 0; i < sel.size(); i++) {
      uint16_t own = sel[i][0] | sel[i][1] << 8;
      // An entry is passed over unless it has the wanted ID, or it is the first and 0000h was
      // asked for, or it is the last and FFFFh was asked for. With the eight entries of the
      // configuration, FFFFh skips indexes 0 to 6 and answers with index 7, which is ID 0008h.
      if (id != own && !(id == 0 && i == 0) && !(id == 0xFFFF && i + 1 == sel.size())) continue;
      // The link comes from the neighbour's own ID, which need not be one higher: in the added
      // entries 000Ah links to 000Dh. The last entry links to FFFFh, which marks the end of the
      // log.
      uint16_t next = i + 1 < sel.size() ? (sel[i + 1][0] | sel[i + 1][1] << 8) : 0xFFFF;
      Bytes a = {0x00, static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8)};
      // A full entry adds 16 bytes to the completion code and the next ID, 19 in all, or 18 data
      // bytes when the completion code is not counted. ShortEntryNamed rests on that count.
      a.insert(a.end(), sel[i].begin(), sel[i].end());
      return a;
    }
    // No entry of that ID. The tool turns this code into the message that
    // MissingEntryNamedOthersShown compares word for word.
    return {0xCB};
  }

  // Returns one piece of a record, preceded by the completion code and the ID of the next record.
  // The checks run in a fixed order: reservation, record ID, count, offset. A stale reservation is
  // thus reported as C5h even where the record does not exist either.
  Bytes GetSdr(const Bytes &d) {
    // Both sides are compared as whole 16-bit values. A read under a reservation that a later
    // Reserve SDR Repository replaced is refused, so a reader cannot join pieces from two
    // reservations unnoticed.
    if ((d[0] | d[1] << 8) != reservation) return {0xC5};
    uint16_t id = d[2] | d[3] << 8;
    size_t offset = d[4], count = d[5];
    for (size_t i = 0; i < records.size(); i++) {
      const Bytes &r = records[i];
      // ID 0 stops at the first record, which is how a walk through the repository begins before
      // any ID is known. Otherwise the first two bytes of a record are its ID.
      if (id != 0 && (r[0] | r[1] << 8) != id) continue;
      // The limit applies to the count as asked for, before it is cut to the record's length. A
      // request for FFh bytes therefore gets CAh even for the BMC record, which is only 19 bytes
      // long. This makes a reader fetch long records in several pieces.
      if (count > 32) return {0xCA};
      // An offset equal to the record's length is let through and gives a successful answer
      // without record bytes. One beyond it gets C9h, which also keeps the subtraction in the next
      // line from wrapping around.
      if (offset > r.size()) return {0xC9};
      // The last piece is cut at the end of the record. The CPU Temp record has 56 bytes, so
      // asking for 32 at offset 32 returns 24.
      count = std::min(count, r.size() - offset);
      // The next ID is sent with each piece, not just with the last, so a reader learns it from
      // the first piece already. FFFFh stands for the end of the repository.
      uint16_t next = i + 1 < records.size() ? (records[i + 1][0] | records[i + 1][1] << 8) : 0xFFFF;
      // Overrides the link computed above: the first record, 0001h, gives 0001h as its successor.
      // A walk that merely waits for FFFFh would go round without end.
      if (sdr_loop && i == 0) next = r[0] | r[1] << 8;
      Bytes a = {0x00, static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8)};
      // The slice lies inside the record: the offset was checked against its length and the count
      // cut to what remains.
      a.insert(a.end(), r.begin() + offset, r.begin() + offset + count);
      return a;
    }
    // The whole list was searched without finding the record ID, or the repository is empty.
    return {0xCB};
  }
};

// ---- what the configuration lacks: the same simulator with more ----

// Records added to the configuration for the cases it lacks: tolerance and
// hysteresis (FFh on one side), hysteresis without analog readings, a
// discrete sensor with no state asserted, a generic discrete one, thresholds
// partly unreadable, a fractional tolerance, a discrete sensor not scanned,
// a compact threshold sensor, a FRU locator.
const std::vector<Bytes> kExtraRecords = {
    {0x30, 0x00, 0x51, 0x01, 0x33, 0x20, 0x00, 0x50, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01, 0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x00, 0x01, 0x00, 0x00, 0x02, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x50, 0x40, 0x30, 0x05, 0x08, 0x0a, 0xff, 0x03, 0x00, 0x00, 0x00, 0xc8, 0x54, 0x6f, 0x6c, 0x20, 0x48, 0x79, 0x73, 0x74},
    {0x32, 0x00, 0x51, 0x01, 0x33, 0x20, 0x00, 0x54, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01, 0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0xc0, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x50, 0x40, 0x30, 0x05, 0x08, 0x0a, 0x02, 0x02, 0x00, 0x00, 0x00, 0xc8, 0x52, 0x61, 0x77, 0x20, 0x48, 0x79, 0x73, 0x74},
    {0x33, 0x00, 0x51, 0x02, 0x25, 0x20, 0x00, 0x52, 0x03, 0x01, 0x67, 0x40, 0x08, 0x6f, 0xff, 0x7f, 0xff, 0x7f, 0xff, 0x7f, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xca, 0x45, 0x6d, 0x70, 0x74, 0x79, 0x20, 0x44, 0x69, 0x73, 0x63},
    {0x34, 0x00, 0x51, 0x02, 0x23, 0x20, 0x00, 0x53, 0x03, 0x01, 0x67, 0x40, 0x05, 0x03, 0xff, 0x7f, 0xff, 0x7f, 0xff, 0x7f, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc8, 0x47, 0x65, 0x6e, 0x20, 0x44, 0x69, 0x73, 0x63},
    {0x35, 0x00, 0x51, 0x01, 0x33, 0x20, 0x00, 0x55, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01, 0x95, 0x7a, 0x95, 0x7a, 0x12, 0x12, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x50, 0x40, 0x30, 0x05, 0x08, 0x0a, 0x01, 0x01, 0x00, 0x00, 0x00, 0xc8, 0x53, 0x75, 0x62, 0x20, 0x4d, 0x61, 0x73, 0x6b},
    {0x36, 0x00, 0x51, 0x01, 0x33, 0x20, 0x00, 0x56, 0x03, 0x01, 0x7f, 0x68, 0x02, 0x01, 0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x00, 0x04, 0x00, 0x00, 0x3b, 0x01, 0x0a, 0x00, 0x00, 0xd1, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x50, 0x40, 0x30, 0x05, 0x08, 0x0a, 0x01, 0x01, 0x00, 0x00, 0x00, 0xc8, 0x54, 0x6f, 0x6c, 0x20, 0x46, 0x72, 0x61, 0x63},
    {0x37, 0x00, 0x51, 0x02, 0x23, 0x20, 0x00, 0x57, 0x03, 0x01, 0x7f, 0x67, 0x08, 0x6f, 0xff, 0x7f, 0xff, 0x7f, 0xff, 0x7f, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc8, 0x44, 0x69, 0x73, 0x63, 0x20, 0x4f, 0x66, 0x66},
    {0x38, 0x00, 0x51, 0x02, 0x26, 0x20, 0x00, 0x58, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01, 0xff, 0x7f, 0xff, 0x7f, 0xff, 0x7f, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00, 0xcb, 0x43, 0x6f, 0x6d, 0x70, 0x61, 0x63, 0x74, 0x20, 0x54, 0x68, 0x72},
    {0x40, 0x00, 0x51, 0x11, 0x13, 0x20, 0x01, 0x80, 0x00, 0x00, 0x10, 0x00, 0x07, 0x01, 0x00, 0xc8, 0x50, 0x68, 0x79, 0x73, 0x20, 0x46, 0x52, 0x55},
};
// Entries added over LAN: threshold events without trigger bytes and of a
// sensor without a record, a generic event with a record, OEM records,
// an event of a sensor without analog readings, one whose type does not
// match its number's record, entries stamped 12 days after the BMC's
// start, event types ipmitool does not know (00h, 70h, 20h, 0Ch).
const std::vector<Bytes> kExtraSel = {
    {0x09, 0x00, 0x02, 0x5f, 0xab, 0x12, 0x6b, 0x20, 0x00, 0x04, 0x01, 0x01, 0x01, 0x01, 0xff, 0xff},
    {0x0a, 0x00, 0x02, 0x5f, 0xab, 0x12, 0x6b, 0x20, 0x00, 0x04, 0x01, 0x60, 0x01, 0x59, 0x5c, 0x5a},
    {0x0d, 0x00, 0x02, 0x60, 0xab, 0x12, 0x6b, 0x20, 0x00, 0x04, 0x05, 0x53, 0x03, 0x01, 0xff, 0xff},
    {0x0e, 0x00, 0xc0, 0x60, 0xab, 0x12, 0x6b, 0x57, 0x01, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06},
    {0x0f, 0x00, 0xe0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d},
    {0x12, 0x00, 0x02, 0x60, 0xab, 0x12, 0x6b, 0x20, 0x00, 0x04, 0x01, 0x44, 0x01, 0x59, 0x5c, 0x5a},
    {0x14, 0x00, 0x02, 0x60, 0xab, 0x12, 0x6b, 0x20, 0x00, 0x04, 0x01, 0x02, 0x01, 0x07, 0x00, 0xb4},
    {0x16, 0x00, 0x02, 0x6e, 0x01, 0x10, 0x00, 0x20, 0x00, 0x04, 0x01, 0x01, 0x00, 0x01, 0xff, 0xff},
    {0x17, 0x00, 0x02, 0x6e, 0x01, 0x10, 0x00, 0x20, 0x00, 0x04, 0x01, 0x01, 0x70, 0x01, 0xff, 0xff},
    {0x18, 0x00, 0x02, 0x6e, 0x01, 0x10, 0x00, 0x20, 0x00, 0x04, 0x01, 0x01, 0x20, 0x01, 0xff, 0xff},
    {0x19, 0x00, 0x02, 0x6e, 0x01, 0x10, 0x00, 0x20, 0x00, 0x04, 0x01, 0x01, 0x0c, 0x01, 0xff, 0xff},
};
// Answers for the added records, under numbers that the configuration does not use. Sensor 55h has
// the readable mask 12h, bits 1 and 4, so only lower and upper critical are printed, as 8.000 and
// 64.000, and the other four as na. Sensor 57h reports state 02h, but its status 80h marks it as
// not scanned, so the state must not appear. For 52h both state bytes are zero and the States
// Asserted lines are left out.
const std::map<uint8_t, SensorAnswers> kExtraSensors = {
    {0x50, {{0x00, 0x10, 0xc0, 0x00, 0x00}, {0x00, 0x3f, 0x0a, 0x08, 0x05, 0x30, 0x40, 0x50}, kThresholdEvents}},
    {0x54, {{0x00, 0x10, 0xc0, 0x00, 0x00}, {0x00, 0x3f, 0x0a, 0x08, 0x05, 0x30, 0x40, 0x50}, kThresholdEvents}},
    {0x52, {{0x00, 0x00, 0xc0, 0x00, 0x00}, {0xc1}, {0x00, 0xc0, 0xff, 0x7f, 0xff, 0x7f}}},
    {0x53, {{0x00, 0x00, 0xc0, 0x02, 0x00}, {0xc1}, {0x00, 0xc0, 0xff, 0x7f, 0xff, 0x7f}}},
    {0x55, {{0x00, 0x10, 0xc0, 0x00, 0x00}, {0x00, 0x12, 0x00, 0x08, 0x00, 0x00, 0x40, 0x00}, kThresholdEvents}},
    {0x56, {{0x00, 0xc8, 0xc0, 0x00, 0x00}, {0x00, 0x3f, 0xb9, 0xb4, 0xaf, 0xd7, 0xdc, 0xe1}, kThresholdEvents}},
    {0x57, {{0x00, 0x00, 0x80, 0x02, 0x00}, {0xc1}, {0x00, 0x80, 0x00, 0x00, 0x00, 0x00}}},
    {0x58, {{0x00, 0x21, 0xc0, 0x00, 0x00}, {0x00, 0x3f, 0x0a, 0x08, 0x05, 0x30, 0x40, 0x50}, {0x00, 0xc0, 0xff, 0x7f, 0xff, 0x7f}}},
};

// Joins the tool's rig to the simulator, so that a test has the command line on one side and the
// BMC's tables on the other. The tables are read when a request arrives, so a test can alter sim
// after building the rig and before calling Run.
struct Rig : ToolRig {
  // Public on purpose: tests reach in to shorten an entry or to set sdr_loop.
  SimBmc sim;
  // more: the records, sensors and SEL above instead of the configuration's
  // SEL.
  explicit Rig(bool more = false) {
    if (more) {
      // Appended, not put in place of the others, because several of the added SEL entries name
      // sensors of the configuration, such as CPU Temp for entry 0009h. Record 0019h, the last one
      // so far, now links to 0030h.
      sim.records.insert(sim.records.end(), kExtraRecords.begin(), kExtraRecords.end());
      // std::map::insert leaves an existing key as it is. An added sensor that reused a number of
      // the configuration would keep the old answers without any notice, so new ones need numbers
      // of their own.
      sim.sensors.insert(kExtraSensors.begin(), kExtraSensors.end());
      // The SEL is replaced, so entries 0001h to 0008h do not exist on this rig. A row that asks
      // for one of them must have more set to false.
      sim.sel = kExtraSel;
    }
    // The handler holds the address of this rig, not a copy of sim. The rig must therefore stay in
    // place and outlive its runs, which the tests ensure by keeping it as a local variable.
    bmc().SetHandler([this](const Bytes &request) { return sim.Handle(request); });
  }
};

// ---- what ipmitool printed for the same simulator ----

struct Shown {
  // The command as typed after the tool's name, with quotes round a sensor name that contains
  // spaces. SensorView and ShownOut search by this text, so it must differ from row to row.
  const char *line;
  // Compared byte for byte, which includes the blank behind the last event name in the Enabled
  // lines and the empty line at the end.
  const char *out;
  bool ok;    // ipmitool's exit status was 0
  bool more;  // on the simulator with more
};

// Each text follows from the bytes above. FAN1 reads 28h, and 40 * 60 gives 2400 RPM, with state
// bit 0 shown as Lower Non-Critical. Inlet Temp is two's complement: F0h is -16, and B = -10 makes
// it -26. Aux Ones is one's complement: F0h is -15, scaled by a tenth to -1.500. Airflow Log takes
// the natural logarithm: C8h scales to 2.00, shown as 0.693, and its zero tolerance becomes -inf.
// Tol Hyst has M = 2 and tolerance 6 in half steps, so 6 * 2 / 2 = 6.
const Shown kSensorShown[] = {
    {"sensor get \"CPU Temp\"",
     "Locating sensor record...\n"
     "Sensor ID              : CPU Temp (0x1)\n"
     " Entity ID             : 3.1\n"
     " Sensor Type (Threshold)  : Temperature\n"
     " Sensor Reading        : 45 (+/- 0) degrees C\n"
     " Status                : ok\n"
     " Lower Non-Recoverable : 0.000\n"
     " Lower Critical        : 3.000\n"
     " Lower Non-Critical    : 5.000\n"
     " Upper Non-Critical    : 85.000\n"
     " Upper Critical        : 90.000\n"
     " Upper Non-Recoverable : 95.000\n"
     " Positive Hysteresis   : 2.000\n"
     " Negative Hysteresis   : 2.000\n"
     " Assertions Enabled    : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     " Deassertions Enabled  : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     "\n",
     true, false},
    {"sensor get 12V",
     "Locating sensor record...\n"
     "Sensor ID              : 12V (0x2)\n"
     " Entity ID             : 7.1\n"
     " Sensor Type (Threshold)  : Voltage\n"
     " Sensor Reading        : 11.900 (+/- 0) Volts\n"
     " Status                : ok\n"
     " Lower Non-Recoverable : 10.425\n"
     " Lower Critical        : 10.720\n"
     " Lower Non-Critical    : 11.015\n"
     " Upper Non-Critical    : 12.785\n"
     " Upper Critical        : 13.080\n"
     " Upper Non-Recoverable : 13.375\n"
     " Positive Hysteresis   : 0.059\n"
     " Negative Hysteresis   : 0.059\n"
     " Assertions Enabled    : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     " Deassertions Enabled  : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     "\n",
     true, false},
    {"sensor get FAN1",
     "Locating sensor record...\n"
     "Sensor ID              : FAN1 (0x3)\n"
     " Entity ID             : 29.1\n"
     " Sensor Type (Threshold)  : Fan\n"
     " Sensor Reading        : 2400 (+/- 0) RPM\n"
     " Status                : Lower Non-Critical\n"
     " Lower Non-Recoverable : 1200.000\n"
     " Lower Critical        : 1800.000\n"
     " Lower Non-Critical    : 3000.000\n"
     " Upper Non-Critical    : 12000.000\n"
     " Upper Critical        : 13200.000\n"
     " Upper Non-Recoverable : 15000.000\n"
     " Positive Hysteresis   : 60.000\n"
     " Negative Hysteresis   : 60.000\n"
     " Assertions Enabled    : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     " Deassertions Enabled  : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     "\n",
     true, false},
    {"sensor get \"PSU1 Status\"",
     "Locating sensor record...\n"
     "Sensor ID              : PSU1 Status (0x4)\n"
     " Entity ID             : 10.1\n"
     " Sensor Type (Discrete): Power Supply\n"
     " States Asserted       : Power Supply\n"
     "                         [Presence detected]\n"
     "\n",
     true, false},
    {"sensor get \"CPU1 Presence\"",
     "Locating sensor record...\n"
     "Sensor ID              : CPU1 Presence (0x5)\n"
     " Entity ID             : 3.1\n"
     " Sensor Type (Discrete): Processor\n"
     " States Asserted       : Processor\n"
     "                         [Presence detected]\n"
     "\n",
     true, false},
    {"sensor get \"Inlet Temp\"",
     "Locating sensor record...\n"
     "Sensor ID              : Inlet Temp (0x40)\n"
     " Entity ID             : 3.1\n"
     " Sensor Type (Threshold)  : Temperature\n"
     " Sensor Reading        : -26 (+/- 0) degrees C\n"
     " Status                : Lower Non-Recoverable\n"
     " Lower Non-Recoverable : -26.000\n"
     " Lower Critical        : -20.000\n"
     " Lower Non-Critical    : -15.000\n"
     " Upper Non-Critical    : 70.000\n"
     " Upper Critical        : 80.000\n"
     " Upper Non-Recoverable : 90.000\n"
     " Positive Hysteresis   : Unspecified\n"
     " Negative Hysteresis   : Unspecified\n"
     " Assertions Enabled    : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     " Deassertions Enabled  : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     "\n",
     true, false},
    {"sensor get \"Airflow Log\"",
     "Locating sensor record...\n"
     "Sensor ID              : Airflow Log (0x41)\n"
     " Entity ID             : 3.1\n"
     " Sensor Type (Threshold)  : Other\n"
     " Sensor Reading        : 0.693 (+/- -inf) CFM\n"
     " Status                : Upper Non-Recoverable\n"
     " Lower Non-Recoverable : -1.609\n"
     " Lower Critical        : -1.204\n"
     " Lower Non-Critical    : -0.916\n"
     " Upper Non-Critical    : 0.588\n"
     " Upper Critical        : 0.642\n"
     " Upper Non-Recoverable : 0.693\n"
     " Positive Hysteresis   : Unspecified\n"
     " Negative Hysteresis   : Unspecified\n"
     " Assertions Enabled    : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     " Deassertions Enabled  : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     "\n",
     true, false},
    {"sensor get \"Aux Ones\"",
     "Locating sensor record...\n"
     "Sensor ID              : Aux Ones (0x42)\n"
     " Entity ID             : 3.1\n"
     " Sensor Type (Threshold)  : Voltage\n"
     " Sensor Reading        : -1.500 (+/- 0) Volts\n"
     " Status                : Upper Non-Recoverable\n"
     " Lower Non-Recoverable : -12.600\n"
     " Lower Critical        : -11.100\n"
     " Lower Non-Critical    : -9.500\n"
     " Upper Non-Critical    : 9.600\n"
     " Upper Critical        : 11.200\n"
     " Upper Non-Recoverable : 12.700\n"
     " Positive Hysteresis   : Unspecified\n"
     " Negative Hysteresis   : Unspecified\n"
     " Assertions Enabled    : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     " Deassertions Enabled  : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     "\n",
     true, false},
    {"sensor get Nonlinear",
     "Locating sensor record...\n"
     "Sensor ID              : Nonlinear (0x43)\n"
     " Entity ID             : 3.1\n"
     " Sensor Type (Threshold)  : Temperature\n"
     " Sensor Reading        :  Unable to read sensor: Device Not Present\n"
     "\n"
     " Assertions Enabled    : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     " Deassertions Enabled  : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     "\n",
     false, false},
    {"sensor get \"Raw Only\"",
     "Locating sensor record...\n"
     "Sensor ID              : Raw Only (0x44)\n"
     " Entity ID             : 3.1\n"
     " Sensor Type (Threshold)  : Temperature\n"
     " Sensor Reading        : 0x5 (+/- 0x0) \n"
     " Status                : ok\n"
     " Lower Non-Recoverable : 0x1\n"
     " Lower Critical        : 0x2\n"
     " Lower Non-Critical    : 0x3\n"
     " Upper Non-Critical    : 0x7\n"
     " Upper Critical        : 0x8\n"
     " Upper Non-Recoverable : 0x9\n"
     " Positive Hysteresis   : Unspecified\n"
     " Negative Hysteresis   : Unspecified\n"
     " Assertions Enabled    : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     " Deassertions Enabled  : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     "\n",
     true, false},
    {"sensor get \"Scan Off\"",
     "Locating sensor record...\n"
     "Sensor ID              : Scan Off (0x45)\n"
     " Entity ID             : 3.1\n"
     " Sensor Type (Threshold)  : Temperature\n"
     " Sensor Reading        :  Unable to read sensor: Device Not Present\n"
     "\n"
     " Assertions Enabled    : \n"
     "\n",
     false, false},
    {"sensor get Absent",
     "Locating sensor record...\n"
     "Sensor ID              : Absent (0x46)\n"
     " Entity ID             : 3.1\n"
     " Sensor Type (Threshold)  : Temperature\n"
     " Sensor Reading        :  Unable to read sensor: Device Not Present\n"
     "\n"
     "\n",
     false, false},
    {"sensor get \"DIMM Status\"",
     "Locating sensor record...\n"
     "Sensor ID              : DIMM Status (0x47)\n"
     " Entity ID             : 32.1\n"
     " Sensor Type (Discrete): Memory\n"
     " States Asserted       : Memory\n"
     "                         [Spare]\n"
     "                         [Critical Overtemperature]\n"
     "\n",
     true, false},
    {"sensor get BMC",
     "Locating sensor record...\n"
     "Device ID              : BMC\n"
     "Entity ID              : 6.1 (System Management Module)\n"
     "Device Slave Address   : 20h\n"
     "Channel Number         : 0h\n"
     "ACPI System P/S Notif  : Not Required\n"
     "ACPI Device P/S Notif  : Not Required\n"
     "Controller Presence    : Dynamic\n"
     "Logs Init Agent Errors : No\n"
     "Event Message Gen      : Enable\n"
     "Device Capabilities\n"
     " Chassis Device        : No\n"
     " Bridge                : No\n"
     " IPMB Event Generator  : No\n"
     " IPMB Event Receiver   : Yes\n"
     " FRU Inventory Device  : Yes\n"
     " SEL Device            : Yes\n"
     " SDR Repository        : Yes\n"
     " Sensor Device         : Yes\n"
     "\n",
     true, false},
    {"sensor get \"POST Events\"",
     "Locating sensor record...\n"
     "Sensor ID              : POST Events (0x48)\n"
     "Entity ID              : 34.1 (BIOS)\n"
     "Sensor Type            : System Firmwares (0x0f)\n"
     "\n",
     true, false},
    {"sensor get \"Tol Hyst\"",
     "Locating sensor record...\n"
     "Sensor ID              : Tol Hyst (0x50)\n"
     " Entity ID             : 3.1\n"
     " Sensor Type (Threshold)  : Temperature\n"
     " Sensor Reading        : 32 (+/- 6) degrees C\n"
     " Status                : ok\n"
     " Lower Non-Recoverable : 10.000\n"
     " Lower Critical        : 16.000\n"
     " Lower Non-Critical    : 20.000\n"
     " Upper Non-Critical    : 96.000\n"
     " Upper Critical        : 128.000\n"
     " Upper Non-Recoverable : 160.000\n"
     " Positive Hysteresis   : Unspecified\n"
     " Negative Hysteresis   : 6.000\n"
     " Assertions Enabled    : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     " Deassertions Enabled  : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     "\n",
     true, true},
    {"sensor get \"Raw Hyst\"",
     "Locating sensor record...\n"
     "Sensor ID              : Raw Hyst (0x54)\n"
     " Entity ID             : 3.1\n"
     " Sensor Type (Threshold)  : Temperature\n"
     " Sensor Reading        : 0x10 (+/- 0x0) \n"
     " Status                : ok\n"
     " Lower Non-Recoverable : 0x5\n"
     " Lower Critical        : 0x8\n"
     " Lower Non-Critical    : 0xa\n"
     " Upper Non-Critical    : 0x30\n"
     " Upper Critical        : 0x40\n"
     " Upper Non-Recoverable : 0x50\n"
     " Positive Hysteresis   : 0x02\n"
     " Negative Hysteresis   : 0x02\n"
     " Assertions Enabled    : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     " Deassertions Enabled  : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     "\n",
     true, true},
    {"sensor get \"Empty Disc\"",
     "Locating sensor record...\n"
     "Sensor ID              : Empty Disc (0x52)\n"
     " Entity ID             : 3.1\n"
     " Sensor Type (Discrete): Power Supply\n"
     "\n",
     true, true},
    {"sensor get \"Gen Disc\"",
     "Locating sensor record...\n"
     "Sensor ID              : Gen Disc (0x53)\n"
     " Entity ID             : 3.1\n"
     " Sensor Type (Discrete): Physical Security\n"
     " States Asserted       : Physical Security\n"
     "                         [State Asserted]\n"
     "\n",
     true, true},
    {"sensor get \"Sub Mask\"",
     "Locating sensor record...\n"
     "Sensor ID              : Sub Mask (0x55)\n"
     " Entity ID             : 3.1\n"
     " Sensor Type (Threshold)  : Temperature\n"
     " Sensor Reading        : 16 (+/- 0) degrees C\n"
     " Status                : ok\n"
     " Lower Non-Recoverable : na\n"
     " Lower Critical        : 8.000\n"
     " Lower Non-Critical    : na\n"
     " Upper Non-Critical    : na\n"
     " Upper Critical        : 64.000\n"
     " Upper Non-Recoverable : na\n"
     " Positive Hysteresis   : 1.000\n"
     " Negative Hysteresis   : 1.000\n"
     " Assertions Enabled    : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     " Deassertions Enabled  : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     "\n",
     true, true},
    {"sensor get \"Tol Frac\"",
     "Locating sensor record...\n"
     "Sensor ID              : Tol Frac (0x56)\n"
     " Entity ID             : 3.1\n"
     " Sensor Type (Threshold)  : Voltage\n"
     " Sensor Reading        : 11.900 (+/- 0.030) Volts\n"
     " Status                : ok\n"
     " Lower Non-Recoverable : 10.425\n"
     " Lower Critical        : 10.720\n"
     " Lower Non-Critical    : 11.015\n"
     " Upper Non-Critical    : 12.785\n"
     " Upper Critical        : 13.080\n"
     " Upper Non-Recoverable : 13.375\n"
     " Positive Hysteresis   : 0.059\n"
     " Negative Hysteresis   : 0.059\n"
     " Assertions Enabled    : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     " Deassertions Enabled  : lnc- lcr- lnr- unc+ ucr+ unr+ \n"
     "\n",
     true, true},
    {"sensor get \"Disc Off\"",
     "Locating sensor record...\n"
     "Sensor ID              : Disc Off (0x57)\n"
     " Entity ID             : 3.1\n"
     " Sensor Type (Discrete): Power Supply\n"
     " Unable to read sensor: Device Not Present\n"
     "\n",
     false, true},
    {"sensor get \"Compact Thr\"",
     "Locating sensor record...\n"
     "Sensor ID              : Compact Thr (0x58)\n"
     " Entity ID             : 3.1\n"
     " Sensor Type (Threshold)  : Temperature\n"
     " Sensor Reading        : 0x21 \n"
     " Status                : ok\n"
     " Positive Hysteresis   : 0x02\n"
     " Negative Hysteresis   : 0x02\n"
     " Assertions Enabled    : lnc- lnc+ lcr- lcr+ lnr- lnr+ unc- unc+ ucr- ucr+ unr- unr+ \n"
     " Deassertions Enabled  : lnc- lnc+ lcr- lcr+ lnr- lnr+ unc- unc+ ucr- ucr+ unr- unr+ \n"
     "\n",
     true, true},
    {"sensor get \"Phys FRU\"",
     "Locating sensor record...\n"
     "Device ID              : Phys FRU\n"
     "Entity ID              : 7.1 (System Board)\n"
     "Device Access Address  : 20h\n"
     "Logical FRU Device     : 01h\n"
     "Channel Number         : 0h\n"
     "LUN.Bus                : 0h.0h\n"
     "Device Type.Modifier   : 10h.0h (IPMI FRU Inventory)\n"
     "OEM                    : 00h\n"
     "\n",
     true, true},
};

// sel get of one entry: the entry, then (sensor not nullptr) the sensor it
// names exactly as sensor get shows it, after its "Locating" line.
struct EntryShown {
  // Also the key by which EntryOut finds the row, so tests that combine several entries must quote
  // it exactly, including the hexadecimal form such as 0xa.
  const char *line;
  // The part up to and including the empty line after Description, or after OEM Defined for OEM
  // records. The sensor's text is not repeated here.
  const char *entry;
  // The bare sensor name, without quotes. A row of kSensorShown must exist for it. It is nullptr
  // where no sensor follows: for OEM records, for a sensor number without a record, and for entry
  // 0014h, a temperature event whose number belongs to a voltage sensor.
  const char *sensor;
  // Chooses the rig as in Shown. The sensor named may still be one of the configuration, since the
  // added records come on top of it.
  bool more;
};

// How the bytes turn into text: entry 2 has the event data 59h 5Ch 5Ah, where the low nibble 9 is
// Upper Critical going high, 5Ch the reading 92 and 5Ah the threshold 90. In entry 4 the type byte
// 81h is type 01h with bit 7 set, a deassertion. Entry 0009h has 01h in front, whose high nibble 0
// says that no trigger bytes follow, so both Trigger lines are missing. Small time stamps count
// from the BMC's start: 5370 seconds print as S+ 70/001, and 1048942 as S+ 70/013.
const EntryShown kEntryShown[] = {
    {"sel get 1",
     "SEL Record ID          : 0001\n"
     " Record Type           : 02\n"
     " Timestamp             : S+ 70/001 S+ 70/001\n"
     " Generator ID          : 0020\n"
     " EvM Revision          : 04\n"
     " Sensor Type           : Processor\n"
     " Sensor Number         : 05\n"
     " Event Type            : Sensor-specific Discrete\n"
     " Event Direction       : Assertion Event\n"
     " Event Data (RAW)      : 07ffff\n"
     " Event Interpretation  : Missing\n"
     " Description           : Presence detected\n"
     "\n",
     "CPU1 Presence", false},
    {"sel get 2",
     "SEL Record ID          : 0002\n"
     " Record Type           : 02\n"
     " Timestamp             : 12/01/26 12/01/26\n"
     " Generator ID          : 0020\n"
     " EvM Revision          : 04\n"
     " Sensor Type           : Temperature\n"
     " Sensor Number         : 01\n"
     " Event Type            : Threshold\n"
     " Event Direction       : Assertion Event\n"
     " Event Data (RAW)      : 595c5a\n"
     " Trigger Reading       : 92.000degrees C\n"
     " Trigger Threshold     : 90.000degrees C\n"
     " Description           : Upper Critical going high\n"
     "\n",
     "CPU Temp", false},
    {"sel get 3",
     "SEL Record ID          : 0003\n"
     " Record Type           : 02\n"
     " Timestamp             : 12/01/26 12/01/26\n"
     " Generator ID          : 0020\n"
     " EvM Revision          : 04\n"
     " Sensor Type           : Voltage\n"
     " Sensor Number         : 02\n"
     " Event Type            : Threshold\n"
     " Event Direction       : Assertion Event\n"
     " Event Data (RAW)      : 52b2b4\n"
     " Trigger Reading       : 10.602Volts\n"
     " Trigger Threshold     : 10.720Volts\n"
     " Description           : Lower Critical going low \n"
     "\n",
     "12V", false},
    {"sel get 4",
     "SEL Record ID          : 0004\n"
     " Record Type           : 02\n"
     " Timestamp             : 12/01/26 12/01/26\n"
     " Generator ID          : 0020\n"
     " EvM Revision          : 04\n"
     " Sensor Type           : Voltage\n"
     " Sensor Number         : 02\n"
     " Event Type            : Threshold\n"
     " Event Direction       : Deassertion Event\n"
     " Event Data (RAW)      : 52b7b4\n"
     " Trigger Reading       : 10.897Volts\n"
     " Trigger Threshold     : 10.720Volts\n"
     " Description           : Lower Critical going low \n"
     "\n",
     "12V", false},
    {"sel get 5",
     "SEL Record ID          : 0005\n"
     " Record Type           : 02\n"
     " Timestamp             : 12/02/26 12/02/26\n"
     " Generator ID          : 0020\n"
     " EvM Revision          : 04\n"
     " Sensor Type           : Fan\n"
     " Sensor Number         : 03\n"
     " Event Type            : Threshold\n"
     " Event Direction       : Assertion Event\n"
     " Event Data (RAW)      : 502832\n"
     " Trigger Reading       : 2400.000RPM\n"
     " Trigger Threshold     : 3000.000RPM\n"
     " Description           : Lower Non-critical going low \n"
     "\n",
     "FAN1", false},
    {"sel get 6",
     "SEL Record ID          : 0006\n"
     " Record Type           : 02\n"
     " Timestamp             : 12/03/26 12/03/26\n"
     " Generator ID          : 0020\n"
     " EvM Revision          : 04\n"
     " Sensor Type           : Power Supply\n"
     " Sensor Number         : 04\n"
     " Event Type            : Sensor-specific Discrete\n"
     " Event Direction       : Assertion Event\n"
     " Event Data (RAW)      : 01ffff\n"
     " Event Interpretation  : Missing\n"
     " Description           : Failure detected\n"
     "\n",
     "PSU1 Status", false},
    {"sel get 7",
     "SEL Record ID          : 0007\n"
     " Record Type           : 02\n"
     " Timestamp             : 12/03/26 12/03/26\n"
     " Generator ID          : 0020\n"
     " EvM Revision          : 04\n"
     " Sensor Type           : Power Supply\n"
     " Sensor Number         : 04\n"
     " Event Type            : Sensor-specific Discrete\n"
     " Event Direction       : Deassertion Event\n"
     " Event Data (RAW)      : 01ffff\n"
     " Event Interpretation  : Missing\n"
     " Description           : Failure detected\n"
     "\n",
     "PSU1 Status", false},
    {"sel get 8",
     "SEL Record ID          : 0008\n"
     " Record Type           : 02\n"
     " Timestamp             : 12/04/26 12/04/26\n"
     " Generator ID          : 0020\n"
     " EvM Revision          : 04\n"
     " Sensor Type           : Fan\n"
     " Sensor Number         : 30\n"
     " Event Type            : Generic Discrete\n"
     " Event Direction       : Assertion Event\n"
     " Event Data            : 01ffff\n"
     " Description           : Redundancy Lost\n"
     "\n",
     nullptr, false},
    {"sel get 0x9",
     "SEL Record ID          : 0009\n"
     " Record Type           : 02\n"
     " Timestamp             : 12/04/26 12/04/26\n"
     " Generator ID          : 0020\n"
     " EvM Revision          : 04\n"
     " Sensor Type           : Temperature\n"
     " Sensor Number         : 01\n"
     " Event Type            : Threshold\n"
     " Event Direction       : Assertion Event\n"
     " Event Data (RAW)      : 01ffff\n"
     " Description           : Lower Non-critical going high\n"
     "\n",
     "CPU Temp", true},
    {"sel get 0xa",
     "SEL Record ID          : 000a\n"
     " Record Type           : 02\n"
     " Timestamp             : 12/04/26 12/04/26\n"
     " Generator ID          : 0020\n"
     " EvM Revision          : 04\n"
     " Sensor Type           : Temperature\n"
     " Sensor Number         : 60\n"
     " Event Type            : Threshold\n"
     " Event Direction       : Assertion Event\n"
     " Event Data            : 595c5a\n"
     " Description           : Upper Critical going high\n"
     "\n",
     nullptr, true},
    {"sel get 0xd",
     "SEL Record ID          : 000d\n"
     " Record Type           : 02\n"
     " Timestamp             : 12/04/26 12/04/26\n"
     " Generator ID          : 0020\n"
     " EvM Revision          : 04\n"
     " Sensor Type           : Physical Security\n"
     " Sensor Number         : 53\n"
     " Event Type            : Generic Discrete\n"
     " Event Direction       : Assertion Event\n"
     " Event Data (RAW)      : 01ffff\n"
     " Description           : State Asserted\n"
     "\n",
     "Gen Disc", true},
    {"sel get 0xe",
     "SEL Record ID          : 000e\n"
     " Record Type           : c0  (OEM timestamped)\n"
     " Timestamp             : 12/04/26 12/04/26\n"
     " Manufactacturer ID    : 000157\n"
     " OEM Defined           : 010203040506 [......]\n"
     "\n",
     nullptr, true},
    {"sel get 0xf",
     "SEL Record ID          : 000f\n"
     " Record Type           : e0  (OEM non-timestamped)\n"
     " OEM Defined           : 0102030405060708090a0b0c0d [.............]\n"
     "\n",
     nullptr, true},
    {"sel get 0x12",
     "SEL Record ID          : 0012\n"
     " Record Type           : 02\n"
     " Timestamp             : 12/04/26 12/04/26\n"
     " Generator ID          : 0020\n"
     " EvM Revision          : 04\n"
     " Sensor Type           : Temperature\n"
     " Sensor Number         : 44\n"
     " Event Type            : Threshold\n"
     " Event Direction       : Assertion Event\n"
     " Event Data (RAW)      : 595c5a\n"
     " Trigger Reading       : 0.000degrees C\n"
     " Trigger Threshold     : 0.000degrees C\n"
     " Description           : Upper Critical going high\n"
     "\n",
     "Raw Only", true},
    {"sel get 0x14",
     "SEL Record ID          : 0014\n"
     " Record Type           : 02\n"
     " Timestamp             : 12/04/26 12/04/26\n"
     " Generator ID          : 0020\n"
     " EvM Revision          : 04\n"
     " Sensor Type           : Temperature\n"
     " Sensor Number         : 02\n"
     " Event Type            : Threshold\n"
     " Event Direction       : Assertion Event\n"
     " Event Data            : 0700b4\n"
     " Description           : Upper Non-critical going high\n"
     "\n",
     nullptr, true},
    {"sel get 0x16",
     "SEL Record ID          : 0016\n"
     " Record Type           : 02\n"
     " Timestamp             : S+ 70/013 S+ 70/013\n"
     " Generator ID          : 0020\n"
     " EvM Revision          : 04\n"
     " Sensor Type           : Temperature\n"
     " Sensor Number         : 01\n"
     " Event Type            : Unspecified\n"
     " Event Direction       : Assertion Event\n"
     " Event Data (RAW)      : 01ffff\n"
     " Event Data            : 01ffff\n"
     " Description           : \n"
     "\n",
     "CPU Temp", true},
    {"sel get 0x17",
     "SEL Record ID          : 0017\n"
     " Record Type           : 02\n"
     " Timestamp             : S+ 70/013 S+ 70/013\n"
     " Generator ID          : 0020\n"
     " EvM Revision          : 04\n"
     " Sensor Type           : Temperature\n"
     " Sensor Number         : 01\n"
     " Event Type            : OEM\n"
     " Event Direction       : Assertion Event\n"
     " Event Data (RAW)      : 01ffff\n"
     " Description           : \n"
     "\n",
     "CPU Temp", true},
    {"sel get 0x18",
     "SEL Record ID          : 0018\n"
     " Record Type           : 02\n"
     " Timestamp             : S+ 70/013 S+ 70/013\n"
     " Generator ID          : 0020\n"
     " EvM Revision          : 04\n"
     " Sensor Type           : Temperature\n"
     " Sensor Number         : 01\n"
     " Event Type            : Reserved\n"
     " Event Direction       : Assertion Event\n"
     " Event Data (RAW)      : 01ffff\n"
     " Event Data            : 01ffff\n"
     " Description           : \n"
     "\n",
     "CPU Temp", true},
    {"sel get 0x19",
     "SEL Record ID          : 0019\n"
     " Record Type           : 02\n"
     " Timestamp             : S+ 70/013 S+ 70/013\n"
     " Generator ID          : 0020\n"
     " EvM Revision          : 04\n"
     " Sensor Type           : Temperature\n"
     " Sensor Number         : 01\n"
     " Event Type            : Reserved\n"
     " Event Direction       : Assertion Event\n"
     " Event Data (RAW)      : 01ffff\n"
     " Description           : D1 Power State\n"
     "\n",
     "CPU Temp", true},
};

// Printed once per sensor get, however many names are given, and not at all by sel get. SensorView
// cuts off this many characters without comparing them, so the rows of kSensorShown must begin
// with exactly this text.
const std::string kLocating = "Locating sensor record...\n";

// Gives a sensor's text as it appears behind an SEL entry or as a later name of sensor get, by
// taking its row from kSensorShown and removing the Locating line. One table thus serves both
// commands, and a changed sensor text has to be edited in one place.
std::string SensorView(const char *name) {
  for (const Shown &c : kSensorShown) {
    std::string line = c.line;
    // The table quotes only names with blanks, so both spellings are tried: FAN1 matches without
    // quotes, CPU Temp with them.
    if (line == std::string("sensor get ") + name ||
        line == std::string("sensor get \"") + name + "\"") {
      return std::string(c.out).substr(kLocating.size());
    }
  }
  // A name missing from the table marks the running test as failed but does not stop it. The empty
  // result then goes into the comparison, and the message names the sensor that was looked for.
  ADD_FAILURE() << name;
  return "";
}

// Builds the complete output expected for a sel get of one ID: the entry's own text, then the text
// of its sensor if the row names one. Line must be spelled as in kEntryShown: entry 9 is found
// under sel get 0x9, not under sel get 9.
std::string EntryOut(const char *line) {
  for (const EntryShown &c : kEntryShown) {
    // The test for nullptr has to come before SensorView, which builds a std::string from the
    // name. For sel get 8 the result is the entry alone, for sel get 2 the entry followed by the
    // CPU Temp view.
    if (std::string(c.line) == line) return std::string(c.entry) + (c.sensor ? SensorView(c.sensor) : "");
  }
  ADD_FAILURE() << line;
  return "";
}

// Finds the output of either command. Sensor rows are returned whole, with the Locating line that
// SensorView removes. All other lines go on to EntryOut, which also reports a line that is in
// neither table.
std::string ShownOut(const char *line) {
  for (const Shown &c : kSensorShown) {
    if (std::string(c.line) == line) return c.out;
  }
  return EntryOut(line);
}

class SensorGetShown : public ::testing::TestWithParam<Shown> {};

// Runs one row on a fresh rig. The output is compared in both cases, because a sensor without a
// reading still gets its header and the event lines that could be read before the command ends in
// an error.
TEST_P(SensorGetShown, EqualsIpmitool) {
  const Shown &c = GetParam();
  Rig rig(c.more);
  Result r = rig.Run(c.line);
  EXPECT_EQ(r.out, c.out);
  // The status is not a copy of ipmitool's number. Where that exited nonzero, as for Nonlinear,
  // Scan Off, Absent and Disc Off, the tool must return EFI_NOT_READY and say so on the error
  // stream. Where it exited with 0, the error stream must stay empty.
  if (c.ok) {
    EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_EQ(r.status, EFI_NOT_READY);
    EXPECT_NE(r.err.find("no reading: EFI_NOT_READY"), std::string::npos) << r.err;
  }
}

// One test per row, named by CaseName. GoogleTest wants these names to be unique and made of
// letters, digits and underscores, which a new row has to respect through whatever CaseName takes
// from it.
INSTANTIATE_TEST_SUITE_P(Sim, SensorGetShown, ::testing::ValuesIn(kSensorShown), CaseName<Shown>);

// ipmitool exits 0 for each, a sensor without a reading after the entry
// included.
class SelGetShown : public ::testing::TestWithParam<EntryShown> {};

// Runs one SEL row on a fresh rig. EntryOut joins the entry and its sensor, so a failure here can
// come from a sensor text of kSensorShown as well as from the entry. Unlike the sensor test it has
// no branch for failures: all rows expect success and an empty error stream.
TEST_P(SelGetShown, EqualsIpmitool) {
  const EntryShown &c = GetParam();
  Rig rig(c.more);
  Result r = rig.Run(c.line);
  EXPECT_EQ(r.out, EntryOut(c.line));
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Sim, SelGetShown, ::testing::ValuesIn(kEntryShown), CaseName<EntryShown>);

// Several IDs, 0 (the first) and 0xffff (the last), as ipmitool printed
// them: the entries one after the other, a line of dashes and a blank line
// after one with a sensor where another ID follows.
TEST(SelGet, SeveralIdsAsIpmitool) {
  // Expected between two entries when the first had a sensor behind it. Entry 1 names CPU1
  // Presence, so dashes come before entry 8. Entry 8 has no sensor, so entry 2 follows it
  // directly.
  const std::string dashes = "----------------------\n\n";
  // The expected text is a std::string here, not a pointer to a literal, because it is put
  // together from the single outputs at run time. Decimal, hexadecimal and octal spellings lead to
  // the same entry text, which prints the ID stored in the record and not the one typed: 0 shows
  // 0001 and 65535 shows 0008.
  const struct {
    const char *line;
    std::string out;
  } cases[] = {
      {"sel get 1 8", EntryOut("sel get 1") + dashes + EntryOut("sel get 8")},
      {"sel get 8 2", EntryOut("sel get 8") + EntryOut("sel get 2")},
      {"sel get 0x2 3", EntryOut("sel get 2") + dashes + EntryOut("sel get 3")},
      {"sel get 0", EntryOut("sel get 1")},
      {"sel get 65535", EntryOut("sel get 8")},
      {"sel get 0xffff 010", EntryOut("sel get 8") + EntryOut("sel get 8")},  // 010: octal
  };
  for (const auto &c : cases) {
    // A new rig for each line, so the reservation count and recorded requests of one case do not
    // carry over into the next.
    Rig rig;
    Result r = rig.Run(c.line);
    EXPECT_EQ(r.out, c.out) << c.line;
    EXPECT_EQ(r.status, EFI_SUCCESS) << c.line << r.err;
  }
  // ipmitool's dashes follow the entry even where the next ID fails.
  Rig rig;
  // Here ID 99 comes second and is missing. The dashes depend on another ID being on the line, not
  // on whether it can be read, so they are expected at the very end of the output.
  Result r = rig.Run("sel get 2 99");
  EXPECT_EQ(r.out, EntryOut("sel get 2") + dashes);
  EXPECT_EQ(r.status, EFI_DEVICE_ERROR);
}


size_t Sent(Rig &rig, uint8_t netfn, uint8_t cmd) {
  size_t count = 0;
  for (const Bytes &r : rig.bmc().Requests()) count += r[0] >> 2 == netfn && r[1] == cmd;
  return count;
}

// A bad ID anywhere on the line costs no exchange at all.
TEST(SelGet, BadIdsAskNothing) {
  // A word, a number above 65535, a negative one and 65536 in hexadecimal, the first value that no
  // longer fits 16 bits. Two of the lines begin with the valid ID 2: entry 2 must not be shown or
  // fetched, so the whole line has to be checked before the first request.
  for (const char *line : {"sel get 2 abc", "sel get 70000", "sel get 2 -1", "sel get 0x10000"}) {
    Rig rig;
    Result r = rig.Run(line);
    EXPECT_EQ(r.status, EFI_INVALID_PARAMETER) << line;
    EXPECT_EQ(r.out, "") << line;
    EXPECT_NE(r.err.find("a SEL ID must be a number up to 65535"), std::string::npos) << r.err;
    // Looks at what reached the BMC, not just at the output. A tool that read the repository first
    // and then refused the ID would pass the checks above and fail here.
    EXPECT_EQ(rig.bmc().Requests().size(), 0u) << line;
  }
  Rig rig;
  // Without an ID the command is refused as well, with the same status and again without traffic.
  // The wording of the message is left open here.
  Result r = rig.Run("sel get");
  EXPECT_EQ(r.status, EFI_INVALID_PARAMETER);
  EXPECT_EQ(rig.bmc().Requests().size(), 0u);
}

// An entry the BMC does not have is named; the others are shown and the
// status stays nonzero.
TEST(SelGet, MissingEntryNamedOthersShown) {
  Rig rig;
  // The missing ID stands first, so two things are tested: the loop goes on after a failure, and
  // the success of entry 2 does not overwrite the earlier error status. No dashes are expected,
  // since nothing follows entry 2.
  Result r = rig.Run("sel get 99 2");
  EXPECT_EQ(r.status, EFI_DEVICE_ERROR);
  EXPECT_EQ(r.out, ShownOut("sel get 2"));
  // Compared in full, unlike most error texts here. The ID appears in hexadecimal, 99 being 0063h,
  // and CBh is the completion code that GetSelEntry returns at its end. Equality also shows that
  // entry 2 adds no error of its own.
  EXPECT_EQ(r.err,
            "ipmi: Get SEL Entry 0063h: completion code cbh (Requested Sensor, data, or record "
            "not present): EFI_DEVICE_ERROR\n");
}

// An answer with completion code 00h but too few bytes must be refused as a protocol error before
// anything is printed, rather than shown with fields that did not arrive.
TEST(SelGet, ShortEntryNamed) {
  Rig rig;
  // Index 1 is entry 0002h. Ten bytes keep its ID, so the simulator still finds it. The answer
  // then has 2 bytes of next ID and 10 of the entry, the 12 in the message, where 2 + 16 = 18 are
  // needed.
  rig.sim.sel[1].resize(10);
  Result r = rig.Run("sel get 2");
  EXPECT_EQ(r.status, EFI_PROTOCOL_ERROR);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Get SEL Entry 0002h: 12 response data bytes, 18 expected"),
            std::string::npos)
      << r.err;
}

// A repository that loops ends the sensor search with an error naming the
// record; the entry is shown without its sensor.
TEST(SelGet, SdrLoopEndsTheSearch) {
  Rig rig;
  rig.sim.sdr_loop = true;
  // Entry 8 is chosen because its sensor 30h has no record. The search finds no match that could
  // end it early and runs into the repeated ID 0001h.
  Result r = rig.Run("sel get 8");
  EXPECT_EQ(r.status, EFI_PROTOCOL_ERROR);
  // The same text as on a sound repository, where the entry has no sensor either. The loop may
  // change the status and the error stream but must not cost the entry already fetched.
  EXPECT_EQ(r.out, ShownOut("sel get 8"));
  EXPECT_NE(r.err.find("record ID 0001h seen before"), std::string::npos) << r.err;

  // The same rig is used again with the loop still switched on. Sensor get walks the repository
  // for a name instead of a number, and an unknown name likewise cannot end the search before the
  // repetition.
  r = rig.Run("sensor get Nosuch");
  EXPECT_EQ(r.status, EFI_PROTOCOL_ERROR);
  EXPECT_NE(r.err.find("record ID 0001h seen before"), std::string::npos) << r.err;
}

// One "Locating" line, then each sensor, as ipmitool printed them.
TEST(SensorGet, SeveralNamesAsIpmitool) {
  Rig rig;
  // The three names have records of different kinds: a full sensor, a management controller
  // locator and an event-only sensor. Their layouts differ, and they must still follow each other
  // without a further Locating line or a separator.
  Result r = rig.Run("sensor get FAN1 BMC \"POST Events\"");
  EXPECT_EQ(r.out, ShownOut("sensor get FAN1") + SensorView("BMC") + SensorView("POST Events"));
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
}

// A name without a record is reported, and the names after it are shown.
TEST(SensorGet, UnknownNameNamedOthersShown) {
  Rig rig;
  // The unknown name comes first. Its error goes to the error stream, and the output is the same
  // as for FAN1 alone, with the Locating line printed once.
  Result r = rig.Run("sensor get Nosuch FAN1");
  EXPECT_EQ(r.status, EFI_NOT_FOUND);
  EXPECT_EQ(r.out, ShownOut("sensor get FAN1"));
  EXPECT_EQ(r.err, "ipmi: sensor 'Nosuch': no sensor data record of that name: EFI_NOT_FOUND\n");
  // A sensor without a reading anywhere on the line makes the status nonzero.
  r = rig.Run("sensor get \"Scan Off\" FAN1");
  // The failing sensor stands first here and last in the next run. Together the two show that the
  // status neither depends on the final name alone nor is reset by a name that succeeds.
  EXPECT_EQ(r.status, EFI_NOT_READY);
  r = rig.Run("sensor get FAN1 \"Scan Off\"");
  EXPECT_EQ(r.status, EFI_NOT_READY);
  // The whole error text of the last run: one line for Scan Off and nothing for FAN1. The reading
  // failed because the sensor's status byte is 80h, although the byte before it holds a value,
  // 32h.
  EXPECT_EQ(r.err, "ipmi: sensor 'Scan Off': no reading: EFI_NOT_READY\n");
}

}  // namespace
