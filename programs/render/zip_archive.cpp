#include "zip_archive.h"

#include <limits>
#include <set>
#include <utility>

#include <zlib.h>

#include "deflated.h"

namespace propsim_tools {
namespace {

constexpr std::uint32_t LOCAL_SIGNATURE = 0x04034b50;
constexpr std::uint32_t CENTRAL_SIGNATURE = 0x02014b50;
constexpr std::uint32_t END_SIGNATURE = 0x06054b50;
constexpr std::size_t LOCAL_HEADER_SIZE = 30;
constexpr std::size_t CENTRAL_HEADER_SIZE = 46;
constexpr std::size_t END_RECORD_SIZE = 22;

constexpr std::uint16_t STORED = 0;
constexpr std::uint16_t DEFLATED = 8;
// Version 2.0 of the format: deflate, folders; the least every reader takes.
constexpr std::uint16_t VERSION_NEEDED = 20;
// The flags a member may carry: the deflate level's two hint bits and
// "the name is UTF-8". Encryption, data descriptors and the rest are refused.
constexpr std::uint16_t FLAGS_READ = (1u << 1) | (1u << 2) | (1u << 11);
// 0xFFFF and 0xFFFFFFFF stand for "see the zip64 record" and are refused.
constexpr std::uint32_t LARGEST_SIZE = 0xFFFFFFFEu;
constexpr std::size_t MOST_MEMBERS = 0xFFFEu;

[[noreturn]] void refuse_archive(const std::string& reason)
{
    throw zip_error("the archive " + reason);
}

std::string quoted_name(const std::string& name) { return "\"" + name + "\""; }

// Little-endian fields at a position checked to lie inside the archive.
std::uint16_t read16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t read32(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(read16(bytes, at)) |
           static_cast<std::uint32_t>(read16(bytes, at + 2)) << 16;
}

void put16(std::string& out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void put32(std::string& out, std::uint32_t value)
{
    put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

std::uint32_t crc_of(std::string_view bytes)
{
    return static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// What the central directory says of one member.
struct central_entry {
    std::uint16_t flags, method, dos_time, dos_date;
    std::uint32_t crc, compressed_size, size, local_offset;
    std::string name;
};

central_entry central_entry_at(std::string_view archive, std::size_t& at, std::size_t end)
{
    if (end - at < CENTRAL_HEADER_SIZE || read32(archive, at) != CENTRAL_SIGNATURE)
        refuse_archive("has a damaged central directory");
    central_entry e{};
    e.flags = read16(archive, at + 8);
    e.method = read16(archive, at + 10);
    e.dos_time = read16(archive, at + 12);
    e.dos_date = read16(archive, at + 14);
    e.crc = read32(archive, at + 16);
    e.compressed_size = read32(archive, at + 20);
    e.size = read32(archive, at + 24);
    const std::size_t name_length = read16(archive, at + 28);
    const std::size_t rest = name_length + read16(archive, at + 30) + read16(archive, at + 32);
    if (read16(archive, at + 34) != 0) refuse_archive("spans several disks");
    e.local_offset = read32(archive, at + 42);
    if (end - at - CENTRAL_HEADER_SIZE < rest) refuse_archive("has a damaged central directory");
    e.name = std::string(archive.substr(at + CENTRAL_HEADER_SIZE, name_length));
    at += CENTRAL_HEADER_SIZE + rest;
    return e;
}

void check_entry(const central_entry& e)
{
    if (e.name.empty()) refuse_archive("has a member without a name");
    if ((e.flags & ~FLAGS_READ) != 0)
        refuse_archive("member " + quoted_name(e.name) + " is encrypted or has a data descriptor");
    if (e.method != STORED && e.method != DEFLATED)
        refuse_archive("member " + quoted_name(e.name) +
                       " is compressed by a method other than deflate");
    if (e.compressed_size > LARGEST_SIZE || e.size > LARGEST_SIZE)
        refuse_archive("member " + quoted_name(e.name) + " needs zip64");
    if (e.method == STORED && e.compressed_size != e.size)
        refuse_archive("member " + quoted_name(e.name) + " is stored with two different sizes");
}

// The member's compressed bytes, after its local header, which must repeat
// the central directory's fields and begin at `at`.
std::string_view member_data(std::string_view archive, const central_entry& e, std::size_t at,
                             std::size_t directory_start)
{
    if (e.local_offset != at)
        refuse_archive("member " + quoted_name(e.name) + " does not follow the one before it");
    if (directory_start - at < LOCAL_HEADER_SIZE || read32(archive, at) != LOCAL_SIGNATURE)
        refuse_archive("member " + quoted_name(e.name) + " has a damaged local header");
    const std::size_t name_length = read16(archive, at + 26);
    const std::size_t extra_length = read16(archive, at + 28);
    if (directory_start - at - LOCAL_HEADER_SIZE < name_length + extra_length)
        refuse_archive("member " + quoted_name(e.name) + " has a damaged local header");
    const bool same = read16(archive, at + 6) == e.flags && read16(archive, at + 8) == e.method &&
                      read32(archive, at + 14) == e.crc &&
                      read32(archive, at + 18) == e.compressed_size &&
                      read32(archive, at + 22) == e.size &&
                      archive.substr(at + LOCAL_HEADER_SIZE, name_length) == e.name;
    if (!same)
        refuse_archive("member " + quoted_name(e.name) +
                       "'s local header differs from the central directory");
    const std::size_t start = at + LOCAL_HEADER_SIZE + name_length + extra_length;
    if (directory_start - start < e.compressed_size)
        refuse_archive("member " + quoted_name(e.name) + " runs past the central directory");
    return archive.substr(start, e.compressed_size);
}

std::string inflated(std::string_view data, const central_entry& e)
{
    if (e.method == STORED) return std::string(data);
    // One byte more than declared, so that a longer stream shows itself.
    std::string out(std::size_t{e.size} + 1, '\0');
    z_stream s{};
    if (inflateInit2(&s, -MAX_WBITS) != Z_OK) throw zip_error("cannot start zlib's inflate");
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&s, Z_FINISH);
    const bool whole = status == Z_STREAM_END && s.avail_in == 0 && s.total_out == e.size;
    inflateEnd(&s);
    if (!whole) refuse_archive("member " + quoted_name(e.name) + " has damaged compressed data");
    out.resize(e.size);
    return out;
}

std::string deflated_member(const zip_member& m)
{
    auto data = deflated(m.content, deflate_wrapper::none, DEFLATE_DEFAULT);
    if (!data) throw zip_error("cannot deflate " + quoted_name(m.name));
    return std::move(*data);
}

// The fields a local header and a central directory entry share, from
// "version needed" to the name's length.
void put_shared_fields(std::string& out, const zip_member& m, std::uint32_t crc,
                       std::size_t compressed_size)
{
    put16(out, VERSION_NEEDED);
    put16(out, 0);  // flags: none
    put16(out, DEFLATED);
    put16(out, m.dos_time);
    put16(out, m.dos_date);
    put32(out, crc);
    put32(out, static_cast<std::uint32_t>(compressed_size));
    put32(out, static_cast<std::uint32_t>(m.content.size()));
    put16(out, static_cast<std::uint16_t>(m.name.size()));
}

}  // namespace

std::vector<zip_member> read_zip_archive(std::string_view archive)
{
    // The end record closes the archive, with no comment after it.
    if (archive.size() < END_RECORD_SIZE) refuse_archive("is too short to be a zip archive");
    const std::size_t end_at = archive.size() - END_RECORD_SIZE;
    if (read32(archive, end_at) != END_SIGNATURE || read16(archive, end_at + 20) != 0)
        refuse_archive("does not end in a zip archive's end record");
    if (read16(archive, end_at + 4) != 0 || read16(archive, end_at + 6) != 0 ||
        read16(archive, end_at + 8) != read16(archive, end_at + 10))
        refuse_archive("spans several disks");
    const std::size_t count = read16(archive, end_at + 10);
    const std::size_t directory_size = read32(archive, end_at + 12);
    const std::size_t directory_start = read32(archive, end_at + 16);
    if (count > MOST_MEMBERS) refuse_archive("needs zip64");
    if (directory_start > end_at || end_at - directory_start != directory_size)
        refuse_archive("has its central directory elsewhere than before its end record");

    std::vector<central_entry> entries;
    std::set<std::string> names;
    std::size_t declared = 0;
    std::size_t entry_at = directory_start;
    while (entries.size() < count) {
        central_entry e = central_entry_at(archive, entry_at, end_at);
        check_entry(e);
        if (!names.insert(e.name).second) refuse_archive("holds " + quoted_name(e.name) + " twice");
        if (ZIP_CONTENT_LIMIT - declared < e.size)
            refuse_archive("holds more than 1 GiB once uncompressed");
        declared += e.size;
        entries.push_back(std::move(e));
    }
    if (entry_at != end_at)
        refuse_archive("has more in its central directory than its end record counts");

    std::vector<zip_member> members;
    std::size_t at = 0;
    for (const central_entry& e : entries) {
        const std::string_view data = member_data(archive, e, at, directory_start);
        at = static_cast<std::size_t>(data.data() - archive.data()) + data.size();
        zip_member m{e.name, inflated(data, e), e.dos_time, e.dos_date};
        if (crc_of(m.content) != e.crc)
            refuse_archive("member " + quoted_name(e.name) + " fails its CRC-32");
        members.push_back(std::move(m));
    }
    if (at != directory_start)
        refuse_archive("has bytes between its members and its central directory");
    return members;
}

std::string zip_archive_bytes(const std::vector<zip_member>& members)
{
    if (members.size() > MOST_MEMBERS) throw zip_error("too many members for one archive");
    std::string out;
    std::string directory;
    for (const zip_member& m : members) {
        if (m.name.empty() || m.name.size() > std::numeric_limits<std::uint16_t>::max() ||
            m.content.size() > LARGEST_SIZE)
            throw zip_error("the member " + quoted_name(m.name) + " does not fit an archive");
        const std::string data = deflated_member(m);
        const std::uint32_t crc = crc_of(m.content);
        if (out.size() > LARGEST_SIZE || data.size() > LARGEST_SIZE)
            throw zip_error("the archive passes 4 GiB at " + quoted_name(m.name));
        const auto offset = static_cast<std::uint32_t>(out.size());

        put32(out, LOCAL_SIGNATURE);
        put_shared_fields(out, m, crc, data.size());
        put16(out, 0);  // no extra field
        out += m.name;
        out += data;

        put32(directory, CENTRAL_SIGNATURE);
        put16(directory, VERSION_NEEDED);  // made by: MS-DOS attributes, version 2.0
        put_shared_fields(directory, m, crc, data.size());
        put16(directory, 0);  // no extra field
        put16(directory, 0);  // no comment
        put16(directory, 0);  // on the first disk
        put16(directory, 0);  // internal attributes: none
        put32(directory, 0);  // external attributes: none
        put32(directory, offset);
        directory += m.name;
    }
    if (out.size() > LARGEST_SIZE || directory.size() > LARGEST_SIZE)
        throw zip_error("the archive passes 4 GiB");
    const auto directory_start = static_cast<std::uint32_t>(out.size());
    out += directory;
    put32(out, END_SIGNATURE);
    put16(out, 0);  // this disk
    put16(out, 0);  // the disk of the central directory
    put16(out, static_cast<std::uint16_t>(members.size()));
    put16(out, static_cast<std::uint16_t>(members.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, directory_start);
    put16(out, 0);  // no comment
    return out;
}

}  // namespace propsim_tools
