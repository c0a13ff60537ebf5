/*
 * Checks the function table in its three states: loaded from the default path, filled with
 * fallbacks after a failed load, and replaced by a test's own table. The tests call through the
 * table's pointers as ordinary callers do, so they also show that a failed load still leaves
 * functions that can be called.
 */
#include "platform/nativerpc/NativeRpcLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Velmo::Platform::NativeRpc {
namespace {

TEST(NativeRpcLibrary, DefaultLoadsTheBuiltLibrary) {
    auto table = NativeRpcLibrary::Default();
    ASSERT_TRUE(table->Loaded()) << table->Error;
    EXPECT_NE(table->OpenRpcConnection, nullptr);
    EXPECT_NE(table->RpcExecuteCommand, nullptr);
    EXPECT_NE(table->CloseRpcConnection, nullptr);
    EXPECT_NE(table->RpcUserFreeMem, nullptr);
    EXPECT_NE(table->RpcUserAllocMem, nullptr);
}

TEST(NativeRpcLibrary, DefaultPathFollowsTheEnvironment) {
    ::setenv("VELMO_NATIVERPC_LIBRARY", "/opt/velmo/libother.so", 1);
    // The path comes back exactly as the variable gives it; nothing is loaded here.
    EXPECT_EQ(NativeRpcLibrary::DefaultPath(), "/opt/velmo/libother.so");
    ::unsetenv("VELMO_NATIVERPC_LIBRARY");
    // Only the file name is checked, since the folder depends on where the library is found.
    EXPECT_NE(NativeRpcLibrary::DefaultPath().find("libvelmo_nativerpc.so"), std::string::npos);
}

TEST(NativeRpcLibrary, FailedLoadGivesAClearErrorAndCallsThatReturnAStatus) {
    NativeRpcLibrary table = NativeRpcLibrary::Load("/nonexistent/libvelmo_nativerpc.so");
    EXPECT_FALSE(table.Loaded());
    EXPECT_NE(table.Error.find("/nonexistent/libvelmo_nativerpc.so"), std::string::npos) << table.Error;

    char16_t info[129] = {u'x'};
    // Both cells start non-null, so the null checks below prove that the failed open cleared them.
    void* binding = reinterpret_cast<void*>(std::uintptr_t{1});
    void* context = reinterpret_cast<void*>(std::uintptr_t{1});
    EXPECT_EQ(table.OpenRpcConnection(u"Ep", u"id", 128, info, &binding, &context), 126);
    EXPECT_EQ(binding, nullptr);
    EXPECT_EQ(context, nullptr);
    char16_t* result = nullptr;
    EXPECT_EQ(table.RpcExecuteCommand(context, u"M", 1, u"{}", nullptr, &result), 126);
    EXPECT_EQ(table.CloseRpcConnection(&binding, &context), 126);
    table.RpcUserFreeMem(nullptr);
    EXPECT_EQ(table.RpcUserAllocMem(8), nullptr);

    // A library without the functions is refused the same way.
    NativeRpcLibrary wrong = NativeRpcLibrary::Load("libm.so.6");
    // This library exists but lacks the functions, so the error must name a missing function.
    EXPECT_FALSE(wrong.Loaded());
    EXPECT_NE(wrong.Error.find("OpenRpcConnection"), std::string::npos) << wrong.Error;
}

int32_t FakeOpen(const char16_t*, const char16_t*, int32_t, char16_t*, void**, void**) { return 0x60000002; }

TEST(NativeRpcLibrary, ReplacementTableStandsInUntilRemoved) {
    // Holding this pointer lets the last check compare identity, not just equal contents.
    auto loaded = NativeRpcLibrary::Default();
    {
        // Only the open function is filled in; the other pointers stay null and must not be called
        // while this table is installed.
        NativeRpcLibrary fake;
        fake.OpenRpcConnection = FakeOpen;
        NativeRpcLibrary::ScopedOverride scoped(fake);
        auto current = NativeRpcLibrary::Default();
        EXPECT_EQ(current->OpenRpcConnection, &FakeOpen);
        EXPECT_EQ(current->OpenRpcConnection(nullptr, nullptr, 0, nullptr, nullptr, nullptr), 0x60000002);
    }
    EXPECT_EQ(NativeRpcLibrary::Default(), loaded);
}

}  // namespace
}  // namespace Velmo::Platform::NativeRpc
