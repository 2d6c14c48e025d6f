#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// Writes each test's start and end to the file the batch runner names (TESSARIN_TEST_PROGRESS),
// as they happen: a test that crashes or ends the process leaves its start without an end, which
// gtest's own reports, written when the run ends, never show.
class TestProgressFile : public ::testing::EmptyTestEventListener {
public:
    // Appends one to the listeners when the runner asked for it.
    static void InstallFromEnvironment()
    {
        const char* path = std::getenv("TESSARIN_TEST_PROGRESS");
        if (!path || !*path)
            return;
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0)
            ::testing::UnitTest::GetInstance()->listeners().Append(new TestProgressFile(fd));
    }

    ~TestProgressFile() override { ::close(m_Fd); }

    void OnTestStart(const ::testing::TestInfo& info) override
    {
        Write("start " + FullName(info) + "\n");
    }
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const ::testing::TestResult& result = *info.result();
        const char* outcome = result.Skipped() ? "skipped" : result.Passed() ? "passed" : "failed";
        Write("end " + FullName(info) + " " + outcome + " " +
              std::to_string(result.elapsed_time()) + "\n");
    }

private:
    explicit TestProgressFile(int fd) : m_Fd(fd) {}

    static std::string FullName(const ::testing::TestInfo& info)
    {
        return std::string(info.test_suite_name()) + "." + info.name();
    }
    // One write a line on an append-only descriptor: a line is whole even if the process dies
    // right after it, and a child that names the same file never splits one.
    void Write(const std::string& line) { (void)!::write(m_Fd, line.data(), line.size()); }

    int m_Fd;
};
