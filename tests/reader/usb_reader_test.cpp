// The USB driver's requests, recorded on the fake library: chunking, the
// OUT mask, the flash configuration payload, busy polling, the two modes of
// block programming, and how failures and stops reach the error callback.
#include <algorithm>
#include <atomic>
#include <numeric>

#include "recorders.h"
#include "usb_fixture.h"

namespace {

std::vector<request_rec> chunks(int type, int request, int address, std::vector<int> lengths)
{
    std::vector<request_rec> out;
    for (int n : lengths) {
        out.push_back({type, request, address & 0xFFFF, 0, n});
        address += n;
    }
    return out;
}

struct transfer_case {
    const char* name;
    bool ppu;
    bool write;
    int32_t address;
    int32_t length;
    std::vector<request_rec> expected;
    std::vector<int> deltas; // reads only
};

std::vector<int> repeated(int value, int count)
{
    return std::vector<int>(static_cast<size_t>(count), value);
}

TEST_F(usb_fixture, transfers_split_into_256_byte_requests_in_address_order)
{
    std::vector<int> ppu_lengths = repeated(256, 32);
    const transfer_case cases[] = {
        {"cpu read 0x300",
         false,
         false,
         0x8000,
         0x300,
         chunks(in, 3, 0x8000, {256, 256, 256}),
         {256, 256, 256}},
        {"cpu read 0x120", false, false, 0xC000, 0x120, chunks(in, 3, 0xC000, {256, 32}), {256, 32}},
        {"ppu read 0x2000", true, false, 0x0000, 0x2000, chunks(in, 6, 0, ppu_lengths), ppu_lengths},
        {"cpu read 0", false, false, 0x8000, 0, {}, {}},
        {"cpu write 1", false, true, 0x8000, 1, chunks(out, 4, 0x8000, {1}), {}},
        {"ppu write 0x101", true, true, 0x1F00, 0x101, chunks(out, 7, 0x1F00, {256, 1}), {}},
        {"ppu write 0", true, true, 0x0000, 0, {}, {}},
    };
    for (const transfer_case& c : cases) {
        SCOPED_TRACE(c.name);
        usb.events.clear();
        const reader_memory_ops& bus = c.ppu ? usb_reader.ppu : usb_reader.cpu;
        std::vector<uint8_t> buffer(static_cast<size_t>(c.length) + 1);
        std::vector<int> deltas;
        progress_control progress = recorders::delta_progress(&deltas);
        if (c.write)
            bus.write(h, c.address, c.length, buffer.data());
        else
            bus.read(h, &progress, c.address, c.length, buffer.data());
        EXPECT_EQ(requests_of(usb), c.expected);
        EXPECT_EQ(deltas, c.deltas);
    }
}

TEST_F(usb_fixture, read_chunks_land_at_their_place_in_the_buffer)
{
    for (int chunk = 0; chunk < 3; ++chunk)
        usb.answers[3].push_back(std::vector<uint8_t>(256, static_cast<uint8_t>(0x10 + chunk)));
    std::vector<uint8_t> buffer(0x220, 0xEE);
    usb_reader.cpu.read(h, &null_progress, 0x8000, 0x220, buffer.data());
    EXPECT_EQ(buffer[0], 0x10);
    EXPECT_EQ(buffer[0xFF], 0x10);
    EXPECT_EQ(buffer[0x100], 0x11);
    EXPECT_EQ(buffer[0x200], 0x12);
    EXPECT_EQ(buffer[0x21F], 0x12);
}

TEST_F(usb_fixture, out_data_travel_masked_and_the_callers_bytes_stay)
{
    std::vector<uint8_t> data(300);
    std::iota(data.begin(), data.end(), 0);
    const std::vector<uint8_t> original = data;
    usb_reader.cpu.write(h, 0x6000, 300, data.data());
    EXPECT_EQ(data, original);
    std::vector<fake::event> sent = usb.vendor_requests();
    ASSERT_EQ(sent.size(), 2u);
    for (size_t i = 0; i < 300; ++i) {
        const fake::event& e = sent[i / 256];
        ASSERT_EQ(e.wire[i % 256], original[i] ^ usb_ids::default_out_mask) << "byte " << i;
        ASSERT_EQ(e.data[i % 256], original[i]);
    }
}

TEST_F(usb_fixture, the_mask_comes_from_the_settings_at_open)
{
    usb_reader.close(h);
    usb_reader_configure(nullptr, 0x3C);
    h = usb_reader.open(error_raise, nullptr);
    ASSERT_NE(h, nullptr);
    usb_reader_configure(nullptr, 0x00); // a later change leaves the open handle alone
    const uint8_t byte = 0x80;
    usb_reader.cpu.write(h, 0x8000, 1, &byte);
    ASSERT_EQ(usb.vendor_requests().size(), 1u);
    EXPECT_EQ(usb.vendor_requests()[0].wire, std::vector<uint8_t>{0x80 ^ 0x3C});
}

struct config_case {
    bool ppu;
    int32_t c0000, c2aaa, c5555, pagesize;
    uint8_t retry;
    std::vector<uint8_t> payload;
};

TEST_F(usb_fixture, flash_configuration_is_nine_little_endian_bytes)
{
    const config_case cases[] = {
        {false, 0x8000, 0x2AAA, 0x5555, 0x100, 1, {0x00, 0x80, 0xAA, 0x2A, 0x55, 0x55, 0x00, 0x01, 0x01}},
        {true, 0x0000, 0x0AAA, 0x1555, 0x80, 0, {0x00, 0x00, 0xAA, 0x0A, 0x55, 0x15, 0x80, 0x00, 0x00}},
        // Only 1 is on; each field keeps its low 16 bits.
        {false, 0x12345, -1, 0x5555, 0x10100, 2, {0x45, 0x23, 0xFF, 0xFF, 0x55, 0x55, 0x00, 0x01, 0x00}},
    };
    for (const config_case& c : cases) {
        usb.events.clear();
        (c.ppu ? usb_reader.ppu : usb_reader.cpu)
            .flash_config(h, c.c0000, c.c2aaa, c.c5555, c.pagesize, c.retry);
        std::vector<fake::event> sent = usb.vendor_requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(requests_of(usb)[0], (request_rec{out, 9, 0, c.ppu ? 2 : 1, 9}));
        EXPECT_EQ(sent[0].data, c.payload);
        for (size_t i = 0; i < c.payload.size(); ++i)
            EXPECT_EQ(sent[0].wire[i], c.payload[i] ^ usb_ids::default_out_mask);
    }
}

TEST_F(usb_fixture, small_reads_and_the_start_request)
{
    usb.answers[8].push_back({0x01, 0x00});
    usb.answers[13].push_back({0x0A});
    usb.answers[12].push_back({0xBF, 0xB7});
    usb_reader.init(h);
    uint8_t status[2];
    usb_reader.flash_status(h, status);
    EXPECT_EQ(status[0], 1);
    EXPECT_EQ(status[1], 0);
    EXPECT_EQ(usb_reader.vram_connection(h), 0x0A);
    uint8_t id[2];
    usb_reader.ppu.flash_id(h, id);
    EXPECT_EQ(id[0], 0xBF);
    EXPECT_EQ(id[1], 0xB7);
    const std::vector<request_rec> expected = {
        {out, 1, 0, 0, 0}, {in, 8, 0, 3, 2}, {in, 13, 0, 0, 1}, {in, 12, 0, 2, 2}};
    EXPECT_EQ(requests_of(usb), expected);
}

// The request and sleep sequence as text: "R11", "S10", "R8", ...
std::vector<std::string> trace_of(const fake::usb& u)
{
    std::vector<std::string> out;
    for (const fake::event& e : u.events)
        out.push_back(e.kind == fake::event::sleep ? "S" + std::to_string(e.ms)
                                                   : "R" + std::to_string(e.request));
    return out;
}

TEST_F(usb_fixture, erase_with_wait_sleeps_before_every_status_read_until_idle)
{
    usb.answers[8] = {{1}, {7}, {0}};
    usb_reader.cpu.flash_erase(h, 0x8000, flash_wait::poll);
    EXPECT_EQ(trace_of(usb), (std::vector<std::string>{"R11", "S10", "R8", "S10", "R8", "S10", "R8"}));
    std::vector<request_rec> r = requests_of(usb);
    EXPECT_EQ(r[0], (request_rec{out, 11, 0x8000, 1, 0}));
    EXPECT_EQ(r[1], (request_rec{in, 8, 0, 1, 1}));

    for (flash_wait wait : {flash_wait::none, flash_wait::blocks}) {
        usb.events.clear();
        usb_reader.ppu.flash_erase(h, 0x0000, wait);
        EXPECT_EQ(requests_of(usb), (std::vector<request_rec>{{out, 11, 0, 2, 0}}));
        EXPECT_EQ(trace_of(usb), std::vector<std::string>{"R11"});
    }
}

struct program_case {
    const char* name;
    int32_t length;
    flash_wait wait;
    uint8_t skip_blank;
    std::vector<int> blank_blocks; // 256-byte blocks filled with 0xFF
    std::vector<std::string> trace;
    int32_t result;
};

TEST_F(usb_fixture, flash_program_modes_and_blank_skipping)
{
    const program_case cases[] = {
        {"single block ignores length", 0x1000, flash_wait::none, 0, {}, {"R10"}, 256},
        {"single blank block skipped", 0x100, flash_wait::none, 1, {0}, {}, 256},
        {"skip_blank 2 is off", 0x100, flash_wait::none, 2, {0}, {"R10"}, 256},
        {"loop without polling drops the tail", 0x2FF, flash_wait::blocks, 0, {}, {"R10", "R10"}, 512},
        {"loop polls after every block",
         0x200,
         flash_wait::poll,
         0,
         {},
         {"R10", "S10", "R8", "R10", "S10", "R8"},
         512},
        {"loop still polls after a skipped block",
         0x200,
         flash_wait::poll,
         1,
         {0},
         {"S10", "R8", "R10", "S10", "R8"},
         512},
        {"loop shorter than a block sends nothing", 0xFF, flash_wait::poll, 0, {}, {}, 0},
    };
    for (const program_case& c : cases) {
        SCOPED_TRACE(c.name);
        usb.events.clear();
        std::vector<uint8_t> data(0x1000, 0x5A);
        for (int b : c.blank_blocks) std::fill(data.begin() + 256 * b, data.begin() + 256 * (b + 1), 0xFF);
        std::vector<int> deltas;
        progress_control progress = recorders::delta_progress(&deltas);
        int32_t r =
            usb_reader.cpu.flash_program(h, &progress, 0x8000, c.length, data.data(), c.wait, c.skip_blank);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(trace_of(usb), c.trace);
        EXPECT_EQ(deltas, repeated(256, c.result / 256));
        std::vector<int> sent_blocks;
        for (int b = 0; b < c.result / 256; ++b) {
            bool blank = std::find(c.blank_blocks.begin(), c.blank_blocks.end(), b) != c.blank_blocks.end();
            if (!(blank && c.skip_blank == 1)) sent_blocks.push_back(b);
        }
        std::vector<fake::event> programmed;
        for (const fake::event& e : usb.vendor_requests()) {
            if (e.request == 10) programmed.push_back(e);
        }
        ASSERT_EQ(programmed.size(), sent_blocks.size());
        for (size_t i = 0; i < programmed.size(); ++i) {
            const int b = sent_blocks[i];
            EXPECT_EQ(programmed[i].value, 0x8000 + 256 * b);
            EXPECT_EQ(programmed[i].index, 1);
            EXPECT_EQ(programmed[i].data,
                      std::vector<uint8_t>(data.begin() + 256 * b, data.begin() + 256 * (b + 1)));
        }
    }
}

struct failure_case {
    const char* name;
    int result;
    std::string text;
};

TEST_F(usb_fixture, a_failed_or_short_transfer_reaches_the_callback_with_its_text)
{
    const failure_case cases[] = {
        {"library error", -32, "fake usb: broken pipe"},
        {"short transfer", 10, "USB request 3 transferred 10 of 256 bytes"},
        {"nothing transferred", 0, "USB request 3 transferred 0 of 256 bytes"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        usb.events.clear();
        usb.vendor_count = 0;
        usb.fault = [&](int n, const fake::event&) -> std::optional<int> {
            return n == 1 ? std::optional<int>(c.result) : std::nullopt;
        };
        std::vector<uint8_t> buffer(0x300);
        std::vector<int> deltas;
        progress_control progress = recorders::delta_progress(&deltas);
        try {
            usb_reader.cpu.read(h, &progress, 0x8000, 0x300, buffer.data());
            ADD_FAILURE() << "no failure raised";
        } catch (const reader_failure& e) {
            EXPECT_EQ(e.what(), c.text);
        }
        EXPECT_EQ(requests_of(usb).size(), 2u) << "the read went on after the failure";
        EXPECT_EQ(deltas, std::vector<int>{256});
    }
}

TEST_F(usb_fixture, zero_length_requests_succeed_on_zero_and_fail_on_error)
{
    usb.fault = [](int n, const fake::event&) -> std::optional<int> {
        return n == 1 ? std::optional<int>(-5) : std::nullopt;
    };
    usb_reader.init(h);
    EXPECT_THROW(usb_reader.cpu.flash_erase(h, 0x8000, flash_wait::none), reader_failure);
}

TEST_F(usb_fixture, a_callback_that_returns_lets_the_operation_go_on)
{
    usb_reader.close(h);
    h = usb_reader.open(recorders::error_keep, nullptr);
    ASSERT_NE(h, nullptr);
    recorders::kept_errors().clear();
    usb.fault = [](int n, const fake::event&) -> std::optional<int> {
        return n == 0 || n == 3 ? std::optional<int>(-32) : std::nullopt;
    };
    std::vector<uint8_t> buffer(0x300);
    usb_reader.cpu.read(h, &null_progress, 0, 0x300, buffer.data());
    EXPECT_EQ(requests_of(usb).size(), 3u);
    // A failed status read ends the wait instead of polling on a stale byte.
    usb.answers[8] = {{1}, {1}, {1}};
    usb_reader.cpu.flash_erase(h, 0x8000, flash_wait::poll);
    EXPECT_EQ(recorders::kept_errors(),
              (std::vector<std::string>{"fake usb: broken pipe", "fake usb: broken pipe"}));
}

TEST_F(usb_fixture, after_a_failure_the_reader_closes_and_opens_again)
{
    usb.fault = [](int n, const fake::event&) -> std::optional<int> {
        return n == 2 ? std::optional<int>(-19) : std::nullopt;
    };
    std::vector<uint8_t> buffer(0x400);
    EXPECT_THROW(usb_reader.ppu.read(h, &null_progress, 0, 0x400, buffer.data()), reader_failure);
    usb_reader.close(h);
    EXPECT_EQ(usb.open_handles(), 0);
    usb.fault = nullptr;
    h = usb_reader.open(error_raise, nullptr);
    ASSERT_NE(h, nullptr);
    usb_reader.ppu.read(h, &null_progress, 0, 0x400, buffer.data());
}

TEST_F(usb_fixture, a_stop_request_ends_a_poll_that_never_sees_idle)
{
    std::atomic<bool> stop{false};
    reader_stop_watch(&stop);
    int sleeps = 0;
    usb.on_sleep = [&] {
        if (++sleeps == 5) stop = true;
    };
    usb.answers[8] = std::deque<std::vector<uint8_t>>(100, std::vector<uint8_t>{1});
    try {
        usb_reader.cpu.flash_erase(h, 0x8000, flash_wait::poll);
        ADD_FAILURE() << "the poll did not stop";
    } catch (const reader_failure& e) {
        EXPECT_STREQ(e.what(), reader_stop_text);
    }
    reader_stop_watch(nullptr);
    EXPECT_EQ(sleeps, 5);
}

TEST(usb_backend, the_library_is_the_default_and_null_puts_it_back)
{
    fake::usb usb;
    const usb_backend* before = usb_backend_install(&usb.backend);
    EXPECT_EQ(before, &libusb_backend);
    EXPECT_EQ(usb_backend_current(), &usb.backend);
    EXPECT_EQ(usb_backend_install(nullptr), &usb.backend);
    EXPECT_EQ(usb_backend_current(), &libusb_backend);
}

} // namespace
