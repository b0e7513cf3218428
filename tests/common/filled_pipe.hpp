// A named pipe that a thread fills, for readers that must take a stream by its name: a shell's FIFO or <(...).
#pragma once

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace orvel_test {

// A named pipe that a thread fills with what `produce` hands out, piece by piece, until it gives an empty piece or
// the reader goes away.
class FilledPipe {
public:
    FilledPipe(std::filesystem::path path, std::function<std::string()> produce) : path_(std::move(path)) {
        std::signal(SIGPIPE, SIG_IGN);  // a reader that stops early closes the pipe under the writer
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        writer_ = std::thread([this, produce = std::move(produce)] {
            const int fd = ::open(path_.c_str(), O_WRONLY);
            if (fd < 0) return;
            for (std::string piece = produce(); !piece.empty() && !stop_; piece = produce()) {
                for (std::size_t done = 0; done < piece.size();) {
                    const ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
                    if (n <= 0) {
                        ::close(fd);
                        return;
                    }
                    done += static_cast<std::size_t>(n);
                }
            }
            ::close(fd);
        });
    }
    FilledPipe(const FilledPipe&) = delete;
    FilledPipe& operator=(const FilledPipe&) = delete;
    ~FilledPipe() {
        stop_ = true;
        // A writer still waiting for a reader is let go by one that opens and closes at once; its writes then fail.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        writer_.join();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
    std::atomic<bool> stop_{false};
    std::thread writer_;
};

// A text handed out once, for a FilledPipe.
inline std::function<std::string()> once(std::string text) {
    return [text = std::move(text), given = false]() mutable {
        if (given) return std::string();
        given = true;
        return text;
    };
}

}  // namespace orvel_test
