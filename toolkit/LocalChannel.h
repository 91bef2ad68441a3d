// A local socket between two processes of one user, in lines: what a running
// bundle listens on so that opening it again brings it to the front. Plain
// Unix-domain sockets on the event loop's socket notifiers, so that start-up
// needs no network library.
#pragma once

#include <QByteArray>

#include <functional>
#include <string>
#include <vector>

class QObject;

namespace tk::channel {

// Listens at `path` (mode 0600) and hands every line a peer of this user sends
// to `onLine` on the event loop (without its line end; lines over 64 KiB end the
// connection). A socket file that nobody answers on any more is replaced; one
// that a running program answers on is left to it, and false is returned.
bool Listen(const std::string& path, QObject* parent, std::function<void(const QByteArray&)> onLine);

// Connects to `path`, writes the lines (each given without its line end) and
// closes. False when nobody listens there or the lines could not be handed over
// within timeoutMs.
bool Send(const std::string& path, const std::vector<QByteArray>& lines, int timeoutMs);

} // namespace tk::channel
