// The simulated reader as a user's reader: a virtual cartridge in a reader
// on a simulated USB bus, reached through the real USB driver.
//
// Opening a session builds the cartridge from an NES image file (the
// mapper number picks the board, `variant` names the exact board, the
// flash options put flash chips in place of the ROMs), plugs a simulated
// reader holding it into a simulated bus, and installs that bus as the
// process's USB backend, so that `usb_reader` jobs run unchanged against it.
// Destroying the session puts the previous backend back. Close every reader
// handle before destroying the session.
//
// A virtual cartridge keeps its state in files:
// - IMAGE (the NES image): a flash chip's whole contents are written back
//   into it whenever a job that changed them closes the reader, and when the
//   session ends. A flash memory is saved at the chip's size: an image
//   smaller than its chip starts repeated through the chip (reading as its
//   ROM did, mirrors included) and grows to the chip on the first write-back.
// - IMAGE.wram: the battery-backed work RAM, raw bytes, read at open (all
//   zero when absent) and written back the same way once it changed.
//   Boards without a battery keep nothing.
// - IMAGE.sim (optional): the board and chips of a flash cartridge, lines
//   `board=SNROM`, `prg_flash=AM29F040B`, `chr_flash=SST39SF010A`; written
//   by sim_flash_cartridge_create, read at open. Options given to the
//   session take precedence over it. A fault for tests may be added by hand:
//   `prg_stuck=0x1234,0x01,0x00` (chip offset, bits, the level they stick
//   at), likewise `chr_stuck=`.
// Files are replaced safely (temporary file, then rename).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "board_factory.h"
#include "sim_board.h"
#include "sim_clock.h"
#include "sim_firmware.h"
#include "sim_usb_bus.h"

struct usb_backend;

struct sim_options {
    std::string image_path;  // the virtual cartridge (NES image file)
    std::string variant;     // board variant, e.g. "SNROM"; empty: from the image
    std::string prg_flash;   // flash chip on the CPU bus, e.g. "AM29F040B"; empty: ROM
    std::string chr_flash;   // flash chip on the PPU bus; empty: ROM or RAM
    bool persist = true;     // write flash and battery RAM back into the files
    double time_scale = 1.0; // flash chip times; 0: every operation is instant
    double real_sleep = 0.0; // share of each host sleep that really sleeps
    bool install = true;     // install the bus as the process's USB backend
    // The reader's identity. Empty vendor and a negative mask take the USB
    // driver's values in force (settings usb.vendor / usb.mask), so the
    // driver finds the simulated reader; a vendor setting with wildcards
    // makes the reader report the default vendor name instead.
    std::string vendor;
    int out_mask = -1;
    std::string product = usb_ids::product_name;
    std::string serial = "SIM-0001";
};

class sim_session {
public:
    ~sim_session();
    sim_session(const sim_session&) = delete;
    sim_session& operator=(const sim_session&) = delete;

    sim_usb_bus& bus() { return *m_bus; }
    sim_firmware& firmware() { return *m_firmware; }
    sim_board& board() { return *m_board; }
    sim_clock& clock() { return m_clock; }
    int device() const { return m_device; }
    // Takes the cartridge out of the reader (the data lines float: reads
    // return noise, the wiring byte is 0) or puts it back.
    void set_inserted(bool inserted) { m_firmware->set_board(inserted ? m_board.get() : nullptr); }
    bool battery() const { return m_battery; }

    const std::string& image_path() const { return m_image_path; }
    std::string wram_path() const { return m_image_path + ".wram"; }

    // Writes changed flash contents and battery RAM to their files now.
    // False with `error` set when a file could not be written.
    bool save(std::string* error = nullptr);
    // The reason the last automatic save (at a reader close) failed, or empty
    // when it worked. A failed automatic save is also printed on stderr.
    std::string last_save_error() const;

private:
    friend std::unique_ptr<sim_session> sim_session_build(const sim_cartridge_setup&, const sim_options&,
                                                          std::string*);
    friend std::unique_ptr<sim_session> sim_session_open(const sim_options&, std::string*);
    sim_session() = default;
    void save_or_report();

    sim_clock m_clock;
    std::unique_ptr<sim_board> m_board;
    std::unique_ptr<sim_firmware> m_firmware;
    std::unique_ptr<sim_usb_bus> m_bus;
    int m_device = -1;
    bool m_battery = false;
    bool m_persist = false;
    const usb_backend* m_previous = nullptr;
    bool m_installed = false;
    // the image file, to write flash contents back into it
    std::string m_image_path;
    std::vector<uint8_t> m_header;  // the file's 16 header bytes
    std::vector<uint8_t> m_trainer; // kept as it was
    std::vector<uint8_t> m_saved_wram;
    mutable std::mutex m_save_lock; // guards m_save_error: set on the job's thread
    std::string m_save_error;
};

// Opens the cartridge in `options.image_path`. Null with `error` set when the
// image cannot be read or names no simulated board.
std::unique_ptr<sim_session> sim_session_open(const sim_options& options, std::string* error);

// A session over a cartridge built in memory (tests, benchmarks): nothing is
// read from or written to files, whatever `persist` says.
std::unique_ptr<sim_session> sim_session_build(const sim_cartridge_setup& setup, const sim_options& options,
                                               std::string* error);

// A blank flash cartridge: an NES image of the given board whose flash
// memories are erased (0xFF, at the chips' sizes), and its IMAGE.sim file.
// A bus without a chip gets character RAM. False with `error` set when the
// board and chips do not fit together or a file cannot be written.
struct sim_blank_cartridge {
    std::string path;
    int mapper = 0;
    std::string variant;
    std::string prg_flash; // required
    std::string chr_flash; // empty: character RAM
    int mirroring = 1;     // 1 vertical, 0 horizontal
    bool battery = false;
};
bool sim_flash_cartridge_create(const sim_blank_cartridge& blank, std::string* error);
