// A zip archive's members read and written whole, for the workbooks: an
// .xlsx file is a zip archive of XML parts. The reader takes only what
// libxlsxwriter writes (members one after another from the first byte,
// stored or deflated, no encryption, no data descriptors, no zip64, no
// archive comment) and refuses anything else, or any damage, by a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace propsim_tools {

struct zip_member {
    std::string name;     // the path inside the archive: "xl/worksheets/sheet1.xml"
    std::string content;  // the uncompressed bytes
    // When the member was last changed, in the format's MS-DOS fields
    // (1980-01-01 00:00, the earliest they hold, unless read otherwise).
    std::uint16_t dos_time = 0;
    std::uint16_t dos_date = (1u << 5) | 1u;
};

// A damaged archive, or one using what the reader does not take.
struct zip_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The most bytes a whole archive's members may hold once uncompressed: the
// declared sizes are checked against it before anything is allocated.
inline constexpr std::size_t ZIP_CONTENT_LIMIT = std::size_t{1} << 30;

// The members in the archive's order, each checked against its CRC-32 and
// both of its declared sizes. Throws zip_error "the archive ...: REASON".
std::vector<zip_member> read_zip_archive(std::string_view archive);

// The archive of the members in order, each deflated. Throws zip_error when
// a member or their count passes what an archive without zip64 holds.
std::string zip_archive_bytes(const std::vector<zip_member>& members);

}  // namespace propsim_tools
