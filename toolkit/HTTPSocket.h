// The toolkit's asynchronous HTTP client: a GET whose response body goes into a file.
#pragma once

#include "Core.h"
#include "FolderItem.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tk {

class HTTPSocket : public Object {
public:
    HTTPSocket();
    ~HTTPSocket() override;
    std::string ClassName() const override { return "HTTPSocket"; }
    const PropertyTable& Properties() const override;

    // Asynchronous GET of url; the body goes into file, committed only on a 2xx reply.
    // The client keeps itself alive until the transfer ends.
    //
    // Only http and https are fetched. The body streams into a temporary file
    // beside the target, which replaces the target only when the whole body
    // arrived with a 2xx status; otherwise (refused, an error status, cut short,
    // a server that stops sending, the program quitting) the temporary file is
    // removed and an existing file of that name stays as it was. Redirects are
    // followed only where no less safe. Failures are logged under "toolkit.http";
    // nothing is raised for them. A nil file raises NilObjectException; a second
    // Get while a transfer runs raises UnsupportedOperationException.
    void Get(const std::string& url, Ref<FolderItem> file);

    // A transfer that receives nothing for this long is given up (60 s).
    static int64_t InactivityTimeout();
    // Test seam: shortens (or restores) the timeout of transfers started afterwards.
    static void SetInactivityTimeout(int64_t ms);
    // Test seam: runs the event loop until no transfer is running, or until ms
    // have passed; true when none is left.
    static bool WaitForAll(int64_t ms);
    // Transfers running now, across all clients.
    static int64_t RunningCount();

    struct Transfer;

private:
    std::unique_ptr<Transfer> t_;
};

} // namespace tk
