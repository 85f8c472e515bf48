#include "program_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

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

std::variant<void*, std::string> program_module_entry(const std::string& relative_path,
                                                      const char* entry_name)
{
    const std::string folder = program_folder();
    if (folder.empty()) return std::string("cannot find the program's own folder (/proc/self/exe)");
    const std::string module = folder + "/" + relative_path;
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return "cannot load " + module + ": " + dlerror();
    void* entry = dlsym(handle, entry_name);
    if (entry == nullptr) return module + " has no entry " + entry_name;
    return entry;
}

}  // namespace propsim_tools
