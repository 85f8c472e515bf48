// Output files are written whole or not at all, and input files are read
// with a message that says why not.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "file_io.h"

namespace propsim_tools {
namespace {

namespace fs = std::filesystem;

class FileIo : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() /
                  ("propsim_file_io_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(folder_))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    std::string content(const std::string& name) const
    {
        return std::get<std::string>(read_text_file(folder_ / name));
    }

    fs::path folder_;
};

TEST_F(FileIo, WritesEveryFileWholeAndLeavesNoTemporaryFile)
{
    const std::string big(3'000'000, 'x');
    EXPECT_FALSE(write_outputs({{path("a.json"), "{}\n"}, {path("b.csv"), big}}));
    EXPECT_EQ(names(), (std::vector<std::string>{"a.json", "b.csv"}));
    EXPECT_EQ(content("a.json"), "{}\n");
    EXPECT_EQ(content("b.csv"), big);

    // Permissions follow the umask, as for any new file, not mkstemp's 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat((folder_ / "a.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST_F(FileIo, AFileThatCannotBeWrittenLeavesEveryTargetAsItWas)
{
    std::ofstream(folder_ / "a.json") << "old";
    const auto problem =
        write_outputs({{path("a.json"), "new"}, {(folder_ / "missing" / "b.csv").string(), "b"}});
    ASSERT_TRUE(problem);
    EXPECT_EQ(*problem, "cannot write " + (folder_ / "missing" / "b.csv").string() + ": folder " +
                            (folder_ / "missing").string() + " does not exist");
    EXPECT_EQ(names(), std::vector<std::string>{"a.json"});
    EXPECT_EQ(content("a.json"), "old");
}

TEST_F(FileIo, ReadFailuresSayWhy)
{
    const auto missing = read_text_file(folder_ / "nope.json");
    ASSERT_TRUE(std::holds_alternative<read_failure>(missing));
    EXPECT_EQ(std::get<read_failure>(missing).message,
              "cannot read " + (folder_ / "nope.json").string() + ": No such file or directory");
    const auto folder = read_text_file(folder_);
    ASSERT_TRUE(std::holds_alternative<read_failure>(folder));
    EXPECT_EQ(std::get<read_failure>(folder).message,
              "cannot read " + folder_.string() + ": it is a folder");
}

TEST_F(FileIo, OutputFolderProblemsAreFoundBeforehand)
{
    EXPECT_FALSE(output_folder_problem(path("out.svg")));
    EXPECT_FALSE(output_folder_problem("relative.svg"));
    EXPECT_FALSE(output_folder_problem("-"));
    EXPECT_EQ(output_folder_problem((folder_ / "no" / "out.svg").string()),
              "cannot write " + (folder_ / "no" / "out.svg").string() + ": folder " +
                  (folder_ / "no").string() + " does not exist");
    std::ofstream(folder_ / "file") << "x";
    EXPECT_TRUE(output_folder_problem((folder_ / "file" / "out.svg").string()));
    EXPECT_EQ(output_folder_problem(folder_.string()),
              "cannot write " + folder_.string() + ": it is a folder");
    // A link to a folder is a folder too.
    fs::create_symlink(folder_, folder_ / "here");
    EXPECT_TRUE(output_folder_problem(path("here")));
}

TEST_F(FileIo, AReplacedFileKeepsItsPermissions)
{
    std::ofstream(folder_ / "a.csv") << "old";
    ASSERT_EQ(::chmod(path("a.csv").c_str(), 0640), 0);
    // As root, another owner too, which the copy then keeps.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path("a.csv").c_str(), 4321, 4321), 0);
    }
    EXPECT_FALSE(write_outputs({{path("a.csv"), "new"}}));
    EXPECT_EQ(content("a.csv"), "new");
    struct stat info {};
    ASSERT_EQ(::stat(path("a.csv").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(info.st_uid, 4321u);
    }
}

TEST_F(FileIo, ASymlinkStaysAndItsTargetIsWritten)
{
    fs::create_directories(folder_ / "real");
    std::ofstream(folder_ / "real" / "data.csv") << "old";
    fs::create_symlink("real/data.csv", folder_ / "link.csv");
    fs::create_symlink("link.csv", folder_ / "link2.csv");  // a chain of two
    EXPECT_FALSE(write_outputs({{path("link2.csv"), "new"}}));
    EXPECT_TRUE(fs::is_symlink(folder_ / "link.csv"));
    EXPECT_TRUE(fs::is_symlink(folder_ / "link2.csv"));
    EXPECT_EQ(content("real/data.csv"), "new");
    // No temporary file left beside the link or the target.
    EXPECT_EQ(names(), (std::vector<std::string>{"link.csv", "link2.csv", "real"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "real"), fs::directory_iterator()), 1);

    // A link to a file not there yet creates it where the link points.
    fs::create_symlink("real/new.csv", folder_ / "dangling.csv");
    EXPECT_FALSE(write_outputs({{path("dangling.csv"), "made"}}));
    EXPECT_TRUE(fs::is_symlink(folder_ / "dangling.csv"));
    EXPECT_EQ(content("real/new.csv"), "made");
}

TEST_F(FileIo, AFifoIsWrittenThroughToItsReader)
{
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    const std::string big(1'000'000, 'y');  // more than a pipe holds at once
    std::string received;
    std::thread reader([&] {
        std::ifstream in(path("pipe"), std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), {});
    });
    const auto problem = write_outputs({{path("a.json"), "{}"}, {path("pipe"), big}});
    reader.join();
    EXPECT_FALSE(problem);
    EXPECT_EQ(received, big);
    EXPECT_TRUE(fs::is_fifo(folder_ / "pipe"));
    EXPECT_EQ(content("a.json"), "{}");
}

TEST_F(FileIo, AListeningSocketIsWrittenThroughAConnection)
{
    const std::string socket_path = path("socket");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket_path.size() >= sizeof address.sun_path)
        GTEST_SKIP() << "the test folder's path is too long for a socket: " << socket_path;
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    const std::string big(1'000'000, 'z');  // more than the socket's buffers hold at once
    std::string received;
    std::thread reader([&] {
        const int peer = ::accept(listener, nullptr, nullptr);
        char chunk[65536];
        for (ssize_t n; (n = ::read(peer, chunk, sizeof chunk)) > 0;)
            received.append(chunk, static_cast<std::size_t>(n));
        ::close(peer);
    });
    const auto problem = write_outputs({{path("a.json"), "{}"}, {socket_path, big}});
    reader.join();
    EXPECT_FALSE(problem);
    EXPECT_EQ(received, big);
    EXPECT_TRUE(fs::is_socket(folder_ / "socket"));
    EXPECT_EQ(content("a.json"), "{}");

