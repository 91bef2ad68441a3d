// libFuzzer entry: any byte string applied as a record either applies or
// raises UnsupportedFormatException. Build with clang; run by hand, e.g.
//   record_fuzz -max_total_time=60
#include "RecordProbe.h"
#include "toolkit/Record.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    record_probe::Probe p;
    try {
        tk::ApplyRecord(p, std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const tk::UnsupportedFormatException&) {
    } catch (...) {
        std::abort(); // any other error is a fault
    }
    return 0;
}
