#include "file_io.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "temporary_files.h"

namespace propsim_tools {
namespace {

namespace fs = std::filesystem;

std::string reason(int error) { return std::strerror(error); }

// The permissions a newly created file gets under the process's umask.
mode_t creation_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string size_text(std::size_t bytes)
{
    return bytes % (1u << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                   : std::to_string(bytes) + " bytes";
}

// The descriptor a path names when it stands for one of the process's own
// open files (/dev/stdout, /dev/fd/1, /proc/self/fd/1), or -1.
int descriptor_named(const fs::path& path)
{
    const std::string p = path.lexically_normal().string();
    if (p == "/dev/stdin") return 0;
    if (p == "/dev/stdout") return 1;
    if (p == "/dev/stderr") return 2;
    for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (p.compare(0, prefix.size(), prefix) != 0) continue;
        int fd = -1;
        const char* end = p.data() + p.size();
        const auto [rest, error] = std::from_chars(p.data() + prefix.size(), end, fd);
        if (error == std::errc{} && rest == end) return fd;
    }
    return -1;
}

// A connection to the listening socket at `path`.
int connect_socket(const fs::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string p = path.string();
    if (p.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, p.c_str(), p.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

namespace {

// Reads the open file `fd` whole, up to `limit` bytes, and closes it unless it
// is standard input.
std::variant<std::string, read_failure> read_descriptor(int fd, const std::string& name,
                                                        std::size_t limit)
{
    const auto failure = [&](const std::string& why) {
        if (fd != 0) ::close(fd);
        return read_failure{"cannot read " + name + ": " + why};
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) return failure(reason(errno));
    const std::string too_large = too_large_reason(limit);
    if (S_ISDIR(info.st_mode)) return failure("it is a folder");
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > limit)
        return failure(too_large);
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failure(reason(errno));
        if (n == 0) break;
        if (content.size() + static_cast<std::size_t>(n) > limit) return failure(too_large);
        content.append(buffer, static_cast<std::size_t>(n));
    }
    if (fd != 0) ::close(fd);
    return content;
}

}  // namespace

std::string too_large_reason(std::size_t limit)
{
    return "it is larger than " + size_text(limit) + ", the most read from one input";
}

std::variant<std::string, read_failure> read_text_file(const fs::path& path, std::size_t limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return read_failure{"cannot read " + path.string() + ": " + reason(errno)};
    return read_descriptor(fd, path.string(), limit);
}

std::variant<std::string, read_failure> read_standard_input(std::size_t limit)
{
    return read_descriptor(0, "standard input", limit);
}

std::variant<output_target, std::string> resolve_output(const std::string& name)
{
    output_target target;
    target.name = name;
    const auto problem = [&](const std::string& why) {
        return "cannot write " + name + ": " + why;
    };
    if (name == STANDARD_OUTPUT_NAME) {
        target.how = output_target::kind::written_through;
        target.descriptor = 1;
        return target;
    }
    if (name.empty()) return problem("no file named");
    fs::path path = name;
    // Follows the links to the file they end at, as the system would.
    for (int hops = 0;; ++hops) {
        if (const int fd = descriptor_named(path); fd >= 0) {
            target.how = output_target::kind::written_through;
            target.descriptor = fd;
            target.path = path;
            return target;
        }
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) return problem(reason(errno));
            break;  // a new file
        }
        if (S_ISLNK(info.st_mode)) {
            if (hops == 40) return problem(reason(ELOOP));
            std::error_code error;
            const fs::path to = fs::read_symlink(path, error);
            if (error) return problem(error.message());
            path = to.is_absolute() ? to : path.parent_path() / to;
            continue;
        }
        if (S_ISDIR(info.st_mode)) return problem("it is a folder");
        target.path = path;
        target.how = S_ISREG(info.st_mode) ? output_target::kind::replaced_whole
                                           : output_target::kind::written_through;
        return target;
    }
    const fs::path folder = path.parent_path().empty() ? "." : path.parent_path();
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return problem(errno == ENOENT ? "folder " + folder.string() + " does not exist"
                                       : reason(errno));
    if (!S_ISDIR(info.st_mode)) return problem(folder.string() + " is not a folder");
    target.path = path;
    target.how = output_target::kind::replaced_whole;
    return target;
}

