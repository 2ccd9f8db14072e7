// Watching a directory's files being written and closed, for tests of the order
// in which a writer finishes its files. Linux reports both through inotify;
// Windows reports no close of a file, so there the watch is not available.
#pragma once

#include <string>
#include <vector>

namespace zqtest {

#ifdef _WIN32
inline constexpr bool kCanWatchFileCloses = false;
#else
inline constexpr bool kCanWatchFileCloses = true;
#endif

class FileEventWatch {
public:
    // Starts watching the files of the directory; throws when it cannot, and
    // always where !kCanWatchFileCloses.
    explicit FileEventWatch(const std::string& strDirectory);
    ~FileEventWatch();
    FileEventWatch(const FileEventWatch&) = delete;
    FileEventWatch& operator=(const FileEventWatch&) = delete;

    // The events seen so far, oldest first, as "write <name>" and "close <name>"
    // (a close of a file that was written); repeats of one event in a row are
    // folded into one.
    std::vector<std::string> Events();

private:
    int m_nFd = -1;
    std::vector<std::string> m_vEvents;
};

}  // namespace zqtest
