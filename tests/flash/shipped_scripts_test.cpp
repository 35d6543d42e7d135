// The shipped device table agrees with the chips that the simulated reader
// models from the same datasheets.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "flash_fixture.h"
#include "job/flash/flash_device.h"
#include "reader/sim/flash_chip.h"

namespace {

std::string shipped_table()
{
    return scripts_dir() + "/flashdevice.nut";
}

TEST(flash_shipped_table, every_chip_matches_its_datasheet_model)
{
    std::string table = shipped_table();
    std::vector<std::string> names = flash_device_list(nullptr, table.c_str());
    size_t models = 0;
    flash_chip_models(&models);
    ASSERT_EQ(names.size(), models);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        flash_device d;
        ASSERT_TRUE(flash_device_find(name, &d, nullptr, table.c_str()));
        const flash_chip_model* m = flash_chip_model_find(name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(static_cast<uint32_t>(d.capacity), m->capacity);
        EXPECT_EQ(d.id_manufacurer, m->manufacturer_id);
        EXPECT_EQ(d.id_device, m->device_id);
        EXPECT_EQ(static_cast<uint32_t>(d.command_mask), m->command_mask);
        // A page-write chip erases its pages itself; the others program
        // byte by byte after a chip erase.
        EXPECT_EQ(d.pagesize, m->page_size ? static_cast<int32_t>(m->page_size) : 1);
        EXPECT_EQ(d.erase_require, m->page_size == 0);
        EXPECT_EQ(static_cast<uint32_t>(d.erase_wait) * 1000u, m->chip_erase_us);
    }
}

TEST(flash_shipped_table, the_test_entry_is_found_but_not_listed)
{
    std::string table = shipped_table();
    std::vector<std::string> names = flash_device_list(nullptr, table.c_str());
    EXPECT_EQ(std::find(names.begin(), names.end(), "dummy"), names.end());
    flash_device d;
    EXPECT_TRUE(flash_device_find("dummy", &d, nullptr, table.c_str()));
    EXPECT_FALSE(flash_device_find("no such chip", &d, nullptr, table.c_str()));
}

} // namespace
