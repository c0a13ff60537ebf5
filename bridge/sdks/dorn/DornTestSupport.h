#pragma once
// Fixture of the BIOS command SDK's tests (header only, included by *_test.cpp): a scripted BIOS behind
// "WMIService" on a ServiceHost, answering BIOS commands from a table and recording what they carried,
// with the warranty year format reset around each test and the culture fixed to en-US for the binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/sdks/dorn/BiosCommand.h"
#include "bridge/sdks/dorn/DornSdkHelper.h"
#include "bridge/testing/SdkTestHost.h"
#include "platform/json/Json.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Testing {

using namespace SDKs::Testing;
using Helper::Bytes;
using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;

// Short dates in en-US for the whole binary, set before any thread reads the culture.
class EnUsCulture : public ::testing::Environment {
public:
    void SetUp() override { setenv("LC_ALL", "en_US.UTF-8", 1); }
};
inline ::testing::Environment* const Culture = ::testing::AddGlobalTestEnvironment(new EnUsCulture);

// Resets the process's warranty year format for the scope's life.
struct YearFormatScope {
    explicit YearFormatScope(Helper::InitializationType format = Helper::InitializationType::NotInitialized) {
        Helper::DornSdkHelper::eBiosFeatureWareantyYearDigits = format;
    }
    ~YearFormatScope() {
        Helper::DornSdkHelper::eBiosFeatureWareantyYearDigits = Helper::InitializationType::NotInitialized;
    }
};

// The BIOS command as it arrived: the five values, the input decoded.
struct SentCommand {
    std::int32_t command = 0;
    std::int32_t commandType = 0;
    std::int32_t inputSize = 0;
    std::optional<Bytes> input;
    std::int32_t returnSize = 0;
    friend bool operator==(const SentCommand&, const SentCommand&) = default;
};
inline void PrintTo(const SentCommand& c, std::ostream* os) {
    *os << c.command << "/" << c.commandType << "/" << c.inputSize << "/" << c.returnSize;
    if (c.input) {
        *os << " [";
        for (auto b : *c.input) *os << int{b} << " ";
        *os << "]";
    }
}

class BiosTest : public SysInfoHostTest {
protected:
    static constexpr const char* Wmi = "WMIService";

    BiosTest() {
        host.On(Wmi, 2, [this](const std::string& message, const ProgressSink&) { return AnswerBios(message); });
    }

    // What the BIOS answers to (command, command type): the return code and data; an unknown pair gets
    // return code 1 with no data.
    void Bios(std::int32_t command, std::int32_t commandType, Bytes data, std::int32_t returnCode = 0) {
        std::lock_guard lock(mutex_);
        table_[{command, commandType}] = {returnCode, std::move(data)};
    }
    // Every BIOS command answers with this return code from now on (the data stays the table's).
    void EveryReturnCode(std::int32_t code) {
        std::lock_guard lock(mutex_);
        everyCode_ = code;
    }
    // Answers BIOS commands with a raw "result" member.
    void RawBiosResult(const std::string& result) { AnswerResult(Wmi, 2, result); }

    // The BIOS commands sent so far, in order.
    std::vector<SentCommand> Sent() const {
        std::vector<SentCommand> sent;
        for (const auto& c : Commands()) {
            if (c.Module != Wmi || c.Command != 2) continue;
            const Json r = ParseJson(c.Message);
            SentCommand s{r.at("command").get<std::int32_t>(), r.at("commandType").get<std::int32_t>(),
                          r.at("inputDataSize").get<std::int32_t>(), std::nullopt,
                          r.at("returnDataSize").get<std::int32_t>()};
            if (const Json* input = ::Velmo::Platform::FindMember(r, "inputData"); input && input->is_string()) {
                auto bytes = ::Velmo::Platform::Base64Decode(input->get<std::string>());
                s.input = Bytes(bytes->begin(), bytes->end());
            }
            sent.push_back(std::move(s));
        }
        return sent;
    }
    // The messages of one command of the module, in order.
    std::vector<Json> Messages(const std::string& module, std::uint32_t command) const {
        std::vector<Json> messages;
        for (const auto& c : Commands())
            if (c.Module == module && c.Command == command) messages.push_back(ParseJson(c.Message));
        return messages;
    }

    YearFormatScope yearFormat;

private:
    ServiceReply AnswerBios(const std::string& message) {
        const Json r = ParseJson(message);
        std::lock_guard lock(mutex_);
        auto it = table_.find({r.at("command").get<std::int32_t>(), r.at("commandType").get<std::int32_t>()});
        std::int32_t code = it == table_.end() ? 1 : it->second.first;
        Bytes data = it == table_.end() ? Bytes{} : it->second.second;
        if (everyCode_) code = *everyCode_;
        Json result{{"returnCode", code},
                    {"returnData", ::Velmo::Platform::Base64Encode(std::string(data.begin(), data.end()))}};
        return ServiceReply{0, Json{{"result", result}}.dump()};
    }

    std::mutex mutex_;
    std::map<std::pair<std::int32_t, std::int32_t>, std::pair<std::int32_t, Bytes>> table_;
    std::optional<std::int32_t> everyCode_;
};

// The bytes of an ASCII text.
inline Bytes Ascii(std::string_view text) { return Bytes(text.begin(), text.end()); }
// The bytes padded with zeros to the size.
inline Bytes Padded(Bytes bytes, std::size_t size) {
    bytes.resize(size, 0);
    return bytes;
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Testing
