// The open-file dialog as a child process: its argument vectors, and answers, cancels
// and abandoned dialogs through small stand-in programs.
#include "platform/FileChooser.h"

#include <gtest/gtest.h>

#include "tests/support/WaitUntil.h"

namespace {

using platform::FileChooser;
using platform::FileChooserSpec;

// Calls poll repeatedly until it reports something other than Running; the assignment inside the
// predicate keeps the last status, so the caller gets the final one and not just the fact that it
// changed.
FileChooser::Status waitFor(FileChooser& chooser) {
    FileChooser::Status s = FileChooser::Status::Running;
    testhost::waitUntil([&] { return (s = chooser.poll()) != FileChooser::Status::Running; });
    return s;
}

TEST(FileChooser, ArgumentVectorsKeepEveryValueInsideItsOwnArgument) {
    FileChooserSpec spec{"Load Tuning", "AnaMark tuning", "tun", "/home/me/tunings"};
    // For zenity the filter is written as "name | *.ext" and the start folder gets a trailing
    // slash; kdialog takes the title as a separate argument, the folder without a slash and the
    // filter as "*.ext|name".
    EXPECT_EQ(platform::zenityFileArguments(spec),
              (std::vector<std::string>{"zenity", "--file-selection", "--title=Load Tuning",
                                        "--file-filter=AnaMark tuning | *.tun", "--filename=/home/me/tunings/"}));
    EXPECT_EQ(platform::kdialogFileArguments(spec),
              (std::vector<std::string>{"kdialog", "--title", "Load Tuning", "--getopenfilename", "/home/me/tunings",
                                        "*.tun|AnaMark tuning"}));
    // A start folder that is not absolute (say "--help" from a edited settings file) is left out.
    spec.startFolder = "--help";
    // Only four arguments remain for zenity, so the --filename argument is dropped entirely rather
    // than passed empty.
    EXPECT_EQ(platform::zenityFileArguments(spec).size(), 4u);
    // kdialog keeps the same positions, with "." in the slot where the start folder went.
    EXPECT_EQ(platform::kdialogFileArguments(spec)[4], ".");
}

TEST(FileChooser, AnswersCancelsAndRefusals) {
    struct Case {
        const char* label;
        std::vector<std::string> argv;
        FileChooser::Status want;
        const char* chosen;
    };
    // Each case runs an sh command whose output and exit code form the dialog's answer. Only a
    // zero exit with exactly one absolute path line counts as Chosen, with its trailing newline
    // dropped and any inner space kept. Anything else, including an answer of 40000 bytes, is
    // reported as Cancelled with an empty chosen().
    const Case cases[] = {
        {"a chosen file", {"sh", "-c", "printf '/tmp/a b.tun\\n'"}, FileChooser::Status::Chosen, "/tmp/a b.tun"},
        {"cancel: exit 1, no output", {"sh", "-c", "exit 1"}, FileChooser::Status::Cancelled, ""},
        {"success without a path", {"sh", "-c", "exit 0"}, FileChooser::Status::Cancelled, ""},
        {"a relative answer", {"sh", "-c", "printf 'x.tun\\n'"}, FileChooser::Status::Cancelled, ""},
        {"two lines", {"sh", "-c", "printf '/a\\n/b\\n'"}, FileChooser::Status::Cancelled, ""},
        {"an endless answer",
         {"sh", "-c", "head -c 40000 /dev/zero | tr '\\\\0' /"},
         FileChooser::Status::Cancelled,
         ""},
    };
    for (const Case& c : cases) {
        auto chooser = FileChooser::spawn(c.argv);
        ASSERT_TRUE(chooser) << c.label;
        EXPECT_EQ(waitFor(*chooser), c.want) << c.label;
        EXPECT_EQ(chooser->chosen(), c.chosen) << c.label;
    }
    // spawn itself returns nothing when the program cannot be started, so the failure is seen
    // before any poll.
    EXPECT_FALSE(FileChooser::spawn({"tarnwick-no-such-chooser"})) << "a missing program cannot start";
}

TEST(FileChooser, AnAbandonedDialogIsEndedWithoutWaiting) {
    auto chooser = FileChooser::spawn({"sleep", "30"});
    ASSERT_TRUE(chooser);
    // sleep 30 is still running here, so the reset below must end it and not wait the 30 seconds.
    EXPECT_EQ(chooser->poll(), FileChooser::Status::Running);
    chooser.reset();  // ended and handed to the reaper, not waited for
    // reapDetached is called on every check because the ended child may not have exited the first
    // time it is tried.
    testhost::waitUntil([] {
        platform::reapDetached();
        return platform::detachedCount() == 0;
    });
    EXPECT_EQ(platform::detachedCount(), 0u) << "the ended chooser was collected";
}

}  // namespace
