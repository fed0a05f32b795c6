/*
 * Loads the driver image on a model platform, checks the protocol it installs, and unloads it
 * again.
 */
#include <gtest/gtest.h>

#include "DriverImage.h"
#include "driver/IpmiProtocol.h"

using namespace model;

TEST(Smoke, LoadsAndInstalls) {
  Platform p;
  DriverImage image;
  ASSERT_EQ(image.Load(), EFI_SUCCESS);
  auto *proto = InstalledProtocol(image.Handle());
  ASSERT_NE(proto, nullptr);
  EXPECT_EQ(proto->Revision, 0x00010002u);
  EXPECT_EQ(image.Unload(), EFI_SUCCESS);
}
