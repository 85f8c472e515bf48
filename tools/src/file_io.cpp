#include "file_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace propsim_tools {
namespace {

std::string reason(int error) { return std::strerror(error); }

// The permissions a newly created file gets under the process's umask.
mode_t creation_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool write_all(int fd, const std::string& content)
{
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// A complete, synced temporary copy of `file` beside its target; throws the
// failure's message.
std::filesystem::path write_temporary(const output_file& file, mode_t mode)
{
    std::string name = file.path.string() + ".tmp-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw std::runtime_error("cannot write " + file.path.string() + ": " + reason(errno));
    const bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, file.content) && ::fsync(fd) == 0;
    const int error = errno;
    if (::close(fd) != 0 || !ok) {
        ::unlink(name.c_str());
        throw std::runtime_error("cannot write " + file.path.string() + ": " +
                                 reason(ok ? errno : error));
    }
    return name;
}

}  // namespace

std::variant<std::string, read_failure> read_text_file(const std::filesystem::path& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return read_failure{"cannot read " + path.string() + ": it is a folder"};
    std::ifstream in(path, std::ios::binary);
    if (!in) return read_failure{"cannot read " + path.string() + ": " + reason(errno)};
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return read_failure{"cannot read " + path.string() + ": read error"};
    return std::move(content).str();
}

std::optional<std::string> write_files_atomically(const std::vector<output_file>& files)
{
    const mode_t mode = creation_mode();
    std::vector<std::filesystem::path> temporaries;
    try {
        for (const output_file& f : files) temporaries.push_back(write_temporary(f, mode));
    } catch (const std::runtime_error& e) {
        for (const auto& t : temporaries) ::unlink(t.c_str());
        return e.what();
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (::rename(temporaries[i].c_str(), files[i].path.c_str()) != 0) {
            const std::string message =
                "cannot write " + files[i].path.string() + ": " + reason(errno);
            for (std::size_t j = i; j < temporaries.size(); ++j) ::unlink(temporaries[j].c_str());
            return message;
        }
    }
    return std::nullopt;
}

std::optional<std::string> output_folder_problem(const std::filesystem::path& path)
{
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    std::error_code error;
    if (!std::filesystem::exists(folder, error))
        return "cannot write " + path.string() + ": folder " + folder.string() + " does not exist";
    if (!std::filesystem::is_directory(folder, error))
        return "cannot write " + path.string() + ": " + folder.string() + " is not a folder";
    if (std::filesystem::is_directory(path, error))
        return "cannot write " + path.string() + ": it is a folder";
    return std::nullopt;
}

}  // namespace propsim_tools
