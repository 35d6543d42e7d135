// The flash device table: strict slot types, the hidden test entry, faulty
// tables, and a fresh engine instance for every call.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flash_fixture.h"
#include "job/flash/flash_device.h"

namespace {

// The slots of a well-formed entry, as script text.
const std::map<std::string, std::string> good_slots = {
    {"capacity", "0x40000"},    {"pagesize", "128"},   {"erase_wait", "50"},
    {"erase_require", "true"},  {"retry", "false"},    {"command_mask", "0x7FFF"},
    {"id_manufacurer", "0xDA"}, {"id_device", "0x45"},
};

// A table whose only device, "chip", has the good slots with `change`
// applied (an empty value removes the slot).
std::string table_with(const std::map<std::string, std::string>& change)
{
    std::map<std::string, std::string> slots = good_slots;
    for (const auto& [key, value] : change) {
        if (value.empty())
            slots.erase(key);
        else
            slots[key] = value;
    }
    std::string entry = "{ name = \"chip\"";
    for (const auto& [key, value] : slots) entry += ", " + key + " = " + value;
    entry += " }";
    return "devices <- [" + entry +
           "];\n"
           "function flash_device_number_get() { return devices.len(); }\n"
           "function flash_device_name_get(i) { return devices[i].name; }\n"
           "function flash_device_get(name) {\n"
           "  foreach (d in devices) if (d.name == name) return d;\n"
           "  return null;\n"
           "}\n";
}

class flash_device_table : public flash_test {
protected:
    bool find(const std::string& table_text, const std::string& name, flash_device* d)
    {
        std::string table = write_file("table.nut", table_text);
        message_sink sink = m_log.sink();
        return flash_device_find(name, d, &sink, table.c_str());
    }
    std::vector<std::string> list(const std::string& table_text)
    {
        std::string table = write_file("table.nut", table_text);
        message_sink sink = m_log.sink();
        return flash_device_list(&sink, table.c_str());
    }
};

struct strict_case {
    const char* name;
    std::map<std::string, std::string> change;
    bool found;
};

const strict_case strict_cases[] = {
    {"well formed", {}, true},
    {"float capacity", {{"capacity", "1.0"}}, false},
    {"float pagesize", {{"pagesize", "128.0"}}, false},
    {"string erase_wait", {{"erase_wait", "\"50\""}}, false},
    {"integer erase_require", {{"erase_require", "1"}}, false},
    {"integer retry", {{"retry", "0"}}, false},
    {"null retry", {{"retry", "null"}}, false},
    {"no command_mask", {{"command_mask", ""}}, false},
    {"id_manufacturer spelled right is not the slot",
     {{"id_manufacurer", ""}, {"id_manufacturer", "0xDA"}},
     false},
    {"float id_device", {{"id_device", "69.0"}}, false},
    {"no id_device", {{"id_device", ""}}, false},
};

TEST_F(flash_device_table, slots_must_have_exactly_their_types)
{
    for (const strict_case& c : strict_cases) {
        SCOPED_TRACE(c.name);
        flash_device d;
        EXPECT_EQ(find(table_with(c.change), "chip", &d), c.found) << m_log.text;
    }
}

TEST_F(flash_device_table, a_found_device_carries_every_slot)
{
    flash_device d;
    ASSERT_TRUE(find(table_with({{"retry", "true"}}), "chip", &d)) << m_log.text;
    EXPECT_EQ(d.name, "chip");
    EXPECT_EQ(d.capacity, 0x40000);
    EXPECT_EQ(d.pagesize, 128);
    EXPECT_EQ(d.erase_wait, 50);
    EXPECT_TRUE(d.erase_require);
    EXPECT_TRUE(d.retry);
    EXPECT_EQ(d.command_mask, 0x7FFF);
    EXPECT_EQ(d.id_manufacurer, 0xDA);
    EXPECT_EQ(d.id_device, 0x45);
}

TEST_F(flash_device_table, identifiers_keep_their_low_eight_bits)
{
    flash_device d;
    ASSERT_TRUE(find(table_with({{"id_device", "0x1C2"}, {"id_manufacurer", "-1"}}), "chip", &d));
    EXPECT_EQ(d.id_device, 0xC2);
    EXPECT_EQ(d.id_manufacurer, 0xFF);
}

TEST_F(flash_device_table, lookups_that_fail)
{
    const std::string functions = "function flash_device_number_get() { return 1; }\n"
                                  "function flash_device_name_get(i) { return \"chip\"; }\n";
    const struct {
        const char* name;
        std::string table;
    } cases[] = {
        {"unknown name", table_with({})},
        {"not a table", functions + "function flash_device_get(n) { return [1, 2]; }\n"},
        {"a script error", functions + "function flash_device_get(n) { throw \"no \" + n; }\n"},
        {"no lookup function", functions},
        {"a compile error", "function flash_device_get(n) { return {; }\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flash_device d;
        EXPECT_FALSE(find(c.table, c.name == std::string("unknown name") ? "other" : "chip", &d));
    }
    flash_device d;
    EXPECT_FALSE(flash_device_find("chip", &d, nullptr, path("missing.nut").c_str()));
}

// Names that only resemble the hidden entry are listed; the entry itself is
// not, and is still found by name.
TEST_F(flash_device_table, the_test_entry_is_hidden_but_found)
{
    std::string table =
        "names <- [\"first\", \"dummy\", \"Dummy\", \"dummy2\", \"dumm\", \" dummy\", \"last\"];\n"
        "function flash_device_number_get() { return names.len(); }\n"
        "function flash_device_name_get(i) { return names[i]; }\n"
        "function flash_device_get(name) {\n"
        "  return { capacity = 0x80000, pagesize = 1, erase_wait = 0, erase_require = true, retry = false,\n"
        "           command_mask = 0x7FF, id_manufacurer = 0, id_device = 0 };\n"
        "}\n";
    EXPECT_EQ(list(table), (std::vector<std::string>{"first", "Dummy", "dummy2", "dumm", " dummy", "last"}));
    flash_device d;
    EXPECT_TRUE(find(table, "dummy", &d));
    EXPECT_EQ(d.name, "dummy");
}

TEST_F(flash_device_table, counts_and_names_that_list_nothing_or_skip)
{
    const std::string names = "function flash_device_name_get(i) { return [\"a\", \"b\", \"c\"][i]; }\n";
    const struct {
        const char* name;
        std::string table;
        std::vector<std::string> listed;
    } cases[] = {
        {"count 0", names + "function flash_device_number_get() { return 0; }", {}},
        {"negative count", names + "function flash_device_number_get() { return -3; }", {}},
        {"float count", names + "function flash_device_number_get() { return 3.0; }", {}},
        {"string count", names + "function flash_device_number_get() { return \"3\"; }", {}},
        {"count throws", names + "function flash_device_number_get() { throw \"x\"; }", {}},
        {"no count function", names, {}},
        {"count past the names", names + "function flash_device_number_get() { return 5; }", {"a", "b", "c"}},
        {"a name that is not a string",
         "function flash_device_number_get() { return 3; }\n"
         "function flash_device_name_get(i) { return i == 1 ? 7 : \"n\" + i; }",
         {"n0", "n2"}},
        {"a name that throws",
         "function flash_device_number_get() { return 3; }\n"
         "function flash_device_name_get(i) { if (i == 0) throw \"bad\"; return \"n\" + i; }",
         {"n1", "n2"}},
        {"a compile error", "function flash_device_number_get() { return 3 }}", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list(c.table), c.listed);
    }
    EXPECT_TRUE(flash_device_list(nullptr, path("missing.nut").c_str()).empty());
}

TEST_F(flash_device_table, a_count_far_too_large_stops_at_the_limit)
{
    std::vector<std::string> names = list("function flash_device_number_get() { return 0x7FFFFFFF; }\n"
                                          "function flash_device_name_get(i) { return \"n\" + i; }\n");
    ASSERT_EQ(names.size(), 1024u);
    EXPECT_EQ(names.back(), "n1023");
}

// Each name goes to the first list and then to the second.
TEST_F(flash_device_table, a_target_receives_every_name_in_both_lists)
{
    std::string table = write_file("table.nut", table_with({}) + "devices.append({ name = \"dummy\" });\n"
                                                                 "devices.append({ name = \"second\" });\n");
    std::vector<std::string> calls;
    struct lists {
        std::vector<std::string>* calls;
        const char* id;
    } first{&calls, "1"}, second{&calls, "2"};
    device_name_target target{&first, &second, [](void* list, const char* name) {
                                  auto* l = static_cast<lists*>(list);
                                  l->calls->push_back(std::string(l->id) + " " + name);
                              }};
    flash_device_list(target, nullptr, table.c_str());
    EXPECT_EQ(calls, (std::vector<std::string>{"1 chip", "2 chip", "1 second", "2 second"}));
}

// The script runs again for every call: state it keeps in its instance
// never reaches the next call.
TEST_F(flash_device_table, every_call_runs_the_table_in_a_fresh_instance)
{
    std::string table = table_with({}) + "loads <- (\"loads\" in getroottable()) ? loads + 1 : 1;\n"
                                         "devices[0].capacity = loads;\n";
    flash_device first, second;
    ASSERT_TRUE(find(table, "chip", &first));
    ASSERT_TRUE(find(table, "chip", &second));
    EXPECT_EQ(first.capacity, 1);
    EXPECT_EQ(second.capacity, 1);
    EXPECT_EQ(list(table), std::vector<std::string>{"chip"});
}

// Without a sink the script's output goes to standard output, never to a
// log; with one it goes there.
TEST_F(flash_device_table, output_goes_to_the_sink_or_standard_output)
{
    std::string table = write_file("table.nut", table_with({}) + "print(\"table loaded\\n\");\n");
    testing::internal::CaptureStdout();
    flash_device d;
    EXPECT_TRUE(flash_device_find("chip", &d, nullptr, table.c_str()));
    EXPECT_EQ(flash_device_list(nullptr, table.c_str()).size(), 1u);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("table loaded"), std::string::npos);
    EXPECT_EQ(m_log.text, "");

    message_sink sink = m_log.sink();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(flash_device_find("chip", &d, &sink, table.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(m_log.text, "table loaded\n");
}

} // namespace