    // Nobody listening any more: the output fails and says where.
    ::close(listener);
    const auto refused = write_outputs({{socket_path, "late"}});
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("socket"), std::string::npos) << *refused;
}

TEST_F(FileIo, ADeviceIsWrittenThroughNotReplaced)
{
    // A null device of the test's own: making one needs root.
    if (::mknod(path("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
        GTEST_SKIP() << "making a device needs root: " << std::strerror(errno);
    EXPECT_FALSE(write_outputs({{path("null"), "discarded"}}));
    struct stat info {};
    ASSERT_EQ(::stat(path("null").c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(names(), std::vector<std::string>{"null"});
}

TEST_F(FileIo, StandardOutputIsWrittenThroughItsDescriptor)
{
    for (const std::string name : {"-", "/dev/stdout", "/proc/self/fd/1"}) {
        const auto target = resolve_output(name);
        ASSERT_TRUE(std::holds_alternative<output_target>(target)) << name;
        EXPECT_TRUE(std::get<output_target>(target).is_standard_output()) << name;
        EXPECT_EQ(std::get<output_target>(target).how, output_target::kind::written_through);
    }
    // Standard output redirected to a pipe receives the bytes.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::fflush(stdout);
    const int saved = ::dup(1);
    ::dup2(fds[1], 1);
    const auto problem = write_outputs({{"-", "to standard output\n"}});
    ::dup2(saved, 1);
    ::close(saved);
    ::close(fds[1]);
    char buffer[64] = {};
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    ::close(fds[0]);
    EXPECT_FALSE(problem);
    EXPECT_EQ(std::string(buffer, n > 0 ? n : 0), "to standard output\n");
}

TEST_F(FileIo, InputIsBoundedInSize)
{
    std::ofstream(folder_ / "big.json") << std::string(2000, ' ');
    const auto big = read_text_file(path("big.json"), 1000);
    ASSERT_TRUE(std::holds_alternative<read_failure>(big));
    EXPECT_EQ(std::get<read_failure>(big).message,
              "cannot read " + path("big.json") +
                  ": it is larger than 1000 bytes, the most read from one input");
    EXPECT_TRUE(std::holds_alternative<std::string>(read_text_file(path("big.json"), 2000)));
    // A stream without end is refused once it passes the limit.
    const auto endless = read_text_file("/dev/zero");
    ASSERT_TRUE(std::holds_alternative<read_failure>(endless));
    EXPECT_NE(std::get<read_failure>(endless).message.find("larger than 16 MiB"),
              std::string::npos);
}

}  // namespace
}  // namespace propsim_tools
