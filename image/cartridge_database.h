// The list of known cartridges (an XML file), indexed by the CRC-32 of their
// ROM data as nes_image_save returns it.
//
// Expected shape (element names play no part, other attributes are ignored):
//   root
//     title      name, altname, region, catalog
//       rom set  crc (hexadecimal CRC-32), revision
// Only the third level is indexed; name, region and catalog come from its
// parent. Among rom sets with the same crc the last one in the file wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/report.h"

// What the database knows about one ROM set. A missing title attribute reads
// "*error*", a missing revision "(none)"; the name is the altname when the
// title has one.
struct cartridge_entry {
    std::string name;
    std::string region;
    std::string catalog;
    std::string revision;
};

class cartridge_database {
public:
    // Loads the XML document from a UTF-8 file; the index starts empty. A file
    // that is missing or does not parse leaves an empty document, so
    // build_index returns false and every lookup finds nothing.
    explicit cartridge_database(const char* path);
    // The same for a document already in memory.
    cartridge_database(const void* bytes, size_t length);
    // An empty database: every lookup finds nothing.
    cartridge_database();
    ~cartridge_database();
    // A moved-from database is left empty.
    cartridge_database(cartridge_database&&);
    cartridge_database& operator=(cartridge_database&&);
    cartridge_database(const cartridge_database&) = delete;
    cartridge_database& operator=(const cartridge_database&) = delete;

    // Indexes every third-level element whose "crc" is wholly hexadecimal
    // (either case, at most 32 bits). True when the root element has at
    // least one child element; false with no root or an empty one.
    bool build_index();

    // The entry for `crc`; false (and *out untouched) when it is not indexed.
    bool find(uint32_t crc, cartridge_entry* out) const;

    // Prints "name:<name>\n" and "region:<r> catalog:<c> revision:<v>\n"
    // through `log` (standard output when null) when `crc` is indexed,
    // nothing otherwise.
    void print_cartridge(uint32_t crc, const message_sink* log) const;

    // Whether a document was loaded (it parsed and has a root element).
    bool loaded() const;
    // Distinct CRCs in the index.
    size_t size() const;
    // Why the document did not load: empty when it did or when the database
    // was made empty on purpose.
    const std::string& load_error() const;

private:
    struct state;
    std::unique_ptr<state> m_state;
};
