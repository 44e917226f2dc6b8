#pragma once
// A short description of this machine for support mails (info page and
// installer): the operating system, the device and the processor.
//
// Everything comes from small system files read with a size cap; a file that
// is missing, unreadable or not a regular file gives an empty value, never an
// error. Values lose control characters and are cut at 200 bytes.

#include <filesystem>
#include <string>

namespace platform {

// Where the values are read; tests point these at fixture files.
struct SystemSources {
    std::filesystem::path osRelease = "/etc/os-release";
    std::filesystem::path osReleaseFallback = "/usr/lib/os-release";
    std::filesystem::path sysVendor = "/sys/class/dmi/id/sys_vendor";
    std::filesystem::path productName = "/sys/class/dmi/id/product_name";
    std::filesystem::path cpuInfo = "/proc/cpuinfo";
};

// PRETTY_NAME of os-release (quotes and escapes undone); else the kernel's
// name and release from uname ("Linux 6.1.0-18-amd64").
std::string operatingSystemName(const SystemSources& sources = {});
// The firmware's vendor and product name, joined by a blank; either may be
// missing.
std::string deviceName(const SystemSources& sources = {});
// The first "model name" of /proc/cpuinfo.
std::string processorName(const SystemSources& sources = {});

// "Operating System: " + OS + "\nDevice: " + device + "\nCPU: " + CPU + "\n";
// an unknown value leaves its label standing.
std::string systemDescription(const SystemSources& sources = {});

}  // namespace platform
