// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The undo guard, started by the office module beside each export's undo step (step_guard.h):
// on descriptor 3 a link to the office that the program connected and checked, on 4 the
// program's lifeline, on 5 the export's own link, and as arguments the protocol and the object
// to ask the office for. A "d" on the lifeline means the step's end has gone out; a lifeline
// that breaks without it means the program ended first, and the guard closes the export's
// steps left open in every document of the office. Either way the export's link is held until
// the office has taken all that was sent on it.

#include "office_context.h"
#include "open_undo_steps.h"
#include "socket_connection.h"

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/XComponent.hpp>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <linux/sockios.h>
#include <memory>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

constexpr int kOffice = 3;
constexpr int kLifeline = 4;
constexpr int kExportLink = 5;

// Holds the export's link until the office has read, or dropped with the link, every byte the
// program sent on it: the office answers each request as it runs it, and an answer that cannot
// be written makes it end the link before it has read the requests behind. A stopped office
// takes them only once it resumes, which may be long after the program let go of the link.
void holdUntilTaken(int link) {
    for (int unread = 0; ioctl(link, SIOCOUTQ, &unread) == 0 && unread > 0;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(link);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    // However the office behaves, the guard does not stay: a stopped office that resumes after
    // this has already kept the step open that long.
    alarm(600);
    char said = 0;
    ssize_t got = 0;
    while ((got = read(kLifeline, &said, 1)) < 0 && errno == EINTR) {
    }
    if (got == 1) {
        // Its own link is not needed any more, and the office serves it until it is closed.
        close(kOffice);
        holdUntilTaken(kExportLink);
        return 0;
    }
    holdUntilTaken(kExportLink);
    // The office runs what the program sent before it ended, on the program's own link, before
    // that link's end reaches it: the step's end must come after the last cell.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    using namespace quillmark;
    try {
        const auto bridge =
            css::bridge::BridgeFactory::create(localContext())
                ->createBridge(OUString(), OUString::createFromAscii(argv[1]),
                               new SocketConnection(std::make_shared<UnixSocket>(kOffice), -1),
                               nullptr);
        const Reference<css::lang::XComponent> link(bridge, UNO_QUERY);
        {
            const Reference<css::uno::XComponentContext> remote(
                bridge->getInstance(OUString::createFromAscii(argv[2])), UNO_QUERY_THROW);
            const auto documents =
                css::frame::Desktop::create(remote)->getComponents()->createEnumeration();
            while (documents->hasMoreElements()) {
                const Reference<css::document::XUndoManagerSupplier> document(
                    documents->nextElement(), UNO_QUERY);
                if (document.is()) {
                    closeLeftOpen(document->getUndoManager());
                }
            }
        }
        link->dispose();
    } catch (const css::uno::Exception&) {
        return 1;
    } catch (...) {
        return 1;
    }
    return 0;
}
