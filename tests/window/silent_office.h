// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// An office that takes the export's connection and never answers, as a stopped one does.

#include "unix_socket.h"
#include "window_test_support.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace quillmark::test {

// A pipe that an office would accept on, where nobody ever answers: the export connects and
// then waits for its first reply until its time limit is up.
class SilentOffice {
public:
    SilentOffice()
        : name_("quillmark-silent-" + std::to_string(QCoreApplication::applicationPid())),
          path_(pipeSocketPath(name_)) {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        unlink(path_.c_str());
        listening_ = fd_ >= 0 &&
                     bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     listen(fd_, 64) == 0;
    }
    ~SilentOffice() {
        if (fd_ >= 0) {
            close(fd_);
        }
        unlink(path_.c_str());
    }
    SilentOffice(const SilentOffice&) = delete;
    SilentOffice& operator=(const SilentOffice&) = delete;
    bool listening() const { return listening_; }
    // The export's settings aimed at this pipe, with the program's own time limit.
    ExportSettings settings() const {
        ExportSettings settings = noOffice();
        settings.connection = "pipe,name=" + name_ + ";urp;StarOffice.ComponentContext";
        return settings;
    }

private:
    std::string name_;
    std::string path_;
    int fd_ = -1;
    bool listening_ = false;
};

} // namespace quillmark::test
