// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "socket_connection.h"

#include <com/sun/star/io/IOException.hpp>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace quillmark {

namespace css = com::sun::star;

namespace {

// The function a message of the office's protocol requests, from its header; -1 for a reply.
// The bridge writes one message at a time, after the block's size and message count. A short
// header is a request; a long one says whether it is, may carry a second byte of flags, and
// holds the function in one or two bytes.
sal_Int32 requestedFunction(const css::uno::Sequence<sal_Int8>& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.getConstArray());
    const auto size = static_cast<std::size_t>(bytes.getLength());
    std::size_t at = 8;
    if (size <= at) {
        return -1;
    }
    const unsigned flags = data[at++];
    if ((flags & 0x80) == 0) {
        if ((flags & 0x40) == 0) {
            return static_cast<sal_Int32>(flags & 0x3F);
        }
        return at < size ? static_cast<sal_Int32>(((flags & 0x3F) << 8) | data[at]) : -1;
    }
    if ((flags & 0x40) == 0) {
        return -1;
    }
    if ((flags & 0x01) != 0) {
        ++at;
    }
    if ((flags & 0x04) != 0) {
        return at + 1 < size ? static_cast<sal_Int32>((data[at] << 8) | data[at + 1]) : -1;
    }
    return at < size ? static_cast<sal_Int32>(data[at]) : -1;
}

} // namespace

SocketConnection::SocketConnection(std::shared_ptr<UnixSocket> socket, sal_Int32 stepEnd)
    : socket_(std::move(socket)), stepEnd_(stepEnd) {
    // The bridge's reader, the link's one reader, waits in read() below.
    socket_->keepPeerAnsweringAfterShutDown();
}

sal_Int32 SocketConnection::read(css::uno::Sequence<sal_Int8>& bytes, sal_Int32 count) {
    // The bridge asks for whole messages and takes a shorter answer as the end of the link,
    // which is also what a read gets once the socket is shut down on this side.
    bytes.realloc(count);
    sal_Int32 got = 0;
    while (got < count && !socket_->isShutDown()) {
        const auto n = recv(socket_->fd(), bytes.getArray() + got,
                            static_cast<std::size_t>(count - got), MSG_DONTWAIT);
        if (n > 0) {
            got += static_cast<sal_Int32>(n);
        } else if (n == 0) {
            break;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd ready[2] = {{socket_->fd(), POLLIN, 0}, {socket_->shutDownSignal(), POLLIN, 0}};
            if (poll(ready, socket_->shutDownSignal() >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) {
                throw css::io::IOException(
                    rtl::OUString::createFromAscii("cannot wait for the office"));
            }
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
    if (stepEnd_ >= 0 && requestedFunction(bytes) == stepEnd_) {
        socket_->noteStepEndSent();
    }
}

void SocketConnection::flush() {}

void SocketConnection::close() {
    socket_->shutDown();
}

rtl::OUString SocketConnection::getDescription() {
    return rtl::OUString::createFromAscii("quillmark,checked pipe");
}

} // namespace quillmark
