// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The UNO connection over a socket that the export has connected and checked itself.

#include "unix_socket.h"

#include <com/sun/star/connection/XConnection.hpp>
#include <cppuhelper/implbase1.hxx>

#include <memory>

namespace quillmark {

// Hands the bridge a socket whose owner and peer were checked before a single byte went out;
// the office's own connector would open a socket of its own without those checks. Closing it
// only shuts the socket down: the bridge's reader may still be in a read on it. Each request
// for the function stepEnd that goes out in full is counted on the socket.
class SocketConnection : public cppu::WeakImplHelper1<com::sun::star::connection::XConnection> {
public:
    SocketConnection(std::shared_ptr<UnixSocket> socket, sal_Int32 stepEnd);

    sal_Int32 SAL_CALL read(com::sun::star::uno::Sequence<sal_Int8>& bytes,
                            sal_Int32 count) override;
    void SAL_CALL write(const com::sun::star::uno::Sequence<sal_Int8>& bytes) override;
    void SAL_CALL flush() override;
    void SAL_CALL close() override;
    rtl::OUString SAL_CALL getDescription() override;

private:
    std::shared_ptr<UnixSocket> socket_;
    sal_Int32 stepEnd_;
};

} // namespace quillmark
