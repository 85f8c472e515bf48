#include "serve_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <ostream>
#include <string>

#include "exit_status.h"

namespace propsim_tools {
namespace {

// The folder of the running program, from the kernel's link to it (not
// from argv[0], the environment or the current folder, which the caller
// chooses); empty when the link cannot be read.
std::string program_folder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof path)) return "";
    const std::string program(path, static_cast<std::size_t>(length));
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? "" : program.substr(0, slash);
}

}  // namespace

int serve_from_module(const serve_options& options, std::ostream& out, std::ostream& err)
{
    const std::string folder = program_folder();
    if (folder.empty()) {
        err << "propsim: serve: cannot find the program's own folder (/proc/self/exe)\n";
        return exit_failed;
    }
    const std::string module = folder + "/" + PROPSIM_SERVE_MODULE;
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        err << "propsim: serve: cannot load " << module << ": " << dlerror() << "\n";
        return exit_failed;
    }
    const auto entry = reinterpret_cast<serve_entry>(dlsym(handle, SERVE_ENTRY_NAME));
    if (entry == nullptr) {
        err << "propsim: serve: " << module << " has no entry " << SERVE_ENTRY_NAME << "\n";
        return exit_failed;
    }
    return entry(&options, &out, &err);
}

}  // namespace propsim_tools
