// A clean program state for each window test: no windows, start-of-program module values, the
// default test identity, an empty private port folder and private settings stores.
#pragma once

#include <gtest/gtest.h>

#include <string>

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The folder the port table looks in for its comN links.
  std::string portFolder;
};
