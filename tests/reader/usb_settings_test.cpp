// Reading the reader's two settings keys from a romulet.cfg file.
#include <gtest/gtest.h>

#include <string>

#include "reader/usb_ids.h"
#include "reader/usb_settings.h"
#include "settings_folder.h"

namespace {

struct settings_fixture : settings_folder_test {
    void TearDown() override
    {
        settings_folder_test::TearDown();
        usb_reader_configure(nullptr, -1);
    }
};

struct file_case {
    const char* name;
    std::string content;
    bool ok;
    std::string vendor;
    int mask;
};

TEST_F(settings_fixture, keys_are_read_from_the_top_level)
{
    const std::string dv = usb_ids::default_vendor_name;
    const int dm = usb_ids::default_out_mask;
    const file_case cases[] = {
        {"no keys", "x=1\ny=2\n", true, dv, dm},
        {"both keys", "usb.vendor=my.reader\nusb.mask=0x3C\n", true, "my.reader", 0x3C},
        {"decimal mask", "usb.mask=60\n", true, dv, 60},
        {"upper-case hex", "usb.mask=0XFF\n", true, dv, 255},
        {"zero mask", "usb.mask=0\n", true, dv, 0},
        {"spaces around", "  usb.vendor = my reader  \r\nusb.mask =  7 \r\n", true, "my reader", 7},
        {"quoted with escapes", "usb.vendor=\" spaced \\\"x\\\" \\\\ \"\n", true, " spaced \"x\" \\ ", dm},
        {"last repeat wins", "usb.mask=1\nusb.mask=2\n", true, dv, 2},
        {"comments", "; usb.mask=1\n# usb.vendor=x\nusb.mask=3\n", true, dv, 3},
        {"keys inside a group ignored", "usb.mask=4\n[window]\nusb.mask=5\nusb.vendor=x\n", true, dv, 4},
        {"empty vendor means default", "usb.vendor=\n", true, dv, dm},
        {"no final line end", "usb.mask=9", true, dv, 9},
        {"byte-order mark", "\xEF\xBB\xBFusb.mask=10\n", true, dv, 10},
        {"mask too large", "usb.vendor=v\nusb.mask=0x100\n", false, "v", dm},
        {"negative mask", "usb.mask=-1\n", false, dv, dm},
        {"mask not a number", "usb.mask=ff\n", false, dv, dm},
        {"mask with trailing text", "usb.mask=12 # note\n", false, dv, dm},
        {"empty mask", "usb.mask=\n", false, dv, dm},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.name);
        usb_reader_configure("stale", 0x11);
        file_write(c.content);
        std::string error;
        EXPECT_EQ(usb_reader_configure_from_file(path.c_str(), &error), c.ok);
        EXPECT_EQ(usb_reader_vendor_name(), c.vendor);
        EXPECT_EQ(usb_reader_out_mask(), c.mask);
        if (c.ok) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(path), std::string::npos) << error;
            EXPECT_NE(error.find("usb.mask"), std::string::npos) << error;
        }
    }
}

TEST_F(settings_fixture, a_missing_file_is_a_first_run_and_a_directory_an_error)
{
    usb_reader_configure("stale", 0x11);
    EXPECT_TRUE(usb_reader_configure_from_file(path.c_str()));
    EXPECT_EQ(usb_reader_vendor_name(), usb_ids::default_vendor_name);
    EXPECT_EQ(usb_reader_out_mask(), usb_ids::default_out_mask);

    std::string error;
    EXPECT_FALSE(usb_reader_configure_from_file(dir.c_str(), &error));
    EXPECT_NE(error.find(dir), std::string::npos) << error;
}

TEST(usb_reader_configure, out_of_range_values_take_the_defaults)
{
    usb_reader_configure("v", 300);
    EXPECT_EQ(usb_reader_out_mask(), usb_ids::default_out_mask);
    usb_reader_configure("", 0);
    EXPECT_EQ(usb_reader_vendor_name(), usb_ids::default_vendor_name);
    EXPECT_EQ(usb_reader_out_mask(), 0);
    usb_reader_configure(nullptr, -1);
}

} // namespace
