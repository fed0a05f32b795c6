// fru print, sdr list|elist and sensor list against a BMC model that serves
// a SDR repository, sensor readings and FRU devices the way ipmi_sim does:
// Get SDR in pieces of at most 32 bytes under a reservation, Read FRU Data
// below 80h bytes. The records, readings and FRU images are the ones of an
// ipmi_sim configuration, and the expected texts are what ipmitool printed
// for it over LAN.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ToolRig.h"

namespace {

using model::Bytes;
using tool_test::CaseName;
using tool_test::Result;
using tool_test::ToolRig;

// ---- the ipmi_sim configuration's data ----

const std::vector<Bytes> kRecords = {
    {0x01, 0x00, 0x51, 0x12, 0x0e, 0x20, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00, 0x06, 0x01,
     0x00, 0xc3, 0x42, 0x4d, 0x43},
    {0x02, 0x00, 0x51, 0x01, 0x33, 0x20, 0x00, 0x01, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01,
     0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x01, 0x2d, 0x00, 0x00, 0xff, 0x00, 0x5f, 0x5a, 0x55, 0x05, 0x0a, 0x0f,
     0x00, 0x00, 0x00, 0x00, 0x00, 0xc8, 0x43, 0x50, 0x55, 0x20, 0x54, 0x65, 0x6d, 0x70},
    {0x03, 0x00, 0x51, 0x01, 0x2e, 0x20, 0x00, 0x02, 0x03, 0x01, 0x7f, 0x68, 0x02, 0x01,
     0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x00, 0x04, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,
     0x00, 0xe0, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0xe6, 0xdc, 0xd2, 0xaa, 0xb4, 0xbe,
     0x00, 0x00, 0x00, 0x00, 0x00, 0xc3, 0x31, 0x32, 0x56},
    {0x04, 0x00, 0x51, 0x01, 0x30, 0x20, 0x00, 0x03, 0x1d, 0x01, 0x7f, 0x68, 0x04, 0x01,
     0x95, 0x7a, 0x95, 0x7a, 0x07, 0x07, 0x00, 0x12, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0a, 0x14,
     0x00, 0x00, 0x00, 0x00, 0x00, 0xc5, 0x46, 0x61, 0x6e, 0x20, 0x31},
    {0x05, 0x00, 0x51, 0x01, 0x32, 0x20, 0x00, 0x04, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01,
     0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x80, 0x01, 0x00, 0x00, 0x01, 0x00, 0xf6, 0xc0,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x64, 0x5a, 0x50, 0xf0, 0xf6, 0xfb,
     0x00, 0x00, 0x00, 0x00, 0x00, 0xc7, 0x41, 0x6d, 0x62, 0x69, 0x65, 0x6e, 0x74},
    {0x06, 0x00, 0x51, 0x02, 0x25, 0x20, 0x00, 0x05, 0x0a, 0x01, 0x63, 0x40, 0x08, 0x6f,
     0x7f, 0x00, 0x7f, 0x00, 0x7f, 0x00, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0xca, 0x50, 0x53, 0x31, 0x20, 0x53, 0x74, 0x61, 0x74, 0x75, 0x73},
    {0x07, 0x00, 0x51, 0x02, 0x24, 0x20, 0x00, 0x06, 0x07, 0x01, 0x63, 0x40, 0x07, 0x6f,
     0xff, 0x7f, 0xff, 0x7f, 0xff, 0x7f, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0xc9, 0x43, 0x50, 0x55, 0x20, 0x4d, 0x75, 0x6c, 0x74, 0x69},
    {0x08, 0x00, 0x51, 0x02, 0x22, 0x20, 0x00, 0x07, 0x07, 0x01, 0x63, 0x40, 0x0c, 0x6f,
     0xff, 0x7f, 0xff, 0x7f, 0xff, 0x7f, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0xc7, 0x48, 0x69, 0x20, 0x62, 0x69, 0x74, 0x73},
    {0x09, 0x00, 0x51, 0x02, 0x26, 0x20, 0x00, 0x08, 0x03, 0x01, 0x63, 0x68, 0x01, 0x01,
     0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0xcb, 0x43, 0x6f, 0x6d, 0x70, 0x61, 0x63, 0x74, 0x20, 0x54, 0x68,
     0x72},
    {0x0a, 0x00, 0x51, 0x01, 0x33, 0x20, 0x00, 0x09, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01,
     0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0xc0, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x09, 0x08, 0x07, 0x01, 0x02, 0x03,
     0x00, 0x00, 0x00, 0x00, 0x00, 0xc8, 0x4e, 0x6f, 0x41, 0x6e, 0x61, 0x6c, 0x6f, 0x67},
    {0x0b, 0x00, 0x51, 0x01, 0x35, 0x20, 0x00, 0x0a, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01,
     0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x5a, 0x50, 0x46, 0x0a, 0x14, 0x1e,
     0x00, 0x00, 0x00, 0x00, 0x00, 0xca, 0x4e, 0x6f, 0x53, 0x63, 0x61, 0x6e, 0x20, 0x54,
     0x68, 0x72},
    {0x0c, 0x00, 0x51, 0x02, 0x26, 0x20, 0x00, 0x0b, 0x03, 0x01, 0x63, 0x40, 0x07, 0x6f,
     0xff, 0x7f, 0xff, 0x7f, 0xff, 0x7f, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0xcb, 0x4e, 0x6f, 0x53, 0x63, 0x61, 0x6e, 0x20, 0x44, 0x69, 0x73,
     0x63},
    {0x0d, 0x00, 0x51, 0x02, 0x27, 0x20, 0x00, 0x0c, 0x03, 0x01, 0x63, 0x40, 0x07, 0x6f,
     0xff, 0x7f, 0xff, 0x7f, 0xff, 0x7f, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0xcc, 0x4d, 0x69, 0x73, 0x73, 0x69, 0x6e, 0x67, 0x20, 0x44, 0x69,
     0x73, 0x63},
    {0x0e, 0x00, 0x51, 0x01, 0x36, 0x20, 0x00, 0x0d, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01,
     0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x5a, 0x50, 0x46, 0x0a, 0x14, 0x1e,
     0x00, 0x00, 0x00, 0x00, 0x00, 0xcb, 0x4d, 0x69, 0x73, 0x73, 0x69, 0x6e, 0x67, 0x20,
     0x54, 0x68, 0x72},
    {0x0f, 0x00, 0x51, 0x01, 0x31, 0x20, 0x00, 0x0e, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01,
     0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x00, 0x01, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00,
     0x00, 0xe0, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0xc6, 0x4c, 0x69, 0x6e, 0x20, 0x6c, 0x6e},
    {0x10, 0x00, 0x51, 0x01, 0x34, 0x20, 0x00, 0x0f, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01,
     0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x00, 0x01, 0x00, 0x70, 0x01, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0xc9, 0x4e, 0x6f, 0x6e, 0x6c, 0x69, 0x6e, 0x65, 0x61,
     0x72},
    {0x11, 0x00, 0x51, 0x01, 0x31, 0x20, 0x00, 0x10, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01,
     0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x5a, 0x50, 0x46, 0x0a, 0x14, 0x1e,
     0x00, 0x00, 0x00, 0x00, 0x00, 0xc6, 0x41, 0x74, 0x20, 0x55, 0x43, 0x52},
    {0x12, 0x00, 0x51, 0x01, 0x38, 0x20, 0x00, 0x11, 0x03, 0x01, 0x7f, 0x68, 0x01, 0x01,
     0x95, 0x7a, 0x95, 0x7a, 0x3f, 0x3f, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x5a, 0x50, 0x46, 0x0a, 0x14, 0x1e,
     0x00, 0x00, 0x00, 0x00, 0x00, 0xcd, 0x4e, 0x6f, 0x20, 0x74, 0x68, 0x72, 0x65, 0x73,
     0x68, 0x6f, 0x6c, 0x64, 0x73},
    {0x13, 0x00, 0x51, 0x11, 0x18, 0x20, 0x01, 0x80, 0x00, 0x00, 0x10, 0x00, 0x07, 0x01,
     0x00, 0xcd, 0x42, 0x61, 0x73, 0x65, 0x62, 0x6f, 0x61, 0x72, 0x64, 0x20, 0x46, 0x52,
     0x55},
    {0x14, 0x00, 0x51, 0x11, 0x13, 0x20, 0xa0, 0x00, 0x00, 0x00, 0x10, 0x00, 0x0a, 0x02,
     0x00, 0xc8, 0x50, 0x68, 0x79, 0x73, 0x20, 0x46, 0x52, 0x55},
    {0x15, 0x00, 0x51, 0x03, 0x16, 0x20, 0x00, 0x30, 0x07, 0x01, 0x07, 0x6f, 0x00, 0x00,
     0x00, 0x00, 0xca, 0x45, 0x76, 0x65, 0x6e, 0x74, 0x20, 0x4f, 0x6e, 0x6c, 0x79},
};
// Sensor number: Get Sensor Reading, Get Sensor Thresholds (completion code first).
const std::map<uint8_t, std::pair<Bytes, Bytes>> kSensors = {
    {1, {{0x00, 0x2d, 0xc0, 0x00, 0x00}, {0x00, 0x3f, 0x0f, 0x0a, 0x05, 0x55, 0x5a, 0x5f}}},
    {2, {{0x00, 0xcb, 0xc0, 0x00, 0x00}, {0x00, 0x3f, 0xbe, 0xb4, 0xaa, 0xd2, 0xdc, 0xe6}}},
    {3, {{0x00, 0x3c, 0xc0, 0x00, 0x00}, {0x00, 0x07, 0x14, 0x0a, 0x05, 0x00, 0x00, 0x00}}},
    {4, {{0x00, 0xf0, 0xc0, 0x3f, 0x00}, {0x00, 0x3f, 0xfb, 0xf6, 0xf0, 0x50, 0x5a, 0x64}}},
    {5, {{0x00, 0x00, 0xc0, 0x01, 0x00}, {0xc1}}},
    {6, {{0x00, 0x00, 0xc0, 0x82, 0x00}, {0xc1}}},
    {7, {{0x00, 0x00, 0xc0, 0x00, 0x05}, {0xc1}}},
    {8, {{0x00, 0x21, 0xc0, 0x00, 0x00}, {0x00, 0x3f, 0x0f, 0x0a, 0x05, 0x50, 0x5a, 0x64}}},
    {9, {{0x00, 0x05, 0xc0, 0x00, 0x00}, {0x00, 0x3f, 0x03, 0x02, 0x01, 0x07, 0x08, 0x09}}},
    {10, {{0x00, 0x32, 0x80, 0x00, 0x00}, {0x00, 0x3f, 0x1e, 0x14, 0x0a, 0x46, 0x50, 0x5a}}},
    {11, {{0x00, 0x00, 0x80, 0x80, 0x00}, {0xc1}}},
    {12, {{0xcc}, {0xcc}}},
    {13, {{0xcc}, {0xcc}}},
    {14, {{0x00, 0x64, 0xc0, 0x00, 0x00}, {0x00, 0x3f, 0x28, 0x1e, 0x14, 0xb4, 0xbe, 0xc8}}},
    {15, {{0x00, 0x05, 0xc0, 0x07, 0x00}, {0x00, 0x3f, 0x28, 0x1e, 0x14, 0xb4, 0xbe, 0xc8}}},
    {16, {{0x00, 0x55, 0xc0, 0x18, 0x00}, {0x00, 0x3f, 0x1e, 0x14, 0x0a, 0x46, 0x50, 0x5a}}},
    {17, {{0x00, 0x32, 0xc0, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}},
};
// Keyed by FRU device ID; the model answers an ID that is not here, such as 2, with CCh. Tests
// compare saved files with these bytes and work out request counts from their sizes, so a changed
// image changes those expectations too.
const std::map<uint8_t, Bytes> kFrus = {
    {0, {0x01, 0x00, 0x01, 0x07, 0x0f, 0x00, 0x00, 0xe8, 0x01, 0x06, 0x17, 0xc7, 0x43, 0x48,
     0x2d, 0x50, 0x4e, 0x2d, 0x31, 0xc8, 0x43, 0x48, 0x2d, 0x53, 0x45, 0x52, 0x2d, 0x39,
     0xcf, 0x43, 0x68, 0x61, 0x73, 0x73, 0x69, 0x73, 0x20, 0x65, 0x78, 0x74, 0x72, 0x61,
     0x20, 0x31, 0x87, 0x73, 0x8a, 0x8b, 0x29, 0x0d, 0x44, 0x12, 0xc1, 0x00, 0x00, 0x09,
     0x01, 0x08, 0x00, 0x80, 0x9f, 0xd5, 0xcb, 0x41, 0x63, 0x6d, 0x65, 0x20, 0x42, 0x6f,
     0x61, 0x72, 0x64, 0x73, 0xcb, 0x4d, 0x61, 0x69, 0x6e, 0x62, 0x6f, 0x61, 0x72, 0x64,
     0x20, 0x58, 0x86, 0xe2, 0x5c, 0xca, 0x91, 0x34, 0x51, 0x44, 0x12, 0x34, 0xab, 0xcd,
     0x03, 0x01, 0x02, 0xfe, 0xcb, 0x62, 0x6f, 0x61, 0x72, 0x64, 0x20, 0x65, 0x78, 0x74,
     0x72, 0x61, 0xc1, 0x00, 0x00, 0x00, 0x00, 0xf5, 0x01, 0x0a, 0x00, 0xc4, 0x41, 0x63,
     0x6d, 0x65, 0xcb, 0x53, 0x65, 0x72, 0x76, 0x65, 0x72, 0x20, 0x39, 0x30, 0x30, 0x30,
     0xc5, 0x50, 0x4e, 0x2d, 0x37, 0x37, 0xc3, 0x31, 0x2e, 0x32, 0xc6, 0x50, 0x53, 0x45,
     0x52, 0x2d, 0x35, 0xc7, 0x41, 0x53, 0x53, 0x45, 0x54, 0x2d, 0x31, 0xc7, 0x66, 0x69,
     0x6c, 0x65, 0x2e, 0x69, 0x64, 0xca, 0x70, 0x72, 0x6f, 0x64, 0x20, 0x65, 0x78, 0x74,
     0x72, 0x61, 0xc7, 0x65, 0x78, 0x74, 0x72, 0x61, 0x20, 0x32, 0xc1, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x14}},
    {1, {0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xfe, 0x01, 0x02, 0x00, 0x3d, 0x00, 0x00,
     0xc1, 0x4d, 0xc0, 0xc1, 0x53, 0xc1, 0x50, 0xc0, 0xc1, 0x19, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
};

// ---- the model ----

struct SdrBmc {
  // Each model starts from its own copy of the three tables, so a test can drop, shorten or
  // corrupt entries without touching the constants that others compare with.
  std::vector<Bytes> records = kRecords;
  // Set Sensor Thresholds writes into this copy, so later reads on the same rig see the new
  // values.
  std::map<uint8_t, std::pair<Bytes, Bytes>> sensors = kSensors;
  std::map<uint8_t, Bytes> frus = kFrus;
  // The position gives a record its ID; the first two bytes stored in it are ignored.
  std::vector<Bytes> sel;  // 16-byte records, IDs 1, 2, ...
  size_t sdr_piece = 32;   // larger Get SDR reads are refused (CAh)
  size_t fru_piece = 0x7f; // larger Read FRU Data is refused (C8h)
  int cancel_at = -1;      // the reservation is lost before this Get SDR
  uint16_t first_next = 0; // nonzero: the first record names this one next
  bool no_repository = false;  // Reserve SDR Repository is an invalid command
  bool pad = false;        // every count answered whole, zeros past the record (as ipmi_sim)
  // Counts the Get SDR requests that reach GetSdr, refused ones included. cancel_at is an index
  // into this count, starting at 0.
  int get_sdrs = 0;
  // The reservation that currently holds. Raising it makes the number a client took earlier stale.
  uint16_t reservation = 0;

  // Builds a response frame: responses use the odd network function next to the request's, shifted
  // past the two LUN bits. For 0Ah and command 23h that gives 2Ch, 23h and then the body, whose
  // first byte is the completion code.
  static Bytes Answer(uint8_t netfn, uint8_t cmd, Bytes body) {
    Bytes frame = {static_cast<uint8_t>((netfn | 1) << 2), cmd};
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
  }

  // The shift drops the LUN, and the command's own data starts at the third byte. A request is
  // expected to have at least the two header bytes.
  Bytes Handle(const Bytes &request) {
    uint8_t netfn = request[0] >> 2, cmd = request[1];
    Bytes data(request.begin() + 2, request.end());
    return Answer(netfn, cmd, Body(netfn, cmd, data));
  }

  // Answers by network function, command and, for nearly all commands, exact data length. A
  // request of another length matches no branch and ends at the C1h below, so a malformed request
  // shows up as an invalid command.
  Bytes Body(uint8_t netfn, uint8_t cmd, const Bytes &d) {
    if (netfn == 0x0A && cmd == 0x22) {
      if (no_repository) return {0xC1};
      // Taking a new reservation cancels the one before it, as a second user of the repository
      // would.
      ++reservation;
      return {0x00, static_cast<uint8_t>(reservation), static_cast<uint8_t>(reservation >> 8)};
    }
    // The six bytes are the reservation, the record ID, the offset and the count, with both 16-bit
    // values low byte first.
    if (netfn == 0x0A && cmd == 0x23 && d.size() == 6) return GetSdr(d);
    if (netfn == 0x0A && cmd == 0x40) {
      // The number of entries fills just the low byte of its field, so a test log must stay under
      // 256 records.
      Bytes info = {0x00, 0x51, static_cast<uint8_t>(sel.size()), 0x00, 0x50, 0x3e};
      // Eight FFh bytes stand for the two timestamps, last addition and last erase.
      info.insert(info.end(), 8, 0xFF);
      info.push_back(0x0A);
      return info;
    }
    if (netfn == 0x0A && cmd == 0x43 && d.size() == 6) {
      // ID 0 asks for the first entry. FFFFh, which IPMI defines as the last entry, is not handled
      // specially here and is answered CBh.
      size_t id = d[2] | d[3] << 8;
      if (id == 0) id = 1;
      if (id > sel.size()) return {0xCB};
      // Entries are linked in order and the last one names FFFFh, which ends the walk: with three
      // records, 1 names 2, 2 names 3 and 3 names FFFFh.
      size_t next = id < sel.size() ? id + 1 : 0xFFFF;
      // The ID is written from the position, in place of the two bytes skipped when the record is
      // copied in below.
      Bytes entry = {0x00, static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8),
                     static_cast<uint8_t>(id), 0x00};
      entry.insert(entry.end(), sel[id - 1].begin() + 2, sel[id - 1].end());
      return entry;
    }
    // The data is the sensor number, a mask with one bit for each threshold, and six values: lower
    // non-critical, critical and non-recoverable, then upper in the same order.
    if (netfn == 0x04 && cmd == 0x26 && d.size() == 8) {
      auto s = sensors.find(d[0]);
      if (s == sensors.end()) return {0xCB};
      // A reference, so the change stays in the model.
      Bytes &t = s->second.second;
      for (int bit = 0; bit < 6; bit++) {
        // The stored Get answer has a completion code and a mask before its values, the request a
        // sensor number and a mask, so the same index serves both. Mask 10h is bit 4 and copies
        // byte 6, the upper critical value. Sensors whose stored answer is a bare error code stay
        // as they are.
        if ((d[1] >> bit & 1) && t.size() == 8) t[2 + bit] = d[2 + bit];
      }
      return {0x00};
    }
    if (netfn == 0x04 && (cmd == 0x2D || cmd == 0x27) && d.size() == 1) {
      auto s = sensors.find(d[0]);
      if (s == sensors.end()) return {0xCB};
      // The stored answers begin with their completion code and go out unchanged, which is how a
      // sensor can refuse one of the two commands and serve the other.
      return cmd == 0x2D ? s->second.first : s->second.second;
    }
    // The answer is the size, low byte first, and a zero that marks the device as read by bytes,
    // not by words.
    if (netfn == 0x0A && cmd == 0x10 && d.size() == 1) {
      auto f = frus.find(d[0]);
      if (f == frus.end()) return {0xCC};
      return {0x00, static_cast<uint8_t>(f->second.size()),
              static_cast<uint8_t>(f->second.size() >> 8), 0x00};
    }
    if (netfn == 0x0A && cmd == 0x11 && d.size() == 4) {
      auto f = frus.find(d[0]);
      if (f == frus.end()) return {0xCC};
      size_t offset = d[1] | d[2] << 8, count = d[3];
      // The size limit is tested before the offset, so a tool that asks for too much learns about
      // the piece even at a bad offset.
      if (count > fru_piece) return {0xC8};
      // An offset equal to the size is accepted and answered with a count of 0.
      if (offset > f->second.size()) return {0xC9};
      // A read across the end is cut short, and the count byte in the answer tells how much came.
      count = std::min(count, f->second.size() - offset);
      Bytes r = {0x00, static_cast<uint8_t>(count)};
      r.insert(r.end(), f->second.begin() + offset, f->second.begin() + offset + count);
      return r;
    }
    // Commands this model does not know are reported as invalid, which leaves the tool to cope
    // without them.
    return {0xC1};
  }

  Bytes GetSdr(const Bytes &d) {
    // The comparison uses the count before it is raised, so a cancel_at of 0 hits the very first
    // request and -1 hits none. Since the count goes on rising, the loss happens once, and the
    // retry is served.
    if (get_sdrs++ == cancel_at) ++reservation;  // someone else reserved
    // C5h tells the client that its reservation is gone. It is tested before the ID, the offset
    // and the count.
    if ((d[0] | d[1] << 8) != reservation) return {0xC5};
    uint16_t id = d[2] | d[3] << 8;
    size_t offset = d[4], count = d[5];
    for (size_t i = 0; i < records.size(); i++) {
      const Bytes &r = records[i];
      // ID 0 matches the first record; otherwise the ID in the record's first two bytes decides,
      // not its position.
      if (id != 0 && (r[0] | r[1] << 8) != id) continue;
      // A count of FFh asks for the whole record and is exempt from the piece limit.
      if (count != 0xFF && count > sdr_piece) return {0xCA};
      if (offset > r.size()) return {0xC9};
      // Without pad the count is cut to what is left of the record. With pad a plain count is
      // kept, so the answer can run past the end; FFh is cut in either mode.
      if (!pad || count == 0xFF) count = std::min(count, r.size() - offset);
      // The next ID is taken from the neighbour's own bytes, so a test that changes the list needs
      // no links repaired. FFFFh marks the last record.
      uint16_t next = i + 1 < records.size() ? (records[i + 1][0] | records[i + 1][1] << 8) : 0xFFFF;
      // Lets a test send the walk to an ID that no record has.
      if (i == 0 && first_next != 0) next = first_next;
      Bytes a = {0x00, static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8)};
      // The copy is widened with zeros to cover the count, or the ranges below would run past the
      // record. A 19-byte record asked for 32 bytes with pad gets 13 zeros at the end.
      Bytes padded = r;
      padded.resize(std::max(r.size(), offset + count));
      a.insert(a.end(), padded.begin() + offset, padded.begin() + offset + count);
      return a;
    }
    // Reached for an unknown ID and for an empty repository, where ID 0 finds no record either.
    return {0xCB};
  }
};

struct Rig : ToolRig {
  SdrBmc sim;
  Rig() {
    // The handler keeps a pointer to this object, so a Rig has to stay where it was built and must
    // not be copied or moved. Changes to sim take effect with the next request.
    bmc().SetHandler([this](const Bytes &request) { return sim.Handle(request); });
  }
  // The requests of one kind the tool sent.
  std::vector<Bytes> Sent(uint8_t netfn, uint8_t cmd) {
    std::vector<Bytes> found;
    for (const Bytes &r : bmc().Requests()) {
      // The two header bytes are cut off, so index 0 is the first data byte. In Get SDR, 4 is the
      // offset and 5 the count; in Read FRU Data, 1 and 2 are the offset and 3 the count. Refused
      // requests are in the list as well.
      if (r[0] >> 2 == netfn && r[1] == cmd) found.emplace_back(r.begin() + 2, r.end());
    }
    return found;
  }
};

// ---- what ipmitool printed ----

// But for FRU 1: its board area holds C1h where the manufacturer's name
// stands. That ends the fields (the FRU format's end-of-fields mark);
// ipmitool shows a one-character name "M" instead, then the bytes after it
// as the serial "S" and part number "P".

struct Listing {
  // The command line without the program's name; it also serves as the key by which Expected()
  // finds the output.
  const char *line;
  const char *out;
};

const Listing kListings[] = {
    {"sdr list",
     "CPU Temp         | 45 degrees C      | ok\n"
     "12V              | 12.18 Volts       | ok\n"
     "Fan 1            | 3000 RPM          | ok\n"
     "Ambient          | -26 degrees C     | nr\n"
     "PS1 Status       | 0x01              | ok\n"
     "CPU Multi        | 0x82              | ok\n"
     "Hi bits          | 0x00              | ok\n"
     "Compact Thr      | 0x00              | ok\n"
     "NoAnalog         | 0x00              | ok\n"
     "NoScan Thr       | disabled          | ns\n"
     "NoScan Disc      | Not Readable      | ns\n"
     "Missing Disc     | Not Readable      | ns\n"
     "Missing Thr      | no reading        | ns\n"
     "Lin ln           | 0 degrees C       | ok\n"
     "Nonlinear        | no reading        | ns\n"
     "At UCR           | 85 degrees C      | cr\n"
     "No thresholds    | 50 degrees C      | ok\n"},
    {"sdr elist",
     "CPU Temp         | 01h | ok  |  3.1 | 45 degrees C\n"
     "12V              | 02h | ok  |  3.1 | 12.18 Volts\n"
     "Fan 1            | 03h | ok  | 29.1 | 3000 RPM\n"
     "Ambient          | 04h | lnr |  3.1 | -26 degrees C\n"
     "PS1 Status       | 05h | ok  | 10.1 | Presence detected\n"
     "CPU Multi        | 06h | ok  |  7.1 | Thermal Trip, Presence detected\n"
     "Hi bits          | 07h | ok  |  7.1 | Spare, Critical Overtemperature\n"
     "Compact Thr      | 08h | ok  |  3.1 | \n"
     "NoAnalog         | 09h | ok  |  3.1 | \n"
     "NoScan Thr       | 0Ah | ns  |  3.1 | Disabled\n"
     "NoScan Disc      | 0Bh | ns  |  3.1 | Disabled\n"
     "Missing Disc     | 0Ch | ns  |  3.1 | No Reading\n"
     "Missing Thr      | 0Dh | ns  |  3.1 | No Reading\n"
     "Lin ln           | 0Eh | ok  |  3.1 | 0 degrees C\n"
     "Nonlinear        | 0Fh | ns  |  3.1 | No Reading\n"
     "At UCR           | 10h | ucr |  3.1 | 85 degrees C\n"
     "No thresholds    | 11h | ok  |  3.1 | 50 degrees C\n"},
    {"sensor list",
     "CPU Temp         | 45.000     | degrees C  | ok    | 5.000     | 10.000    | 15.000    | 85.000    | 90.000    | 95.000    \n"
     "12V              | 12.180     | Volts      | ok    | 10.200    | 10.800    | 11.400    | 12.600    | 13.200    | 13.800    \n"
     "Fan 1            | 3000.000   | RPM        | ok    | 250.000   | 500.000   | 1000.000  | na        | na        | na        \n"
     "Ambient          | -26.000    | degrees C  | nr    | -26.000   | -20.000   | -15.000   | 70.000    | 80.000    | 90.000    \n"
     "PS1 Status       | 0x1        | discrete   | 0x0100| na        | na        | na        | na        | na        | na        \n"
     "CPU Multi        | 0x82       | discrete   | 0x8200| na        | na        | na        | na        | na        | na        \n"
     "Hi bits          | 0x0        | discrete   | 0x0005| na        | na        | na        | na        | na        | na        \n"
     "Compact Thr      | 0x21       |            | ok    | na        | na        | na        | na        | na        | na        \n"
     "NoAnalog         | 0x5        |            | ok    | 0x1       | 0x2       | 0x3       | 0x7       | 0x8       | 0x9       \n"
     "NoScan Thr       | na         |            | na    | 10.000    | 20.000    | 30.000    | 70.000    | 80.000    | 90.000    \n"
     "NoScan Disc      | na         | discrete   | na    | na        | na        | na        | na        | na        | na        \n"
     "Missing Disc     | na         | discrete   | na    | na        | na        | na        | na        | na        | na        \n"
     "Missing Thr      | na         |            | na    | na        | na        | na        | na        | na        | na        \n"
     "Lin ln           | 0.000      | degrees C  | ok    | -1.609    | -1.204    | -0.916    | 0.588     | 0.642     | 0.693     \n"
     "Nonlinear        | na         |            | na    | 20.000    | 30.000    | 40.000    | 180.000   | 190.000   | 200.000   \n"
     "At UCR           | 85.000     | degrees C  | cr    | 10.000    | 20.000    | 30.000    | 70.000    | 80.000    | 90.000    \n"
     "No thresholds    | 50.000     | degrees C  | ok    | na        | na        | na        | na        | na        | na        \n"},
    {"sdr list all",
     "BMC              | Dynamic MC @ 20h  | ok\n"
     "CPU Temp         | 45 degrees C      | ok\n"
     "12V              | 12.18 Volts       | ok\n"
     "Fan 1            | 3000 RPM          | ok\n"
     "Ambient          | -26 degrees C     | nr\n"
     "PS1 Status       | 0x01              | ok\n"
     "CPU Multi        | 0x82              | ok\n"
     "Hi bits          | 0x00              | ok\n"
     "Compact Thr      | 0x00              | ok\n"
     "NoAnalog         | 0x00              | ok\n"
     "NoScan Thr       | disabled          | ns\n"
     "NoScan Disc      | Not Readable      | ns\n"
     "Missing Disc     | Not Readable      | ns\n"
     "Missing Thr      | no reading        | ns\n"
     "Lin ln           | 0 degrees C       | ok\n"
     "Nonlinear        | no reading        | ns\n"
     "At UCR           | 85 degrees C      | cr\n"
     "No thresholds    | 50 degrees C      | ok\n"
     "Baseboard FRU    | Log FRU @01h 07.1 | ok\n"
     "Phys FRU         | Phy FRU @A0h 0a.2 | ok\n"
     "Event Only       | Event-Only        | ns\n"},
    {"sdr elist all",
     "BMC              | 00h | ok  |  6.1 | Dynamic MC @ 20h\n"
     "CPU Temp         | 01h | ok  |  3.1 | 45 degrees C\n"
     "12V              | 02h | ok  |  3.1 | 12.18 Volts\n"
     "Fan 1            | 03h | ok  | 29.1 | 3000 RPM\n"
     "Ambient          | 04h | lnr |  3.1 | -26 degrees C\n"
     "PS1 Status       | 05h | ok  | 10.1 | Presence detected\n"
     "CPU Multi        | 06h | ok  |  7.1 | Thermal Trip, Presence detected\n"
     "Hi bits          | 07h | ok  |  7.1 | Spare, Critical Overtemperature\n"
     "Compact Thr      | 08h | ok  |  3.1 | \n"
     "NoAnalog         | 09h | ok  |  3.1 | \n"
     "NoScan Thr       | 0Ah | ns  |  3.1 | Disabled\n"
     "NoScan Disc      | 0Bh | ns  |  3.1 | Disabled\n"
     "Missing Disc     | 0Ch | ns  |  3.1 | No Reading\n"
     "Missing Thr      | 0Dh | ns  |  3.1 | No Reading\n"
     "Lin ln           | 0Eh | ok  |  3.1 | 0 degrees C\n"
     "Nonlinear        | 0Fh | ns  |  3.1 | No Reading\n"
     "At UCR           | 10h | ucr |  3.1 | 85 degrees C\n"
     "No thresholds    | 11h | ok  |  3.1 | 50 degrees C\n"
     "Baseboard FRU    | 00h | ns  |  7.1 | Logical FRU @01h\n"
     "Phys FRU         | 00h | ns  | 10.2 | Physical FRU @A0h\n"
     "Event Only       | 30h | ns  |  7.1 | Event-Only\n"},
    {"fru print",
     "FRU Device Description : Builtin FRU Device (ID 0)\n"
     " Chassis Type          : Rack Mount Chassis\n"
     " Chassis Part Number   : CH-PN-1\n"
     " Chassis Serial        : CH-SER-9\n"
     " Chassis Extra         : Chassis extra 1\n"
     " Chassis Extra         : SIXBIT 12   \n"
     " Board Mfg Date        : Sun Aug 14 05:20:00 2022 UTC\n"
     " Board Mfg             : Acme Boards\n"
     " Board Product         : Mainboard X\n"
     " Board Serial          : BSER1234\n"
     " Board Part Number     : 1234 -.:\n"
     " Board Extra           : board extra\n"
     " Product Manufacturer  : Acme\n"
     " Product Name          : Server 9000\n"
     " Product Part Number   : PN-77\n"
     " Product Version       : 1.2\n"
     " Product Serial        : PSER-5\n"
     " Product Asset Tag     : ASSET-1\n"
     " Product Extra         : prod extra\n"
     " Product Extra         : extra 2\n"
     "\n"
     "FRU Device Description : Baseboard FRU (ID 1)\n"
     " Board Mfg Date        : Mon Jan  1 01:01:00 1996 UTC\n"
     "\n"},
    {"fru print 0",
     " Chassis Type          : Rack Mount Chassis\n"
     " Chassis Part Number   : CH-PN-1\n"
     " Chassis Serial        : CH-SER-9\n"
     " Chassis Extra         : Chassis extra 1\n"
     " Chassis Extra         : SIXBIT 12   \n"
     " Board Mfg Date        : Sun Aug 14 05:20:00 2022 UTC\n"
     " Board Mfg             : Acme Boards\n"
     " Board Product         : Mainboard X\n"
     " Board Serial          : BSER1234\n"
     " Board Part Number     : 1234 -.:\n"
     " Board Extra           : board extra\n"
     " Product Manufacturer  : Acme\n"
     " Product Name          : Server 9000\n"
     " Product Part Number   : PN-77\n"
     " Product Version       : 1.2\n"
     " Product Serial        : PSER-5\n"
     " Product Asset Tag     : ASSET-1\n"
     " Product Extra         : prod extra\n"
     " Product Extra         : extra 2\n"},
    {"fru print 1",
     " Board Mfg Date        : Mon Jan  1 01:01:00 1996 UTC\n"},
    // ipmitool -c, sdr type and sdr entity for the same records.
    {"-c sdr list",
     "CPU Temp,45,degrees C,ok\n"
     "12V,12.180,Volts,ok\n"
     "Fan 1,3000,RPM,ok\n"
     "Ambient,-26,degrees C,nr\n"
     "PS1 Status,05h,ok,10.1,Presence detected\n"
     "CPU Multi,06h,ok,7.1,Thermal Trip, Presence detected\n"
     "Hi bits,07h,ok,7.1,Spare, Critical Overtemperature\n"
     "Compact Thr,08h,ok,3.1,\n"
     "NoAnalog,09h,ok,3.1,\n"
     "NoScan Thr,,,ns\n"
     "NoScan Disc,0Bh,ns,3.1,No Reading\n"
     "Missing Disc,0Ch,ns,3.1,No Reading\n"
     "Missing Thr,,,ns\n"
     "Lin ln,0,degrees C,ok\n"
     "Nonlinear,,,ns\n"
     "At UCR,85,degrees C,cr\n"
     "No thresholds,50,degrees C,ok\n"},
    {"-c sdr elist",
     "CPU Temp,45,degrees C,ok\n"
     "12V,12.180,Volts,ok\n"
     "Fan 1,3000,RPM,ok\n"
     "Ambient,-26,degrees C,lnr\n"
     "PS1 Status,05h,ok,10.1,Presence detected\n"
     "CPU Multi,06h,ok,7.1,Thermal Trip, Presence detected\n"
     "Hi bits,07h,ok,7.1,Spare, Critical Overtemperature\n"
     "Compact Thr,08h,ok,3.1,\n"
     "NoAnalog,09h,ok,3.1,\n"
     "NoScan Thr,,,ns\n"
     "NoScan Disc,0Bh,ns,3.1,No Reading\n"
     "Missing Disc,0Ch,ns,3.1,No Reading\n"
     "Missing Thr,,,ns\n"
     "Lin ln,0,degrees C,ok\n"
     "Nonlinear,,,ns\n"
     "At UCR,85,degrees C,ucr\n"
     "No thresholds,50,degrees C,ok\n"},
    {"-c sdr list all",
     "BMC,00h,ok,6.1\n"
     "CPU Temp,45,degrees C,ok\n"
     "12V,12.180,Volts,ok\n"
     "Fan 1,3000,RPM,ok\n"
     "Ambient,-26,degrees C,nr\n"
     "PS1 Status,05h,ok,10.1,Presence detected\n"
     "CPU Multi,06h,ok,7.1,Thermal Trip, Presence detected\n"
     "Hi bits,07h,ok,7.1,Spare, Critical Overtemperature\n"
     "Compact Thr,08h,ok,3.1,\n"
     "NoAnalog,09h,ok,3.1,\n"
     "NoScan Thr,,,ns\n"
     "NoScan Disc,0Bh,ns,3.1,No Reading\n"
     "Missing Disc,0Ch,ns,3.1,No Reading\n"
     "Missing Thr,,,ns\n"
     "Lin ln,0,degrees C,ok\n"
     "Nonlinear,,,ns\n"
     "At UCR,85,degrees C,cr\n"
     "No thresholds,50,degrees C,ok\n"
     "Baseboard FRU,00h,ns,7.1\n"
     "Phys FRU,00h,ns,10.2\n"
     "Event Only,30h,ns,7.1,Event-Only\n"},
    {"-c sdr elist all",
     "BMC,00h,ok,6.1\n"
     "CPU Temp,45,degrees C,ok\n"
     "12V,12.180,Volts,ok\n"
     "Fan 1,3000,RPM,ok\n"
     "Ambient,-26,degrees C,lnr\n"
     "PS1 Status,05h,ok,10.1,Presence detected\n"
     "CPU Multi,06h,ok,7.1,Thermal Trip, Presence detected\n"
     "Hi bits,07h,ok,7.1,Spare, Critical Overtemperature\n"
     "Compact Thr,08h,ok,3.1,\n"
     "NoAnalog,09h,ok,3.1,\n"
     "NoScan Thr,,,ns\n"
     "NoScan Disc,0Bh,ns,3.1,No Reading\n"
     "Missing Disc,0Ch,ns,3.1,No Reading\n"
     "Missing Thr,,,ns\n"
     "Lin ln,0,degrees C,ok\n"
     "Nonlinear,,,ns\n"
     "At UCR,85,degrees C,ucr\n"
     "No thresholds,50,degrees C,ok\n"
     "Baseboard FRU,00h,ns,7.1\n"
     "Phys FRU,00h,ns,10.2\n"
     "Event Only,30h,ns,7.1,Event-Only\n"},
    {"-c sensor list",
     "CPU Temp,45.000,degrees C,ok,5.000,10.000,15.000,85.000,90.000,95.000\n"
     "12V,12.180,Volts,ok,10.200,10.800,11.400,12.600,13.200,13.800\n"
     "Fan 1,3000.000,RPM,ok,250.000,500.000,1000.000,na,na,na\n"
     "Ambient,-26.000,degrees C,nr,-26.000,-20.000,-15.000,70.000,80.000,90.000\n"
     "PS1 Status,0x0,discrete,0x0100,na,na,na,na,na,na\n"
     "CPU Multi,0x0,discrete,0x8200,na,na,na,na,na,na\n"
     "Hi bits,0x0,discrete,0x0005,na,na,na,na,na,na\n"
     "Compact Thr,0x21,,ok,na,na,na,na,na,na\n"
     "NoAnalog,0x5,,ok,0x1,0x2,0x3,0x7,0x8,0x9\n"
     "NoScan Thr,na,,na,10.000,20.000,30.000,70.000,80.000,90.000\n"
     "NoScan Disc,na,discrete,na,na,na,na,na,na,na\n"
     "Missing Disc,na,discrete,na,na,na,na,na,na,na\n"
     "Missing Thr,na,,na,na,na,na,na,na,na\n"
     "Lin ln,0.000,degrees C,ok,-1.609,-1.204,-0.916,0.588,0.642,0.693\n"
     "Nonlinear,na,,na,20.000,30.000,40.000,180.000,190.000,200.000\n"
     "At UCR,85.000,degrees C,cr,10.000,20.000,30.000,70.000,80.000,90.000\n"
     "No thresholds,50.000,degrees C,ok,na,na,na,na,na,na\n"},
    {"-c sdr list fru",
     "Baseboard FRU,00h,ns,7.1\n"
     "Phys FRU,00h,ns,10.2\n"},
    {"-c sdr elist compact",
     "PS1 Status,05h,ok,10.1,Presence detected\n"
     "CPU Multi,06h,ok,7.1,Thermal Trip, Presence detected\n"
     "Hi bits,07h,ok,7.1,Spare, Critical Overtemperature\n"
     "Compact Thr,08h,ok,3.1,\n"
     "NoScan Disc,0Bh,ns,3.1,No Reading\n"
     "Missing Disc,0Ch,ns,3.1,No Reading\n"},
    {"sdr type Temperature",
     "CPU Temp         | 01h | ok  |  3.1 | 45 degrees C\n"
     "Ambient          | 04h | lnr |  3.1 | -26 degrees C\n"
     "Compact Thr      | 08h | ok  |  3.1 | \n"
     "NoAnalog         | 09h | ok  |  3.1 | \n"
     "NoScan Thr       | 0Ah | ns  |  3.1 | Disabled\n"
     "Missing Thr      | 0Dh | ns  |  3.1 | No Reading\n"
     "Lin ln           | 0Eh | ok  |  3.1 | 0 degrees C\n"
     "Nonlinear        | 0Fh | ns  |  3.1 | No Reading\n"
     "At UCR           | 10h | ucr |  3.1 | 85 degrees C\n"
     "No thresholds    | 11h | ok  |  3.1 | 50 degrees C\n"},
    {"sdr type 0x07",
     "CPU Multi        | 06h | ok  |  7.1 | Thermal Trip, Presence detected\n"
     "NoScan Disc      | 0Bh | ns  |  3.1 | Disabled\n"
     "Missing Disc     | 0Ch | ns  |  3.1 | No Reading\n"
     "Event Only       | 30h | ns  |  7.1 | Event-Only\n"},
    {"sdr type fan",
     "Fan 1            | 03h | ok  | 29.1 | 3000 RPM\n"},
    {"sdr type 0x0c",
     "Hi bits          | 07h | ok  |  7.1 | Spare, Critical Overtemperature\n"},
    {"sdr type list",
     "Sensor Types:\n"
     "\tTemperature               (0x01)   Voltage                   (0x02)\n"
     "\tCurrent                   (0x03)   Fan                       (0x04)\n"
     "\tPhysical Security         (0x05)   Platform Security         (0x06)\n"
     "\tProcessor                 (0x07)   Power Supply              (0x08)\n"
     "\tPower Unit                (0x09)   Cooling Device            (0x0a)\n"
     "\tOther                     (0x0b)   Memory                    (0x0c)\n"
     "\tDrive Slot / Bay          (0x0d)   POST Memory Resize        (0x0e)\n"
     "\tSystem Firmwares          (0x0f)   Event Logging Disabled    (0x10)\n"
     "\tWatchdog1                 (0x11)   System Event              (0x12)\n"
     "\tCritical Interrupt        (0x13)   Button                    (0x14)\n"
     "\tModule / Board            (0x15)   Microcontroller           (0x16)\n"
     "\tAdd-in Card               (0x17)   Chassis                   (0x18)\n"
     "\tChip Set                  (0x19)   Other FRU                 (0x1a)\n"
     "\tCable / Interconnect      (0x1b)   Terminator                (0x1c)\n"
     "\tSystem Boot Initiated     (0x1d)   Boot Error                (0x1e)\n"
     "\tOS Boot                   (0x1f)   OS Critical Stop          (0x20)\n"
     "\tSlot / Connector          (0x21)   System ACPI Power State   (0x22)\n"
     "\tWatchdog2                 (0x23)   Platform Alert            (0x24)\n"
     "\tEntity Presence           (0x25)   Monitor ASIC              (0x26)\n"
     "\tLAN                       (0x27)   Management Subsys Health  (0x28)\n"
     "\tBattery                   (0x29)   Session Audit             (0x2a)\n"
     "\tVersion Change            (0x2b)   FRU State                 (0x2c)\n"},
    {"sdr entity 7",
     "CPU Multi        | 06h | ok  |  7.1 | Thermal Trip, Presence detected\n"
     "Hi bits          | 07h | ok  |  7.1 | Spare, Critical Overtemperature\n"
     "Baseboard FRU    | 00h | ns  |  7.1 | Logical FRU @01h\n"
     "Event Only       | 30h | ns  |  7.1 | Event-Only\n"},
    {"sdr entity 10.2",
     "Phys FRU         | 00h | ns  | 10.2 | Physical FRU @A0h\n"},
    {"sdr entity 3.1",
     "CPU Temp         | 01h | ok  |  3.1 | 45 degrees C\n"
     "12V              | 02h | ok  |  3.1 | 12.18 Volts\n"
     "Ambient          | 04h | lnr |  3.1 | -26 degrees C\n"
     "Compact Thr      | 08h | ok  |  3.1 | \n"
     "NoAnalog         | 09h | ok  |  3.1 | \n"
     "NoScan Thr       | 0Ah | ns  |  3.1 | Disabled\n"
     "NoScan Disc      | 0Bh | ns  |  3.1 | Disabled\n"
     "Missing Disc     | 0Ch | ns  |  3.1 | No Reading\n"
     "Missing Thr      | 0Dh | ns  |  3.1 | No Reading\n"
     "Lin ln           | 0Eh | ok  |  3.1 | 0 degrees C\n"
     "Nonlinear        | 0Fh | ns  |  3.1 | No Reading\n"
     "At UCR           | 10h | ucr |  3.1 | 85 degrees C\n"
     "No thresholds    | 11h | ok  |  3.1 | 50 degrees C\n"},
    {"sdr entity 6",
     "BMC              | 00h | ok  |  6.1 | Dynamic MC @ 20h\n"},
    {"sdr entity",
     "\n"
     "Entity IDs:\n"
     "\n"
     "     0  Unspecified                            1  Other                           \n"
     "     2  Unknown                                3  Processor                       \n"
     "     4  Disk or Disk Bay                       5  Peripheral Bay                  \n"
     "     6  System Management Module               7  System Board                    \n"
     "     8  Memory Module                          9  Processor Module                \n"
     "    10  Power Supply                          11  Add-in Card                     \n"
     "    12  Front Panel Board                     13  Back Panel Board                \n"
     "    14  Power System Board                    15  Drive Backplane                 \n"
     "    16  System Internal Expansion Board       17  Other System Board              \n"
     "    18  Processor Board                       19  Power Unit                      \n"
     "    20  Power Module                          21  Power Management                \n"
     "    22  Chassis Back Panel Board              23  System Chassis                  \n"
     "    24  Sub-Chassis                           25  Other Chassis Board             \n"
     "    26  Disk Drive Bay                        27  Peripheral Bay                  \n"
     "    28  Device Bay                            29  Fan Device                      \n"
     "    30  Cooling Unit                          31  Cable/Interconnect              \n"
     "    32  Memory Device                         33  System Management Software      \n"
     "    34  BIOS                                  35  Operating System                \n"
     "    36  System Bus                            37  Group                           \n"
     "    38  Remote Management Device              39  External Environment            \n"
     "    40  Battery                               41  Processing Blade                \n"
     "    42  Connectivity Switch                   43  Processor/Memory Module         \n"
     "    44  I/O Module                            45  Processor/IO Module             \n"
     "    46  Management Controller Firmware        47  IPMI Channel                    \n"
     "    48  PCI Bus                               49  PCI Express Bus                 \n"
     "    50  SCSI Bus (parallel)                   51  SATA/SAS Bus                    \n"
     "    52  Processor/Front-Side Bus              53  Real Time Clock(RTC)            \n"
     "    54  Reserved                              55  Air Inlet                       \n"
     "    56  Reserved                              57  Reserved                        \n"
     "    58  Reserved                              59  Reserved                        \n"
     "    60  Reserved                              61  Reserved                        \n"
     "    62  Reserved                              63  Reserved                        \n"
     "    64  Air Inlet                             65  Processor                       \n"
     "    66  Baseboard/Main System Board          160  PICMG Front Board               \n"
     "   192  PICMG Rear Transition Module         193  PICMG AdvancedMC Module         \n"
     "   240  PICMG Shelf Management Controller     241  PICMG Filtration Unit           \n"
     "   242  PICMG Shelf FRU Information          243  PICMG Alarm Panel               \n"
     "\n"},
    {"-c sdr type 0x02",
     "12V,12.180,Volts,ok\n"},
    {"sdr type 0x2c", ""},
    {"-c sdr entity 7",
     "CPU Multi,06h,ok,7.1,Thermal Trip, Presence detected\n"
     "Hi bits,07h,ok,7.1,Spare, Critical Overtemperature\n"
     "Baseboard FRU,00h,ns,7.1\n"
     "Event Only,30h,ns,7.1,Event-Only\n"},
};

// Must stay above the table of failures: kUnknownType is put together from it, and objects at file
// level are initialised from top to bottom.
const std::string kSdrUsage = tool_test::HelpText("sdr");

// Goes to the error stream, which is why the expected listings do not contain it.
const char kFruWarning[] = "ipmi: FRU 1: board area checksum is wrong\n";

class Listings : public ::testing::TestWithParam<Listing> {};

// Each line runs on a fresh rig, so no piece size learned by one command helps the next. Output,
// error stream and status are all compared.
TEST_P(Listings, EqualIpmitoolsOutput) {
  const Listing &c = GetParam();
  Rig rig;
  Result r = rig.Run(c.line);
  // Success is expected even where a checksum is wrong: the complaint does not fail the command.
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  EXPECT_EQ(r.out, c.out);
  // The bad checksum of FRU 1's board area is said, the fields still shown.
  bool fru1 = std::string(c.line) == "fru print" || std::string(c.line) == "fru print 1";
  // Lines that do not show FRU 1 must leave the error stream empty, even when they have read the
  // records that mention it.
  EXPECT_EQ(r.err, fru1 ? kFruWarning : "");
}

// googletest finds this by argument type and uses it to name the failing line; otherwise it would
// print the struct as raw bytes.
void PrintTo(const Listing &c, std::ostream *os) { *os << "ipmi " << c.line; }

INSTANTIATE_TEST_SUITE_P(FromIpmiSim, Listings, ::testing::ValuesIn(kListings),
                         CaseName<Listing>);

// Needs the line exactly as the table has it. An unknown line gives an empty text, the same as the
// row "sdr type 0x2c", so a misspelt key shows up as a mismatch with whatever the tool printed.
std::string Expected(const char *line) {
  for (const Listing &c : kListings) {
    if (std::string(c.line) == line) return c.out;
  }
  return "";
}

// Reads stay in the pieces ipmi_sim takes, and shrink for a BMC that takes
// less; a reservation lost on the way is taken again.
TEST(SdrReads, StayWithinThePiecesTheBmcTakes) {
  {
    Rig rig;
    ASSERT_EQ(rig.Run("sdr list all").out, Expected("sdr list all"));
    // Index 5 is the count of a Get SDR. FFh, a read of the whole record, would fail here too.
    for (const Bytes &r : rig.Sent(0x0A, 0x23)) EXPECT_LE(r[5], 32);
    ASSERT_EQ(rig.Run("fru print 0").out, Expected("fru print 0"));
    // Index 3 is the count of a Read FRU Data.
    for (const Bytes &r : rig.Sent(0x0A, 0x11)) EXPECT_LT(r[3], 0x80);
  }
  {
    Rig rig;
    // Halving from 32 arrives at 4 bytes for this limit and at 8 for the FRU limit of 9. Four
    // bytes are fewer than the 5-byte record header, so even the header has to be put together
    // from pieces.
    rig.sim.sdr_piece = 5;
    rig.sim.fru_piece = 9;
    EXPECT_EQ(rig.Run("sdr elist all").out, Expected("sdr elist all"));
    EXPECT_EQ(rig.Run("fru print 0").out, Expected("fru print 0"));
  }
  // The reservation is lost at the first request, at the second, early in the walk and late in it;
  // the full walk takes 38 requests at 32 bytes a piece.
  for (int at : {0, 1, 7, 30}) {
    Rig rig;
    rig.sim.cancel_at = at;
    Result r = rig.Run("sensor list");
    // The listing must come out whole, without a record repeated or dropped where the walk was
    // interrupted.
    EXPECT_EQ(r.out, Expected("sensor list")) << at;
    EXPECT_EQ(r.err, "") << at;
    // One reservation at the start and one after the loss. More would mean that the tool reserves
    // again without being told to.
    EXPECT_EQ(rig.Sent(0x0A, 0x22).size(), 2u) << at;
  }
}

// sel elist names the sensors and converts the event's reading and
// threshold as sdr list converts readings: a logarithm, M and K2, a signed
// reading (ipmitool's output for these events and records).
const std::vector<Bytes> kSel = {
      {0, 0, 0x02, 0x16, 0x0c, 0x00, 0x00, 0x20, 0x00, 0x04, 0x01, 0x0e, 0x01, 0x59, 0x64, 0xc8},
      {0, 0, 0x02, 0x16, 0x0c, 0x00, 0x00, 0x20, 0x00, 0x04, 0x02, 0x02, 0x01, 0x59, 0xcb, 0xd2},
      {0, 0, 0x02, 0x16, 0x0c, 0x00, 0x00, 0x20, 0x00, 0x04, 0x01, 0x04, 0x01, 0x52, 0xf0, 0xf6},
};

TEST(SelElist, ConvertsReadingsAsTheSensorListingsDo) {
  Rig rig;
  // The stored IDs are 0 because the model fills in 1 to 3. The bytes 16h 0Ch 00h 00h are the
  // timestamp 0C16h, shown as 3094. In the third record F0h is -16 as a signed byte, and the
  // sensor's offset of -10 makes it -26; F6h gives the threshold of -20 in the same way.
  rig.sim.sel = kSel;
  Result r = rig.Run("sel elist");
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  EXPECT_EQ(r.out,
            "   1 |  Pre-Init  |0000003094| Temperature Lin ln | Upper Critical going high | "
            "Asserted | Reading 0 > Threshold 0.69 degrees C\n"
            "   2 |  Pre-Init  |0000003094| Voltage 12V | Upper Critical going high | Asserted | "
            "Reading 12.18 > Threshold 12.60 Volts\n"
            "   3 |  Pre-Init  |0000003094| Temperature Ambient | Lower Critical going low  | "
            "Asserted | Reading -26 < Threshold -20 degrees C\n");
  // Looking up the sensor records must not leave messages behind in a log listing.
  EXPECT_EQ(r.err, "");
}

// Without a repository the sensors go by number, and nothing is said.
TEST(SelElist, ShowsTheLogWhenTheRepositoryCannotBeRead) {
  Rig rig;
  rig.sim.sel = kSel;
  // The Reserve command is now answered C1h, so no record can be fetched.
  rig.sim.no_repository = true;
  Result r = rig.Run("sel elist");
  EXPECT_EQ(r.status, EFI_SUCCESS);
  // Names and conversion factors come from the records, so the sensor's number takes the place of
  // its name and the reading and threshold are left out. The sensor type and the event's text need
  // no record and stay.
  EXPECT_EQ(r.out,
            "   1 |  Pre-Init  |0000003094| Temperature #0x0e | Upper Critical going high | "
            "Asserted\n"
            "   2 |  Pre-Init  |0000003094| Voltage #0x02 | Upper Critical going high | Asserted\n"
            "   3 |  Pre-Init  |0000003094| Temperature #0x04 | Lower Critical going low  | "
            "Asserted\n");
  EXPECT_EQ(r.err, "");
}

// Each record comes with its header in the first Get SDR, as large as the
// BMC takes: a record of up to 32 bytes in one request, the others in 32-byte
// pieces; bytes a BMC sends past the record's end are no part of it.
TEST(SdrReads, TheHeaderComesWithTheFirstPieceAndTheRecordEndsAtItsLength) {
  // The number of requests a full read should cost, rounded up for each record: 19 bytes take one,
  // 56 bytes take two. A separate request for a header would exceed it.
  size_t pieces = 0;
  Bytes all;
  for (const Bytes &record : kRecords) {
    pieces += (record.size() + 31) / 32;
    all.insert(all.end(), record.begin(), record.end());
  }
  // With pad the model fills a short record's answer with zeros; the dump must then be the same as
  // without.
  for (bool pad : {false, true}) {
    Rig rig;
    rig.sim.pad = pad;
    Result r = rig.Run("sdr dump sdr.bin");
    EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
    // The file holds the records back to back with nothing between them, so padding taken for
    // record data would show at once.
    EXPECT_EQ(rig.files()[u"sdr.bin"], all) << pad;
    std::vector<Bytes> sent = rig.Sent(0x0A, 0x23);
    EXPECT_EQ(sent.size(), pieces) << pad;
    // Offset and count of each: 0 and 32 first, then on in 32-byte steps
    // as far as the record's length.
    size_t at = 0;
    for (const Bytes &record : kRecords) {
      // One index runs through the requests of all records in turn. Its bound keeps the loop
      // inside the list when the count above has already failed, since that check does not stop
      // the test.
      for (size_t offset = 0; offset < record.size() && at < sent.size(); offset += 32, at++) {
        EXPECT_EQ(sent[at][4], offset) << pad << " record " << int(record[0]);
        // The first request asks for 32 whatever the record's size, as the length is not known
        // yet. The later ones ask for exactly what is left: a 56-byte record is read as 32 and 24.
        EXPECT_EQ(sent[at][5], std::min<size_t>(32, offset == 0 ? 32 : record.size() - offset))
            << pad << " record " << int(record[0]);
      }
    }
  }
}

// A BMC that refuses the piece (CAh, C8h) is asked for half of it; the size
// that worked serves the rest of the command, whatever reads the repository
// and the FRU devices, and the later commands of the boot.
TEST(SdrReads, AHalvedPieceIsKeptForTheBoot) {
  Rig rig;
  // A limit of 20 lies between 16 and 32, so a single refusal is enough to settle on 16.
  rig.sim.sdr_piece = 20;
  rig.sim.fru_piece = 20;
  // The three commands share one rig and so one boot. This one reads FRU devices and the
  // repository, and both sizes have to carry over to the commands after it.
  EXPECT_EQ(rig.Run("fru print").out, Expected("fru print"));
  EXPECT_EQ(rig.Run("sdr list all").out, Expected("sdr list all"));
  EXPECT_EQ(rig.Run("fru print 0").out, Expected("fru print 0"));
  std::vector<Bytes> sdrs = rig.Sent(0x0A, 0x23), frus = rig.Sent(0x0A, 0x11);
  // The two size checks are fatal because the first elements are read next.
  ASSERT_FALSE(sdrs.empty());
  ASSERT_FALSE(frus.empty());
  // The first attempt is at full size, and it is the one the model refuses.
  EXPECT_EQ(sdrs[0][5], 32);
  EXPECT_EQ(frus[0][3], 32);
  // Starting at 1 leaves out just that first attempt. A second request above 16, in whichever
  // command, means that the learned size was forgotten.
  for (size_t i = 1; i < sdrs.size(); i++) EXPECT_LE(sdrs[i][5], 16) << i;
  for (size_t i = 1; i < frus.size(); i++) EXPECT_LE(frus[i][3], 16) << i;
  // A new boot starts again from 32.
  Rig next;
  next.Run("sdr list");
  // at() throws if the command sent no Get SDR at all, instead of reading past an empty list.
  EXPECT_EQ(next.Sent(0x0A, 0x23).at(0)[5], 32);
}

// FRU data comes in whole pieces from the common header on, across the
// areas' boundaries: each byte of FRU 0 read once, in as few requests as
// 32-byte pieces allow.
TEST(FruReads, WholePiecesAcrossTheAreas) {
  Rig rig;
  ASSERT_EQ(rig.Run("fru print 0").out, Expected("fru print 0"));
  // The constant can stand in for what the device holds, because this test leaves the model's copy
  // unchanged.
  const Bytes &fru = kFrus.at(0);
  std::vector<Bytes> sent = rig.Sent(0x0A, 0x11);
  // FRU 0 is 200 bytes long, so seven requests are expected. Reading each area by itself would
  // take more, as the areas do not end on 32-byte boundaries.
  ASSERT_EQ(sent.size(), (fru.size() + 31) / 32);
  for (size_t i = 0; i < sent.size(); i++) {
    // The offset is two bytes, low byte first. Steps of exactly 32 show that nothing is skipped or
    // read twice.
    EXPECT_EQ(sent[i][1] | sent[i][2] << 8, 32 * i) << i;
    // The last request asks just for the rest, 8 of the 200 bytes, not for a full piece.
    EXPECT_EQ(sent[i][3], std::min<size_t>(32, fru.size() - 32 * i)) << i;
  }
}

// A command that walks the repository more than once reads it once; -S
// takes the records from a sdr dump file and asks the BMC for none.
TEST(SdrReads, OneReadOfTheRepositoryACommand) {
  Rig dumped;
  ASSERT_EQ(dumped.Run("sdr dump sdr.bin").status, EFI_SUCCESS);
  // Dumping reads the repository once from end to end, so its number of requests is the measure of
  // one walk.
  const size_t walk = dumped.Sent(0x0A, 0x23).size();
  const Bytes file = dumped.files()[u"sdr.bin"];
  // The number is an upper bound, since a command may stop before the end. The BMC rows each have
  // a reason to look into the records repeatedly: several sensors, several FRU devices, several
  // events. The -S rows allow none.
  const struct {
    const char *line;
    size_t get_sdrs;
  } cases[] = {
      {"sensor get \"CPU Temp\" Ambient \"Event Only\"", walk},
      {"fru print", walk},
      {"sel get 1 2 3", walk},
      {"-S sdr.bin sdr list", 0},
      {"-S sdr.bin sel elist", 0},
      {"-S sdr.bin sensor get Ambient", 0},
  };
  for (const auto &c : cases) {
    Rig rig;
    // All rows get the log and the dump file; just the commands that use them notice.
    rig.sim.sel = kSel;
    rig.files()[u"sdr.bin"] = file;
    Result r = rig.Run(c.line);
    EXPECT_EQ(r.status, EFI_SUCCESS) << c.line << ": " << r.err;
    EXPECT_LE(rig.Sent(0x0A, 0x23).size(), c.get_sdrs) << c.line;
    // A second reservation would betray a second walk. With -S even the first is unwanted, as the
    // records come from the file.
    EXPECT_LE(rig.Sent(0x0A, 0x22).size(), c.get_sdrs == 0 ? 0u : 1u) << c.line;
  }
  // The same lines as from the BMC.
  Rig rig;
  rig.sim.sel = kSel;
  rig.files()[u"sdr.bin"] = file;
  for (const char *line : {"sdr elist all", "sensor list", "-c sdr list"}) {
    // Readings still come from the BMC with -S, so both runs have values to show and must agree to
    // the byte.
    std::string from_file = rig.Run(std::string("-S sdr.bin ") + line).out;
    EXPECT_EQ(from_file, rig.Run(line).out) << line;
  }
  // Compared apart from the others because the names and conversions in the log also depend on the
  // records.
  EXPECT_EQ(rig.Run("-S sdr.bin sel elist").out, rig.Run("sel elist").out);
}

// A dump file is checked before use: a record that runs past the file's
// end is named, the records before it shown; a file that cannot be read
// fails with its status.
TEST(SdrReads, ADumpFileIsChecked) {
  Bytes all;
  for (const Bytes &record : kRecords) all.insert(all.end(), record.begin(), record.end());
  const std::string list = Expected("sdr list all");
  // The inner search finds the end of the first line and the outer one the end of the second, so
  // this is the length of the first two lines.
  const size_t first_two = list.find('\n', list.find('\n') + 1) + 1;
  // The first file ends 3 bytes into its third record: the record starts at offset 19 + 56 = 75
  // and the file has 78 bytes. The second lacks one byte, so just the last record is lost, and
  // cutting the list at the newline before its last line gives the expected output. An empty file
  // is a repository without records, not an error.
  struct {
    Bytes file;
    EFI_STATUS status;
    std::string out, err;
  } cases[] = {
      {Bytes(all.begin(), all.begin() + kRecords[0].size() + kRecords[1].size() + 3),
       EFI_VOLUME_CORRUPTED, list.substr(0, first_two),
       "ipmi: s.bin: the record at offset " +
           std::to_string(kRecords[0].size() + kRecords[1].size()) +
           " runs past the file's end (" +
           std::to_string(kRecords[0].size() + kRecords[1].size() + 3) +
           " bytes): EFI_VOLUME_CORRUPTED\n"},
      {Bytes(all.begin(), all.end() - 1), EFI_VOLUME_CORRUPTED,
       list.substr(0, list.rfind('\n', list.size() - 2) + 1), ""},
      {Bytes(), EFI_SUCCESS, "", ""},
  };
  for (const auto &c : cases) {
    Rig rig;
    rig.files()[u"s.bin"] = c.file;
    Result r = rig.Run("-S s.bin sdr list all");
    EXPECT_EQ(r.status, c.status) << c.file.size();
    EXPECT_EQ(r.out, c.out) << c.file.size();
    // An empty err in the table means that the message is not compared, not that there must be
    // none.
    if (!c.err.empty()) EXPECT_EQ(r.err, c.err) << c.file.size();
    // A damaged file must not make the tool fall back on the BMC's records.
    EXPECT_TRUE(rig.Sent(0x0A, 0x23).empty());
  }
  Rig rig;
  Result r = rig.Run("-S none.bin sdr list");
  EXPECT_EQ(r.status, EFI_NOT_FOUND);
  EXPECT_EQ(r.err, "ipmi: none.bin: EFI_NOT_FOUND\n");
  // The option without its file name is refused as a bad argument.
  r = rig.Run("-S");
  EXPECT_EQ(r.status, EFI_INVALID_PARAMETER);
  // Covers both runs above: neither a missing file nor a missing argument costs an exchange with
  // the BMC.
  EXPECT_TRUE(rig.bmc().Requests().empty());
}

struct FailureCase {
  const char *line;
  // Alters the model before the run; nullptr leaves it as built.
  std::function<void(SdrBmc &)> change;
  EFI_STATUS status;
  const char *out;
  // nullptr asks for some message without fixing its words; an empty string asks for silence.
  const char *err;
};

// Kept as an object of its own because the table stores just a pointer into it, and the text has
// to outlive the tests. It must be defined after the usage text and before the table.
const std::string kUnknownType = "ipmi: unknown record type 'bogus'\n" + kSdrUsage;

// The row with header version 2 also lowers the checksum by one, so the header still sums to zero
// and the version is its sole fault. The shortened sensor record is 30 bytes long and says so
// itself, 25 after the 5-byte header: it is consistent but too short to list, and is passed over
// in silence. Next ID 0042h belongs to no record, hence the message that it is gone.
const FailureCase kFailures[] = {
    {"sdr list", [](SdrBmc &s) { s.records.clear(); }, EFI_SUCCESS, "", ""},
    {"fru print 2",
     nullptr,
     EFI_DEVICE_ERROR,
     "",
     "ipmi: Get FRU Inventory Area Info: completion code cch (Invalid data field in Request): "
     "EFI_DEVICE_ERROR\n"},
    {"fru print 0",
     [](SdrBmc &s) { s.frus[0][0] = 0x02, s.frus[0][7] -= 1; },
     EFI_UNSUPPORTED,
     "",
     "ipmi: FRU 0: unknown FRU header version 0x02: EFI_UNSUPPORTED\n"},
    // A header that does not sum to zero is said; the fields are shown.
    {"fru print 1",
     [](SdrBmc &s) { s.frus[1][7] ^= 0x10; },
     EFI_SUCCESS,
     " Board Mfg Date        : Mon Jan  1 01:01:00 1996 UTC\n",
     "ipmi: FRU 1: common header checksum is wrong\n"
     "ipmi: FRU 1: board area checksum is wrong\n"},
    {"sdr elist",
     [](SdrBmc &s) { s.records.resize(2); s.records[1].resize(30); s.records[1][4] = 25; },
     EFI_SUCCESS,
     "",
     ""},
    {"sensor list",
     [](SdrBmc &s) { s.first_next = 0x0042; },
     EFI_PROTOCOL_ERROR,
     "",
     "ipmi: Get SDR: record 0042h is gone: EFI_PROTOCOL_ERROR\n"},
    {"sdr list bogus", nullptr, EFI_INVALID_PARAMETER, "",
     kUnknownType.c_str()},
    {"fru print 0x1ff", nullptr, EFI_INVALID_PARAMETER, "", nullptr},
    // What ipmitool answers with its table, or reads as best it can, is
    // refused before any exchange.
    {"sdr type 0x1ff", nullptr, EFI_INVALID_PARAMETER, "", nullptr},
    {"sdr entity 3x", nullptr, EFI_INVALID_PARAMETER, "", nullptr},
    {"sdr entity 3.", nullptr, EFI_INVALID_PARAMETER, "", nullptr},
    {"sdr entity .1", nullptr, EFI_INVALID_PARAMETER, "", nullptr},
    {"sdr entity 256", nullptr, EFI_INVALID_PARAMETER, "", nullptr},
    {"sdr entity 3.1.2", nullptr, EFI_INVALID_PARAMETER, "", nullptr},
    {"sdr type Temp", nullptr, EFI_NOT_FOUND, "", nullptr},
};

class Failures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failures, AreNamedAndEndTheCommand) {
  const FailureCase &c = GetParam();
  Rig rig;
  // An empty std::function tests as false; calling it would throw.
  if (c.change) c.change(rig.sim);
  Result r = rig.Run(c.line);
  EXPECT_EQ(r.status, c.status);
  // The table also fixes what reached the output before the failure, so an error must not be
  // preceded by half a listing.
  EXPECT_EQ(r.out, c.out);
  if (c.err != nullptr) {
    // An exact comparison, so a second message after the expected one fails as well.
    EXPECT_EQ(r.err, c.err);
  } else {
    EXPECT_NE(r.err, "");
  }
}

void PrintTo(const FailureCase &c, std::ostream *os) { *os << "ipmi " << c.line; }

INSTANTIATE_TEST_SUITE_P(Bmc, Failures, ::testing::ValuesIn(kFailures), CaseName<FailureCase>);

// A bad type or entity costs no exchange; an unknown type name is answered
// with the table of names, as ipmitool answers it, but as a failure.
TEST(SdrSelection, BadArgumentsAreRefusedBeforeAnyExchange) {
  // Each bad form is shown once as a whole and once in a detail: a number too large, trailing
  // letters, and an instance of 100h, which is one past the limit of 255. The message quotes the
  // argument as typed.
  const struct {
    const char *line, *err;
  } cases[] = {
      {"sdr type 0x1ff", "ipmi: the sensor type must be a number up to 255 (0xff), not '0x1ff'\n"},
      {"sdr type 1x", "ipmi: the sensor type must be a number up to 255 (0xff), not '1x'\n"},
      {"sdr entity 3x", "ipmi: the entity is <id>[.<instance>], numbers up to 255, not '3x'\n"},
      {"sdr entity 3.0x100",
       "ipmi: the entity is <id>[.<instance>], numbers up to 255, not '3.0x100'\n"},
  };
  for (const auto &c : cases) {
    Rig rig;
    Result r = rig.Run(c.line);
    EXPECT_EQ(r.status, EFI_INVALID_PARAMETER) << c.line;
    // The usage text follows the message with nothing in between.
    EXPECT_EQ(r.err, std::string(c.err) + kSdrUsage) << c.line;
    EXPECT_TRUE(rig.bmc().Requests().empty()) << c.line;
  }
  Rig rig;
  Result r = rig.Run("sdr type Temp");
  EXPECT_EQ(r.status, EFI_NOT_FOUND);
  EXPECT_EQ(r.out, "");
  // The table goes to the error stream, although "sdr type list" prints the same text as ordinary
  // output.
  EXPECT_EQ(r.err, "ipmi: sensor type 'Temp' not found\n" + Expected("sdr type list"));
  // The name is looked up in the tool's own table, so the BMC need not be asked.
  EXPECT_TRUE(rig.bmc().Requests().empty());
  // Numbers as the tool reads them everywhere: 7 and 07 are 0x07.
  EXPECT_EQ(rig.Run("sdr type 7").out, Expected("sdr type 0x07"));
  EXPECT_EQ(rig.Run("sdr type 07").out, Expected("sdr type 0x07"));
  // 0Ah is 10, so a hexadecimal ID selects the same entity and mixes with a decimal instance.
  EXPECT_EQ(rig.Run("sdr entity 0x0a.2").out, Expected("sdr entity 10.2"));
}

// sensor thresh: the value turned back into the record's raw byte, one Set
// Sensor Thresholds per threshold, and ipmitool's lines (what it printed and
// sent for the same records: 12V ucr 13.0 is D9h; Ambient, B -10, upper 75
// 85 95 is 55h 5Fh 69h).
TEST(SensorThresh, SetsWhatIpmitoolSets) {
  // A sent row is the sensor number, the mask and the six values, with zeros where the mask has no
  // bit. Ambient's raw value is the temperature plus 10: 75 gives 85, which is 55h, and -30.4
  // gives -20.4, which rounds to -20, ECh as a signed byte. The printed line repeats the number
  // asked for, not the rounded one.
  const struct {
    const char *line;
    const char *out;
    std::vector<Bytes> sent;
  } cases[] = {
      {"sensor thresh 12V ucr 13.0",
       "Locating sensor record '12V'...\n"
       "Setting sensor \"12V\" Upper Critical threshold to 13.000\n",
       {{0x02, 0x10, 0, 0, 0, 0, 0xd9, 0}}},
      {"sensor thresh Ambient upper 75 85 95",
       "Locating sensor record 'Ambient'...\n"
       "Setting sensor \"Ambient\" Upper Non-Critical threshold to 75.000\n"
       "Setting sensor \"Ambient\" Upper Critical threshold to 85.000\n"
       "Setting sensor \"Ambient\" Upper Non-Recoverable threshold to 95.000\n",
       {{0x04, 0x08, 0, 0, 0, 0x55, 0, 0}, {0x04, 0x10, 0, 0, 0, 0, 0x5f, 0},
        {0x04, 0x20, 0, 0, 0, 0, 0, 0x69}}},
      // Negative values (ipmitool's option parser takes them for options), in
      // two's complement; the lower three in ipmitool's order, unchecked.
      {"sensor thresh Ambient lower -40 -30.4 -2e1",
       "Locating sensor record 'Ambient'...\n"
       "Setting sensor \"Ambient\" Lower Non-Recoverable threshold to -40.000\n"
       "Setting sensor \"Ambient\" Lower Critical threshold to -30.400\n"
       "Setting sensor \"Ambient\" Lower Non-Critical threshold to -20.000\n",
       {{0x04, 0x04, 0, 0, 0xe2, 0, 0, 0}, {0x04, 0x02, 0, 0xec, 0, 0, 0, 0},
        {0x04, 0x01, 0xf6, 0, 0, 0, 0, 0}}},
  };
  for (const auto &c : cases) {
    Rig rig;
    Result r = rig.Run(c.line);
    EXPECT_EQ(r.status, EFI_SUCCESS) << c.line << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.line;
    EXPECT_EQ(r.err, "") << c.line;
    // The whole list is compared, so the order of the requests counts, and so does any Set beyond
    // those expected.
    EXPECT_EQ(rig.Sent(0x04, 0x26), c.sent) << c.line;
  }
}

// What cannot be set is refused: bad words and numbers before any exchange,
// values the record cannot hold or that would pass a neighbour before any
// Set Sensor Thresholds.
TEST(SensorThresh, RefusesWhatCannotBeSet) {
  // The neighbour rows rely on the thresholds the model starts with: 12V has an upper critical of
  // 13.200 and a lower non-recoverable of 10.200. Ambient holds raw values from -128 to 127 with
  // an offset of -10, which makes its range -138 to 117. In the last row just the third value is
  // out of range, and the two good ones before it must not be sent either.
  const struct {
    const char *line;
    EFI_STATUS status;
    bool exchanges;
    const char *err;  // nullptr: any
  } cases[] = {
      {"sensor thresh 12V ucr abc", EFI_INVALID_PARAMETER, false, nullptr},
      {"sensor thresh 12V ucr 1.2.3", EFI_INVALID_PARAMETER, false, nullptr},
      {"sensor thresh 12V UCR 13", EFI_INVALID_PARAMETER, false, nullptr},
      {"sensor thresh 12V lower 1 2", EFI_INVALID_PARAMETER, false, nullptr},
      {"sensor thresh 12V ucr", EFI_INVALID_PARAMETER, false, nullptr},
      {"sensor thresh Nope ucr 5", EFI_NOT_FOUND, true,
       "ipmi: sensor 'Nope': no sensor data record of that name: EFI_NOT_FOUND\n"},
      {"sensor thresh NoAnalog ucr 5", EFI_UNSUPPORTED, true,
       "ipmi: sensor 'NoAnalog': no thresholds to convert (event/reading type 01h, record type "
       "01h): EFI_UNSUPPORTED\n"},
      {"sensor thresh 12V unc 13.5", EFI_INVALID_PARAMETER, true,
       "ipmi: sensor '12V': unc 13.500 must lie below ucr (13.200): EFI_INVALID_PARAMETER\n"},
      {"sensor thresh 12V lcr 10.1", EFI_INVALID_PARAMETER, true,
       "ipmi: sensor '12V': lcr 10.100 must lie above lnr (10.200): EFI_INVALID_PARAMETER\n"},
      {"sensor thresh Ambient unr 200", EFI_INVALID_PARAMETER, true,
       "ipmi: sensor 'Ambient': unr 200.000 lies outside the record's range, -138.000 to "
       "117.000: EFI_INVALID_PARAMETER\n"},
      {"sensor thresh Ambient upper 75 85 300", EFI_INVALID_PARAMETER, true, nullptr},
  };
  for (const auto &c : cases) {
    Rig rig;
    Result r = rig.Run(c.line);
    EXPECT_EQ(r.status, c.status) << c.line;
    if (c.err != nullptr) EXPECT_EQ(r.err, c.err) << c.line;
    // Rows without an expected text still have to say something.
    EXPECT_NE(r.err, "") << c.line;
    // Tells the two kinds of refusal apart: bad syntax is found from the command line alone, the
    // rest needs the sensor's record or its present thresholds.
    EXPECT_EQ(rig.bmc().Requests().empty(), !c.exchanges) << c.line;
    // Checked for all rows, so a refusal cannot come after part of the change has been made.
    EXPECT_TRUE(rig.Sent(0x04, 0x26).empty()) << c.line;
  }
}

// sdr dump writes the records back to back as the repository holds them,
// and fru read the device's bytes: for these records and this FRU device,
// the files ipmitool wrote from ipmi_sim were exactly these bytes.
TEST(Files, SaveTheRepositoryAndTheFruDeviceAsIpmitoolDoes) {
  // One rig runs all three commands, so the files and the learned piece sizes carry over from one
  // to the next.
  Rig rig;
  Result r = rig.Run("sdr dump fs0:\\sdr.bin");
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  EXPECT_EQ(r.out, "Dumping Sensor Data Repository to 'fs0:\\sdr.bin'\n");
  Bytes all;
  for (const Bytes &record : kRecords) all.insert(all.end(), record.begin(), record.end());
  // The index operator creates an empty entry if the tool wrote no such file, and the comparison
  // then fails as it should.
  EXPECT_EQ(rig.files()[u"fs0:\\sdr.bin"], all);

  r = rig.Run("fru read 0 fru0.bin");
  EXPECT_EQ(r.status, EFI_SUCCESS) << r.err;
  // The size printed is the one the device reports, here the same as the length of its image.
  EXPECT_EQ(r.out, "Fru Size         : " + std::to_string(kFrus.at(0).size()) + " bytes\nDone\n");
  EXPECT_EQ(rig.files()[u"fru0.bin"], kFrus.at(0));
  // Pieces the BMC refuses shrink, as for fru print.
  rig.sim.fru_piece = 9;
  EXPECT_EQ(rig.Run("fru read 1 fru1.bin").status, EFI_SUCCESS);
  EXPECT_EQ(rig.files()[u"fru1.bin"], kFrus.at(1));
}

TEST(Files, AFailureWritesNothingAndSaysWhy) {
  struct {
    const char *line;
    // Takes the whole rig, since some of these failures lie in the file system and not in the BMC.
    std::function<void(Rig &)> change;
    EFI_STATUS status;
    const char *err;
  } cases[] = {
      {"fru read 2 f.bin", nullptr, EFI_DEVICE_ERROR,
       "ipmi: Get FRU Inventory Area Info: completion code cch (Invalid data field in Request): "
       "EFI_DEVICE_ERROR\n"},
      {"fru read 0 f.bin", [](Rig &rig) { rig.RefuseFile(u"f.bin", EFI_WRITE_PROTECTED); },
       EFI_WRITE_PROTECTED, "ipmi: f.bin: EFI_WRITE_PROTECTED\n"},
      {"sdr dump f.bin", [](Rig &rig) { rig.RefuseFile(u"f.bin", EFI_VOLUME_FULL); },
       EFI_VOLUME_FULL, "ipmi: f.bin: EFI_VOLUME_FULL\n"},
      {"sdr dump f.bin", [](Rig &rig) { rig.sim.no_repository = true; }, EFI_DEVICE_ERROR,
       nullptr},
      {"fru read 0x1ff f.bin", nullptr, EFI_INVALID_PARAMETER, nullptr},
      {"fru read 0", nullptr, EFI_INVALID_PARAMETER, nullptr},
  };
  for (const auto &c : cases) {
    Rig rig;
    if (c.change) c.change(rig);
    Result r = rig.Run(c.line);
    EXPECT_EQ(r.status, c.status) << c.line;
    // nullptr leaves the wording open; the next check still asks for a message.
    if (c.err != nullptr) EXPECT_EQ(r.err, c.err) << c.line;
    EXPECT_NE(r.err, "") << c.line;
    // count() is used because the index operator would create the entry it looks for. It also
    // rules out an empty or partly written file.
    EXPECT_EQ(rig.files().count(u"f.bin"), 0u) << c.line;
  }
}

// A key pressed during a listing ends it after the current line.
TEST(LongListings, EndAtAKeyPress) {
  struct {
    // The message names the command without its filter, so "sdr elist all" is reported as "sdr
    // elist".
    const char *line, *command;
  } cases[] = {{"sdr list", "sdr list"},
               {"sdr elist all", "sdr elist"},
               {"sensor list", "sensor list"},
               {"fru print", "fru print"}};
  for (const auto &[line, command] : cases) {
    // How long the undisturbed listing takes on the model's clock; a fixed delay would have to be
    // adjusted whenever the tool's timing changes.
    uint64_t whole = 0;
    {
      // This rig ends with its block, and the second run starts from the same fresh state as the
      // one that was timed.
      Rig rig;
      uint64_t start = rig.NowMs();
      rig.Run(line);
      whole = rig.NowMs() - start;
    }
    Rig rig;
    // Half the time puts the key press inside the listing, after its start and well before its
    // end.
    rig.PressKeyAfterMs(whole / 2);
    Result r = rig.Run(line);
    EXPECT_EQ(r.status, EFI_ABORTED) << line;
    std::string expected = Expected(line);
    // A listing of full length would mean that the key was ignored.
    EXPECT_LT(r.out.size(), expected.size()) << line;
    // What was printed must be the beginning of the full listing, so stopping may drop lines but
    // not alter or reorder them.
    EXPECT_EQ(expected.compare(0, r.out.size(), r.out), 0) << line;
    // Stopping is reported on the error stream, which keeps the partial listing itself free of
    // messages.
    EXPECT_EQ(r.err, std::string("ipmi: ") + command + ": stopped by a key press: EFI_ABORTED\n")
        << line;
  }
}

}  // namespace
