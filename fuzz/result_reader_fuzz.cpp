// Any service reply read as each kind of "result", and as a record under each reading (its failures
// wrapped or passed through, names matched exactly or ignoring case): a value or an exception, never a
// crash.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "bridge/HsaEventSource.h"
#include "bridge/JsonRecord.h"
#include "bridge/JsonUtils.h"
#include "platform/core/Text.h"

namespace {
// Drops every message, so that logging costs the fuzzer nothing.
struct QuietSource : Qx::Bridge::Logging::IHsaEventSource {
    std::string ClientId() override { return "fuzz"; }
    void Info(std::string_view) override {}
    void Warn(std::string_view) override {}
    void Error(std::string_view) override {}
};

// Has no named values; with a fixed underlying type it can hold any 32-bit integer, so it
// exercises the reading of enums.
enum class Sample : std::int32_t {};

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    return Velmo::Platform::Text::EqualsIgnoreCase(a, b);
}

// Catches for itself, so one type that can't be read doesn't keep the remaining types from being
// tried on the same name.
template <class T>
void ReadAs(const Qx::Bridge::Client::SDKs::JsonRecordReader& reader, std::string_view name) {
    try {
        T value{};
        reader.Read(name, value);
    } catch (const std::exception&) {}
}

void ReadRecord(const Velmo::Platform::Json& json, Qx::Bridge::Client::SDKs::RecordReading reading) {
    using namespace Qx::Bridge::Client::SDKs;
    try {
        JsonRecordReader reader(json, "FuzzRecord", reading);
        // Two fixed names, differing only in case, tell exact matching from case-blind matching.
        // Up to six keys of the input join them, which bounds the work at 8 names times 8 types,
        // or 64 reads.
        std::vector<std::string> names{"result", "RESULT"};
        for (auto it = json.begin(); it != json.end() && names.size() < 8; ++it) names.push_back(it.key());
        for (const auto& name : names) {
            ReadAs<std::optional<std::string>>(reader, name);
            ReadAs<bool>(reader, name);
            ReadAs<std::int32_t>(reader, name);
            ReadAs<std::uint64_t>(reader, name);
            ReadAs<double>(reader, name);
            ReadAs<Sample>(reader, name);
            ReadAs<std::vector<std::uint32_t>>(reader, name);
            ReadAs<Velmo::Platform::Json>(reader, name);
        }
    } catch (const std::exception&) {}
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Qx::Bridge::Client;
    static QuietSource source;
    RpcClientResult reply{0, std::string(reinterpret_cast<const char*>(data), size)};
    // Walks the kinds by number from 0 and takes Array as the last; a kind placed after it would
    // not be tried.
    for (int k = 0; k <= static_cast<int>(Utils::ResultKind::Array); ++k) {
        try {
            (void)Utils::JsonUtils::ReadResult(&source, "Fuzz", reply, "result", static_cast<Utils::ResultKind>(k));
        } catch (const std::exception&) {}
    }
    // Text that isn't JSON ends here, after the loop above has already tried it as a reply.
    try {
        Velmo::Platform::Json json = Velmo::Platform::ParseJson(*reply.Message);
        // Two ways of failing times two ways of matching names: each input is read as a record
        // four times.
        for (auto failure : {SDKs::ReadFailure::Wrapped, SDKs::ReadFailure::PassedThrough}) {
            ReadRecord(json, {failure});
            ReadRecord(json, {failure, &SameNameIgnoringCase});
        }
    } catch (const std::exception&) {}
    return 0;
}
