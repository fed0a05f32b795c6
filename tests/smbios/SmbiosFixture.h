// Library tests on the host firmware model: a fresh platform per test, and
// no pool block may outlive a test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "SmbiosTables.h"

namespace smbios_test {

// What a lookup left in its outputs; Untouched marks an output not written.
inline VOID *const Untouched = reinterpret_cast<VOID *>(0x5A5A5A5A);
constexpr UINT16 UntouchedSize = 0xBEEF;

struct LookupResult {
  EFI_STATUS status;
  VOID *record;
  UINT16 size;
  std::optional<UINT16> cursor;  // none when called without a cursor
};

class SmbiosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw().Reset();
    SmbiosEntryPoint = nullptr;  // as a fresh image load has it
  }
  void TearDown() override {
    ReleaseRecords();
    EXPECT_EQ(fw().LivePoolBlocks(), 0u);
    EXPECT_EQ(fw().BadFrees(), 0u);
  }
  static model::Firmware &fw() { return model::Firmware::Get(); }

  void Publish(const TableBuilder &table, EntryPointFields fields = {}) {
    published_ = std::make_unique<PublishedTable>(table, fields);
    ASSERT_EQ(SmbiosInitialize(nullptr, fw().SystemTable()), EFI_SUCCESS);
  }
  const uint8_t *At(uint16_t offset) const { return published_->At(offset); }

  // A lookup whose record, if one came, the test then owns in `held`.
  LookupResult Lookup(UINT16 type, UINT16 handle, std::optional<UINT16> cursor, bool raw = false) {
    LookupResult r{0, Untouched, UntouchedSize, cursor};
    UINT16 *c = r.cursor ? &*r.cursor : nullptr;
    r.status = raw ? SmbiosGetRawStructure(type, handle, &r.record, &r.size, c)
                   : SmbiosGetStructure(type, handle, &r.record, &r.size, c);
    if (r.record != Untouched && r.record != nullptr) held_.push_back(r.record);
    return r;
  }
  // Releases the records taken so far, checking FreePool's status.
  void ReleaseRecords() {
    for (VOID *record : held_) EXPECT_EQ(SmbiosFreeRecord(record), EFI_SUCCESS);
    held_.clear();
  }

  std::unique_ptr<PublishedTable> published_;
  std::vector<VOID *> held_;
};

}  // namespace smbios_test
