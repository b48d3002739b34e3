#pragma once
// Reads the small text files the kernel keeps for each process under /proc.

#include <filesystem>
#include <string>

namespace quillmark {

// The whole text of the file, or as much of it as could be read. A process may end between
// the opening and the reading of its files, and the kernel then fails the read: that, like a
// missing file, yields what was read so far and never throws, so a process that ends while
// the export looks for offices cannot end the export or the program with it.
std::string readProcessFile(const std::filesystem::path& path);

} // namespace quillmark
