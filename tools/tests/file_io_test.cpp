// Output files are written whole or not at all, and input files are read
// with a message that says why not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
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
    std::string content(const std::string& name) const
    {
        return std::get<std::string>(read_text_file(folder_ / name));
    }

    fs::path folder_;
};

TEST_F(FileIo, WritesEveryFileWholeAndLeavesNoTemporaryFile)
{
    const std::string big(3'000'000, 'x');
    EXPECT_FALSE(write_files_atomically({{folder_ / "a.json", "{}\n"}, {folder_ / "b.csv", big}}));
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
        write_files_atomically({{folder_ / "a.json", "new"}, {folder_ / "missing" / "b.csv", "b"}});
    ASSERT_TRUE(problem);
    EXPECT_EQ(*problem, "cannot write " + (folder_ / "missing" / "b.csv").string() +
                            ": No such file or directory");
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
    EXPECT_FALSE(output_folder_problem(folder_ / "out.svg"));
    EXPECT_FALSE(output_folder_problem("relative.svg"));
    EXPECT_EQ(output_folder_problem(folder_ / "no" / "out.svg"),
              "cannot write " + (folder_ / "no" / "out.svg").string() + ": folder " +
                  (folder_ / "no").string() + " does not exist");
    std::ofstream(folder_ / "file") << "x";
    EXPECT_TRUE(output_folder_problem(folder_ / "file" / "out.svg"));
    EXPECT_TRUE(output_folder_problem(folder_));
}

}  // namespace
}  // namespace propsim_tools
