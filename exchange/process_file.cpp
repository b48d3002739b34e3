/*
 * Gathers a file through raw POSIX calls in chunks of 4096 bytes, until its end or a lasting
 * error.
 */
#include "process_file.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quillmark {

std::string readProcessFile(const std::filesystem::path& path) {
    std::string text;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return text;
    }
    std::array<char, 4096> chunk;
    for (;;) {
        // A signal can interrupt a read before any byte arrives; EINTR therefore retries instead
        // of cutting the text short.
        const ssize_t count = ::read(file, chunk.data(), chunk.size());
        if (count > 0) {
            text.append(chunk.data(), static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(file);
    return text;
}

} // namespace quillmark
