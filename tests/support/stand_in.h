#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "devserver/dev_server.h"

namespace quillmar::test {

// The stand-in's data folder in the build tree, shared by every test.
const std::filesystem::path& stand_in_data_dir();

// A fresh stand-in per test (own fault script and request record), on a free port.
class StandInTest : public testing::Test {
  protected:
    StandInTest() : server(stand_in_data_dir()) {}

    devserver::DevServer server;
};

}  // namespace quillmar::test
