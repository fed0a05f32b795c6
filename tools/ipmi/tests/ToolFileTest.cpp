// Whole-file access as the file commands use it, on the rig's memory volume.
#include "ToolRig.h"

namespace tool_test {
namespace {

// Lets u"" literals serve as the tool's CHAR16 paths; the rig's volume looks files up by exact
// text, so both sides must spell a path alike.
const CHAR16 *Path(const char16_t *p) { return reinterpret_cast<const CHAR16 *>(p); }

TEST(ToolFile, WrittenFileReadsBackWholeAndReplacesTheOldOne) {
  ToolRig rig;
  IPMI_TOOL &tool = rig.tool();
  EXPECT_EQ(ToolWriteFile(&tool, Path(u"fs0:\\sel.txt"), "first and longer", 16), EFI_SUCCESS);
  // 3 bytes over the earlier 16: a write that kept the old tail would fail the comparison below.
  EXPECT_EQ(ToolWriteFile(&tool, Path(u"fs0:\\sel.txt"), "new", 3), EFI_SUCCESS);
  EXPECT_EQ(rig.files()[u"fs0:\\sel.txt"], (Bytes{'n', 'e', 'w'}));

  // Counted before the read, so that after the caller frees the returned buffer any other block
  // left behind shows.
  size_t blocks = model::Firmware::Get().LivePoolBlocks();
  VOID *data = nullptr;
  UINTN size = 0;
  ASSERT_EQ(ToolReadFile(&tool, Path(u"fs0:\\sel.txt"), &data, &size), EFI_SUCCESS);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::string(static_cast<char *>(data), size), "new");
  BS->FreePool(data);
  EXPECT_EQ(model::Firmware::Get().LivePoolBlocks(), blocks);
}

TEST(ToolFile, FailuresAreTheVolumesAndLeaveTheOutputsAlone) {
  ToolRig rig;
  IPMI_TOOL &tool = rig.tool();
  // Markers, never dereferenced: a failed read that cleared its outputs would change them.
  VOID *data = reinterpret_cast<VOID *>(0x1);
  UINTN size = 7;
  EXPECT_EQ(ToolReadFile(&tool, Path(u"missing.bin"), &data, &size), EFI_NOT_FOUND);
  rig.RefuseFile(u"full.bin", EFI_VOLUME_FULL);
  EXPECT_EQ(ToolWriteFile(&tool, Path(u"full.bin"), "x", 1), EFI_VOLUME_FULL);
  EXPECT_EQ(data, reinterpret_cast<VOID *>(0x1));
  EXPECT_EQ(size, 7u);

  // An empty file is a success that does replace the markers, with null and 0, leaving nothing to
  // free.
  rig.files()[u"empty"] = {};
  ASSERT_EQ(ToolReadFile(&tool, Path(u"empty"), &data, &size), EFI_SUCCESS);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);

  tool.Files = nullptr;  // no Shell: no file access
  EXPECT_EQ(ToolWriteFile(&tool, Path(u"a"), "x", 1), EFI_UNSUPPORTED);
  EXPECT_EQ(ToolReadFile(&tool, Path(u"a"), &data, &size), EFI_UNSUPPORTED);
}

}  // namespace
}  // namespace tool_test