std::optional<std::string> output_folder_problem(const std::string& name)
{
    auto target = resolve_output(name);
    if (auto* problem = std::get_if<std::string>(&target)) return std::move(*problem);
    return std::nullopt;
}

output_stream::output_stream(output_target target, int fd, std::string temporary)
    : target_(std::move(target)), fd_(fd), temporary_(std::move(temporary))
{
}

output_stream::~output_stream()
{
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty() && !committed_) remove_temporary_file(temporary_);
}

std::variant<std::unique_ptr<output_stream>, std::string> output_stream::open(
    const output_target& target)
{
    const auto problem = [&](int error) {
        return "cannot write " + target.display_name() + ": " + reason(error);
    };
    if (target.descriptor >= 0) {
        // A descriptor of its own, so that finishing it leaves the process's open.
        const int fd = ::fcntl(target.descriptor, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) return problem(errno);
        return std::unique_ptr<output_stream>(new output_stream(target, fd, ""));
    }
    if (target.how == output_target::kind::written_through) {
        struct stat info {};
        const bool is_socket = ::stat(target.path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
        const int fd = is_socket ? connect_socket(target.path)
                                 : ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return problem(errno);
        return std::unique_ptr<output_stream>(new output_stream(target, fd, ""));
    }
    // A file it replaces keeps its permission bits, and its owner and group
    // where the process may give them; a new one gets the umask's bits.
    struct stat existing {};
    const bool replaces = ::stat(target.path.c_str(), &existing) == 0;
    const mode_t mode = replaces ? existing.st_mode & 07777 : creation_mode();
    std::string temporary = target.path.string() + ".tmp-XXXXXX";
    const int fd = create_temporary_file(temporary);
    if (fd < 0) return problem(errno);
    auto stream = std::unique_ptr<output_stream>(new output_stream(target, fd, temporary));
    if (replaces) (void)::fchown(fd, existing.st_uid, existing.st_gid);  // EPERM: ours, then
    if (::fchmod(fd, mode) != 0) return problem(errno);
    return stream;
}

bool output_stream::write(std::string_view bytes)
{
    if (failure_) return false;
    if (fd_ < 0 || !write_all(fd_, bytes)) {
        failure_ =
            "cannot write " + target_.display_name() + ": " + reason(fd_ < 0 ? EBADF : errno);
        return false;
    }
    return true;
}

std::optional<std::string> output_stream::finish()
{
    if (fd_ >= 0) {
        const bool synced = temporary_.empty() || ::fsync(fd_) == 0;
        const int error = errno;
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        if (!failure_ && (!synced || !closed))
            failure_ =
                "cannot write " + target_.display_name() + ": " + reason(synced ? errno : error);
    }
    return failure_;
}

std::optional<std::string> output_stream::commit()
{
    if (auto problem = finish()) return problem;
    if (temporary_.empty() || committed_) return std::nullopt;
    if (::rename(temporary_.c_str(), target_.path.c_str()) != 0)
        return "cannot write " + target_.display_name() + ": " + reason(errno);
    forget_temporary_file(temporary_);
    committed_ = true;
    return std::nullopt;
}

std::optional<std::string> write_outputs(const std::vector<output_file>& files)
{
    std::vector<std::unique_ptr<output_stream>> streams;
    for (const output_file& f : files) {
        auto target = resolve_output(f.name);
        if (auto* problem = std::get_if<std::string>(&target)) return *problem;
        auto opened = output_stream::open(std::get<output_target>(target));
        if (auto* problem = std::get_if<std::string>(&opened)) return *problem;
        streams.push_back(std::move(std::get<std::unique_ptr<output_stream>>(opened)));
        streams.back()->write(f.content);
        if (auto problem = streams.back()->finish()) return problem;
    }
    for (const auto& s : streams)
        if (auto problem = s->commit()) return problem;
    return std::nullopt;
}

}  // namespace propsim_tools
