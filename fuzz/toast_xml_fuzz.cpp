// Any toast payload text (the JavaScript's toast XML, or its delivery and expiration times): a document or a
// clear failure, never a crash. A document that loads writes text that loads again to the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "platform/winrt/DateTimeParse.h"
#include "platform/winrt/XmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ::Velmo::Platform::WinRT::XmlDocument doc;
    try {
        doc.LoadXml(text);
    } catch (const ::Velmo::Platform::WinRT::XmlLoadError&) {}
    if (!doc.DocumentElementName().empty()) {
        std::string written = doc.GetXml();
        ::Velmo::Platform::WinRT::XmlDocument again;
        again.LoadXml(written);  // throws (and so fails the run) when the written text does not load
        if (again.GetXml() != written) std::abort();
    }
    if (size <= 128) {
        try {
            (void)::Velmo::Platform::WinRT::ParseDateTimeOffset(text, "en-US");
        } catch (const std::exception&) {}
    }
    return 0;
}
