// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "socket_connection.h"

#include <com/sun/star/io/IOException.hpp>

#include <cerrno>
#include <sys/socket.h>

namespace quillmark {

namespace css = com::sun::star;

SocketConnection::SocketConnection(std::shared_ptr<UnixSocket> socket)
    : socket_(std::move(socket)) {}

sal_Int32 SocketConnection::read(css::uno::Sequence<sal_Int8>& bytes, sal_Int32 count) {
    // The bridge asks for whole messages and takes a shorter answer as the end of the link.
    bytes.realloc(count);
    sal_Int32 got = 0;
    while (got < count) {
        const auto n =
            recv(socket_->fd(), bytes.getArray() + got, static_cast<std::size_t>(count - got), 0);
        if (n > 0) {
            got += static_cast<sal_Int32>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            throw css::io::IOException(
                rtl::OUString::createFromAscii("cannot read from the office"));
        }
    }
    if (got < count) {
        bytes.realloc(got);
    }
    return got;
}

void SocketConnection::write(const css::uno::Sequence<sal_Int8>& bytes) {
    sal_Int32 sent = 0;
    while (sent < bytes.getLength()) {
        // No SIGPIPE: an office that has gone is an ordinary failure of the export.
        const auto n = send(socket_->fd(), bytes.getConstArray() + sent,
                            static_cast<std::size_t>(bytes.getLength() - sent), MSG_NOSIGNAL);
        if (n >= 0) {
            sent += static_cast<sal_Int32>(n);
        } else if (errno != EINTR) {
            throw css::io::IOException(
                rtl::OUString::createFromAscii("cannot write to the office"));
        }
    }
    socket_->noteSent();
}

void SocketConnection::flush() {}

void SocketConnection::close() {
    socket_->shutDown();
}

rtl::OUString SocketConnection::getDescription() {
    return rtl::OUString::createFromAscii("quillmark,checked pipe");
}

} // namespace quillmark
