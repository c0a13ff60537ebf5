#pragma once
// Test fixture of the simulated system-information services (header only, included by *_test.cpp): the
// simulator serving a profile in a private endpoint folder, driven through the SDKs over real sockets.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "bridge/HsaClientException.h"
#include "bridge/RpcClient.h"
#include "bridge/testing/BridgeTestSupport.h"
#include "platform/json/Json.h"
#include "platform/nativerpc/NativeRpcTestSupport.h"
#include "tools/ServiceSimulator.h"

namespace Velmo::Tools::Services::Testing {

using Qx::Bridge::Client::Exceptions::HsaClientException;
using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;

inline ::testing::Environment* const PackageIdentity =
    ::testing::AddGlobalTestEnvironment(new Qx::Bridge::Testing::PackageIdentityEnvironment);

class SimulatorTest : public ::testing::Test {
protected:
    // Serves the profile {"services": {module: data}}; the folder is where relative profile paths start.
    void Serve(const std::string& module, const Json& data, const std::filesystem::path& filesFolder = {}) {
        Json profile{{"services", {{module, data}}}};
        simulator = std::make_unique<ServiceSimulator>(profile, filesFolder);
        simulator->Start();
    }
    // Serves a profile file; relative paths in it start at its folder.
    void ServeFile(const std::filesystem::path& file) {
        simulator = std::make_unique<ServiceSimulator>(ServiceSimulator::ReadProfile(file), file.parent_path());
        simulator->Start();
    }
    // Leaves the clients of the served endpoints (and the system-information one) closed for the next test.
    void TearDown() override {
        Qx::Bridge::Client::RpcClient::GetClientForEndpoint(Qx::Bridge::Client::RpcClient::SysInfoEndpoint)
            ->CloseConnection();
        if (simulator)
            for (const auto& endpoint : simulator->Endpoints())
                Qx::Bridge::Client::RpcClient::GetClientForEndpoint(endpoint)->CloseConnection();
    }

    ::Velmo::Platform::NativeRpc::Testing::TempRpcFolder folder;  // before the simulator: its sockets go first
    std::unique_ptr<ServiceSimulator> simulator;
};

// The exception a future (or a call) fails with; fails the test when it completes. The future is shared
// (get() keeps its state) and stays alive until the exception is copied, so that the state's last
// release, on whichever thread, comes after the copy.
template <class F>
HsaClientException FailureOf(F&& call) {
    if constexpr (requires { call().get(); }) {
        auto future = call().share();
        try {
            future.get();
        } catch (const HsaClientException& e) {
            return e;
        }
    } else {
        try {
            call();
        } catch (const HsaClientException& e) {
            return e;
        }
    }
    ADD_FAILURE() << "completed without failing";
    return HsaClientException("");
}

// Each status n of a service's table, with the table's text: 0x20000000 | n.
struct TableRow {
    std::int32_t status;
    std::string text;
};
template <class Table>
std::vector<TableRow> RowsOf(const Table& table) {
    std::vector<TableRow> rows;
    for (const auto& [status, text] : table) rows.push_back({status, text.value_or("")});
    return rows;
}

inline Json StatusData(std::int32_t status) { return Json{{"$status", status}}; }

}  // namespace Velmo::Tools::Services::Testing
