// The machine description from fixture files in place of /etc, /sys and /proc.

#include "platform/SystemInfo.h"

#include "tests/support/TempDir.h"

#include <sys/stat.h>
#include <sys/utsname.h>

using namespace platform;

namespace {

class SystemInfoTest : public TempDir {
protected:
    SystemSources sources() const {
        SystemSources s;
        s.osRelease = dir / "os-release";
        s.osReleaseFallback = dir / "usr-os-release";
        s.sysVendor = dir / "sys_vendor";
        s.productName = dir / "product_name";
        s.cpuInfo = dir / "cpuinfo";
        return s;
    }
};

TEST_F(SystemInfoTest, DescribesTheMachineFromItsFiles) {
    put(dir / "os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n");
    put(dir / "sys_vendor", "LENOVO\n");
    put(dir / "product_name", "20XW0055GE\n");
    put(dir / "cpuinfo",
        "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7-1165G7\n\n"
        "processor\t: 1\nmodel name\t: Second CPU\n");
    EXPECT_EQ(systemDescription(sources()),
              "Operating System: Debian GNU/Linux 12 (bookworm)\n"
              "Device: LENOVO 20XW0055GE\n"
              "CPU: Intel(R) Core(TM) i7-1165G7\n");
}

TEST_F(SystemInfoTest, OsReleaseQuotingAndFallbacks) {
    struct Case {
        std::string text;
        std::string expect;
    };
    const Case cases[] = {
        {"PRETTY_NAME='Arch Linux'\n", "Arch Linux"},
        {"PRETTY_NAME=Gentoo\n", "Gentoo"},
        {"  PRETTY_NAME=\"A \\\"quoted\\\" \\$name\"  \n", "A \"quoted\" $name"},
        {"PRETTY_NAME=\"tab\there\"\n", "tab here"},
        {"ID=x\nPRETTY_NAME=\"first\"\nPRETTY_NAME=\"second\"\n", "first"},
    };
    for (const auto& c : cases) {
        put(dir / "os-release", c.text);
        EXPECT_EQ(operatingSystemName(sources()), c.expect) << c.text;
    }
    // No PRETTY_NAME: the second file, then the kernel.
    put(dir / "os-release", "NAME=x\n");
    put(dir / "usr-os-release", "PRETTY_NAME=\"From usr\"\n");
    EXPECT_EQ(operatingSystemName(sources()), "From usr");
    std::filesystem::remove(dir / "usr-os-release");
    struct utsname u {};
    ASSERT_EQ(::uname(&u), 0);
    EXPECT_EQ(operatingSystemName(sources()), std::string(u.sysname) + " " + u.release);
}

TEST_F(SystemInfoTest, MissingHostileAndOversizedSourcesGiveBoundedValues) {
    // Nothing there: the labels stay.
    SystemSources s = sources();
    EXPECT_EQ(deviceName(s), "");
    EXPECT_EQ(processorName(s), "");
    const std::string d = systemDescription(s);
    EXPECT_NE(d.find("\nDevice: \nCPU: \n"), std::string::npos) << d;

    // A folder and a FIFO in place of files: empty, and no blocking.
    std::filesystem::create_directories(dir / "sys_vendor");
    ASSERT_EQ(::mkfifo((dir / "cpuinfo").c_str(), 0600), 0);
    put(dir / "product_name", "Only Product\n");
    EXPECT_EQ(deviceName(s), "Only Product");
    EXPECT_EQ(processorName(s), "");

    // Control characters go, a long value is cut at 200 bytes without
    // splitting a character.
    std::filesystem::remove(dir / "cpuinfo");
    put(dir / "cpuinfo", "model name : A\x1b[31mB\r\n");
    EXPECT_EQ(processorName(s), "A [31mB");
    std::string longName;
    while (longName.size() < 300) longName += "\xc3\xa9";  // é
    put(dir / "cpuinfo", "model name\t: x" + longName + "\n");
    const std::string cut = processorName(s);
    EXPECT_LE(cut.size(), 200u);
    EXPECT_GE(cut.size(), 198u);
    EXPECT_EQ(cut.size() % 2, 1u) << "a UTF-8 character was split";

    // Only the head of a huge file is read: a model name far beyond it is
    // not found, one near the start is.
    put(dir / "cpuinfo", std::string(1 << 20, '\n') + "model name : late\n");
    EXPECT_EQ(processorName(s), "");
    put(dir / "cpuinfo", "model name : early\n" + std::string(1 << 20, 'x'));
    EXPECT_EQ(processorName(s), "early");
}

TEST(SystemInfo, TheRealMachineHasAnOperatingSystemName) {
    EXPECT_FALSE(operatingSystemName().empty());
    EXPECT_EQ(systemDescription().rfind("Operating System: ", 0), 0u);
}

}  // namespace
