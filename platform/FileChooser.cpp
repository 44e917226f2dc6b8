#include "platform/FileChooser.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform
{

std::vector<std::string> zenityArguments(const FileChooserSpec& spec)
{
    std::vector<std::string> argv = {"zenity", "--file-selection"};
    if (!spec.title.empty())
        argv.push_back("--title=" + spec.title);
    if (!spec.filterSuffix.empty())
        argv.push_back("--file-filter=" + spec.filterName + " | *." + spec.filterSuffix);
    // zenity opens the folder of the given name; the trailing slash makes it the folder itself.
    if (!spec.startFolder.empty() && spec.startFolder.front() == '/')
        argv.push_back("--filename=" + spec.startFolder + (spec.startFolder.back() == '/' ? "" : "/"));
    return argv;
}

std::vector<std::string> kdialogArguments(const FileChooserSpec& spec)
{
    std::vector<std::string> argv = {"kdialog"};
    if (!spec.title.empty())
    {
        argv.push_back("--title");
        argv.push_back(spec.title);
    }
    argv.push_back("--getopenfilename");
    // Positional: only an absolute folder, which cannot be read as an option.
    argv.push_back(!spec.startFolder.empty() && spec.startFolder.front() == '/' ? spec.startFolder : ".");
    if (!spec.filterSuffix.empty())
        argv.push_back("*." + spec.filterSuffix + "|" + spec.filterName);
    return argv;
}

std::unique_ptr<FileChooser> FileChooser::start(const FileChooserSpec& spec)
{
    if (auto chooser = spawn(zenityArguments(spec)))
        return chooser;
    return spawn(kdialogArguments(spec));
}

std::unique_ptr<FileChooser> FileChooser::spawn(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return nullptr;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return nullptr;
    // Only our end polls; the program's stdout stays an ordinary blocking pipe.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // No descriptor of the host reaches the program, whether or not it is close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    const int result = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (result != 0)
    {
        close(fds[0]);
        return nullptr;
    }
    return std::unique_ptr<FileChooser>(new FileChooser(pid, fds[0]));
}

FileChooser::~FileChooser()
{
    closePipe();
    if (child > 0 && status == Status::Running)
    {
        // Nobody waits for this answer any more: end the program now. SIGKILL cannot be
        // caught, so the wait below only lasts as long as the kernel's clean-up.
        kill(child, SIGKILL);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR)
        {
        }
    }
}

void FileChooser::closePipe()
{
    if (readEnd >= 0)
        close(readEnd);
    readEnd = -1;
}

FileChooser::Status FileChooser::poll()
{
    if (status != Status::Running)
        return status;
    char buffer[4096];
    while (!reachedEnd)
    {
        const ssize_t n = read(readEnd, buffer, sizeof buffer);
        if (n > 0)
        {
            if (answer.size() + static_cast<std::size_t>(n) > kMaxAnswerBytes)
                overflowed = true;
            else
                answer.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0)
            reachedEnd = true;
        else if (errno == EINTR)
            continue;
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            return status;
        else
            reachedEnd = true;
    }
    closePipe();

    int wstatus = 0;
    const pid_t done = waitpid(child, &wstatus, WNOHANG);
    if (done == 0)
        return status; // the pipe closed but the program has not exited yet
    const bool ok = done == child && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
    child = -1;
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
        answer.pop_back();
    status = ok && !overflowed && !answer.empty() ? Status::Chosen : Status::Cancelled;
    if (status == Status::Cancelled)
        answer.clear();
    return status;
}

} // namespace platform
