// A folder of its own with the path of a romulet.cfg in it, for the tests of
// the settings file; the file and the folder are removed after the test.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

struct settings_folder_test : ::testing::Test {
    std::string dir;
    std::string path;

    void SetUp() override
    {
        char tmpl[] = "/tmp/romulet-settings-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/romulet.cfg";
    }
    void TearDown() override
    {
        std::remove(path.c_str());
        rmdir(dir.c_str());
    }
    void file_write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
};
